#pragma once
// Input a terminal probe read that was not its reply (keys typed while it
// waited), held for the terminal layer's next read of the same input so that
// no key is lost and none overtakes another.

#include <string>
#include <string_view>

namespace vantok::render::held_input {

// Appends `bytes` to what is held for the terminal on `fd`. Bytes held for
// another terminal are dropped: only one is probed at a time.
void keep(int fd, std::string_view bytes);
// Takes what is held for `fd`; nothing when `fd` no longer names the
// terminal the bytes came from.
std::string take(int fd);

}  // namespace vantok::render::held_input
