/*
 * Builds render::Event values from short calls, so a test can write its input script inline.
 * Pressed keys go through render::key_press, while key release and repeat fill a KeyEvent
 * directly, since they need another kind and carry no modifiers. The pointer helpers all end in
 * mouse().
 */
#pragma once
// The input events the tests script, made one way for every test header.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vantok/render/input_event.hpp"

namespace vantok::test_support {

inline render::Event key(render::KeyCode code, std::uint8_t mods = render::KeyModifiers::NONE) {
  return render::key_press(code, {mods});
}
inline render::Event key(render::KeyCode code, render::KeyModifiers mods) { return render::key_press(code, mods); }
inline render::Event key(char32_t c) { return render::key_press(render::KeyCode::character(c)); }
inline render::Event chr(char32_t c, std::uint8_t mods = render::KeyModifiers::NONE) {
  return key(render::KeyCode::character(c), mods);
}
inline render::Event release(render::KeyCode code) {
  return render::KeyEvent{code, {}, render::KeyEventKind::Release, {}};
}
inline render::Event repeat(render::KeyCode code) { return render::KeyEvent{code, {}, render::KeyEventKind::Repeat, {}}; }
inline render::Event paste(std::string text) { return render::PasteEvent{std::move(text)}; }
// Makes one key press per byte, not per character, so it suits ASCII: the two UTF-8 bytes of
// U+00E9 would arrive as U+00C3 and U+00A9. The cast keeps bytes above 0x7F from turning negative
// before they widen to char32_t. Empty text gives no events.
inline std::vector<render::Event> typed(std::string_view text) {
  std::vector<render::Event> events;
  for (char c : text) events.push_back(chr(static_cast<unsigned char>(c)));
  return events;
}

inline render::Event mouse(render::MouseEventKind kind, std::uint16_t x, std::uint16_t y,
                           render::MouseButton button = render::MouseButton::Left,
                           std::uint8_t mods = render::KeyModifiers::NONE) {
  return render::MouseEvent{kind, button, x, y, {mods}};
}
// The left button at a cell.
inline render::Event press(std::uint16_t x, std::uint16_t y) { return mouse(render::MouseEventKind::Press, x, y); }
inline render::Event drag(std::uint16_t x, std::uint16_t y) { return mouse(render::MouseEventKind::Drag, x, y); }
// Two coordinates select this overload; a single KeyCode selects the key release above.
inline render::Event release(std::uint16_t x, std::uint16_t y) { return mouse(render::MouseEventKind::Release, x, y); }

inline render::Event resize(std::uint16_t w, std::uint16_t h) { return render::ResizeEvent{w, h}; }

}  // namespace vantok::test_support
