#pragma once
// The user's last typed characters, to find their echo on screen. Nothing
// activates the watcher yet, so it stays inert: the typed-input nibble that
// would delete the user's typing is never offered.

#include <string>
#include <string_view>

#include "vantok/overlay/output_scanner.hpp"
#include "vantok/overlay/screen_mirror.hpp"
#include "wavelorn_pet/food/forage.hpp"

namespace vantok::playground::wavelorn_pet {

struct TypedEchoWatcher {
  static constexpr std::size_t kMaxTail = 32;
  static constexpr std::size_t kMaxEscape = 64;

  std::string typed;
  std::string escape;
  overlay::OutputScanner scanner;
  bool active = false;

  void feed(std::string_view bytes);
  void reset();
};

// The typed tail echoed just left of the mirror's cursor.
TypedEchoLocation locate_typed_echo(const TypedEchoWatcher& watcher, const overlay::ScreenMirror& mirror);

}  // namespace vantok::playground::wavelorn_pet
