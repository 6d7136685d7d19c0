#pragma once
// Input a terminal probe read that was not its reply (keys typed while it
// waited), held for the terminal layer's next read of the same input so that
// no key is lost and none overtakes another.

#include <cstddef>
#include <string>
#include <string_view>

namespace vantok::render::held_input {

// The most bytes held at once: probes that nobody reads after must not
// make input from the terminal grow memory without end.
inline constexpr std::size_t kMaxHeldBytes = 64 * 1024;

// Appends `bytes` to what is held for the terminal on `fd`. Bytes held for
// another terminal are dropped: only one is probed at a time. Bytes beyond
// `kMaxHeldBytes` are dropped too.
void keep(int fd, std::string_view bytes);
// Takes what is held for `fd`; nothing when `fd` no longer names the
// terminal the bytes came from.
std::string take(int fd);

}  // namespace vantok::render::held_input
