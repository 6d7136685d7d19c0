/*
 * Splits the user's input into mouse reports and everything else, and sends each report to the
 * overlay or to the child. Bytes pass one at a time through `route_byte`, which holds back
 * whatever follows an ESC until it proves to be a paste marker, a report or neither; `decide` then
 * picks the receiver of a whole report, and `encode_mouse_report` rewrites it in the form the
 * child asked for. The held bytes and the paste state outlive a call to `route`, so a sequence may
 * arrive in pieces. The owned buttons in the context tie drags and releases to the side that took
 * the press.
 */
#include "vantok/overlay/mouse_router.hpp"

#include <array>
#include <optional>

#include <fmt/format.h>

#include "vantok/render/control_sequence.hpp"
#include "vantok/render/input_sequence.hpp"

namespace vantok::overlay {
namespace {

constexpr char kEsc = '\x1b';
using render::input_sequence::PASTE_END;
using render::input_sequence::PASTE_START;
using render::input_sequence::SGR_MOUSE_REPORT;

void append(ChildInputQueue& queue, std::string_view bytes) { queue.insert(queue.end(), bytes.begin(), bytes.end()); }

enum class Parse { Invalid, Incomplete, Complete };

// Reads CSI "<b;x;yM" (or "m") as far as it has arrived.
Parse parse_report(std::string_view s, MouseReport& out) {
  std::array<std::uint32_t, 3> values{};
  std::size_t count = 0;  // numbers begun
  std::size_t digits = 0;
  // Skips the three bytes of the introducer, which the caller has matched: after it, "0;12;5M"
  // yields the values 0, 12 and 5.
  for (std::size_t i = 3; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      if (digits == 0) ++count;
      // Five digits reach 65535, and at most 99999 is accumulated before the range check, so the
      // 32-bit value cannot wrap.
      if (++digits > 5) return Parse::Invalid;
      values[count - 1] = values[count - 1] * 10 + static_cast<std::uint32_t>(c - '0');
      if (values[count - 1] > 0xFFFF) return Parse::Invalid;
    } else if (c == ';') {
      if (digits == 0 || count == 3) return Parse::Invalid;
      digits = 0;
    } else if ((c == 'M' || c == 'm') && i + 1 == s.size()) {
      // Columns and rows count from 1, so a zero is no position.
      if (count != 3 || digits == 0 || values[1] == 0 || values[2] == 0) return Parse::Invalid;
      out = MouseReport::make(std::string(s), static_cast<std::uint16_t>(values[0]),
                              static_cast<std::uint16_t>(values[1]), static_cast<std::uint16_t>(values[2]), c == 'm');
      return Parse::Complete;
    } else {
      return Parse::Invalid;
    }
  }
  return Parse::Incomplete;
}

std::uint16_t button_bit(std::uint16_t buttons) {
  // The motion and modifier bits drop out, so a drag (32) finds the bit of its press (0). Button
  // code 130 gives index 2 + 4 = 6, the bit 0x40.
  const unsigned index = (buttons & 3u) + ((buttons & 128u) ? 4u : 0u);
  return static_cast<std::uint16_t>(1u << index);
}

void append_x10_value(ChildInputQueue& queue, unsigned value, bool utf8) {
  const unsigned v = value + 32;
  if (utf8 && v >= 128) {
    // Two-byte UTF-8: column 200 becomes 232, sent as 0xC3 0xA8.
    queue.push_back(static_cast<char>((v >> 6) | 0xC0));
    queue.push_back(static_cast<char>((v & 0x3F) | 0x80));
  } else {
    queue.push_back(static_cast<char>(v));
  }
}

// A wheel step as the arrows a terminal sends for it on the alternate
// screen: unmodified, whatever modifiers the report carries.
void append_wheel_arrows(const MouseReport& r, bool application, ChildInputQueue& queue) {
  const bool up = (r.buttons & 1u) == 0;
  namespace in = render::input_sequence;
  const std::string_view arrow = application ? (up ? in::APPLICATION_ARROW_UP : in::APPLICATION_ARROW_DOWN)
                                             : (up ? in::ARROW_UP : in::ARROW_DOWN);
  for (int i = 0; i < MouseRouter::kWheelArrowsPerStep; ++i) append(queue, arrow);
}

}  // namespace

void MouseRouter::flush(ChildInputQueue& queue) {
  append(queue, pending_.view());
  pending_.clear();
}

void MouseRouter::route(std::string_view input, ChildInputQueue& queue, MouseRouteContext& context) {
  for (char b : input) route_byte(b, queue, context);
}

void MouseRouter::route_byte(char b, ChildInputQueue& queue, MouseRouteContext& context) {
  if (b == kEsc) {
    // An ESC starts a new sequence wherever it comes; what was held goes to the child first, so
    // the order of the bytes is kept.
    flush(queue);
    pending_.push(b);
    return;
  }
  if (pending_.empty()) {
    queue.push_back(b);
    return;
  }
  // The buffer is full, so this is no sequence known here: the held bytes go on, then the one that
  // did not fit.
  if (!pending_.push(b)) {
    flush(queue);
    queue.push_back(b);
    return;
  }
  const std::string_view p = pending_.view();
  const std::string_view marker = in_paste_ ? PASTE_END : PASTE_START;
  // A partial marker stays held. A whole one switches the paste state and still goes to the child,
  // which sees the paste bracketed as it was typed.
  if (marker.starts_with(p)) {
    if (p == marker) {
      in_paste_ = !in_paste_;
      flush(queue);
    }
    return;
  }
  // Nothing inside a paste is a mouse report.
  if (in_paste_) return flush(queue);
  if (SGR_MOUSE_REPORT.starts_with(p)) return;
  if (!p.starts_with(SGR_MOUSE_REPORT)) return flush(queue);
  MouseReport report;
  switch (parse_report(p, report)) {
    case Parse::Invalid: return flush(queue);
    case Parse::Incomplete: return;
    case Parse::Complete:
      // The report has its own copy of the bytes, so the buffer can be emptied before it is
      // routed.
      pending_.clear();
      decide(report, queue, context);
      return;
  }
}

void MouseRouter::decide(const MouseReport& r, ChildInputQueue& queue, MouseRouteContext& context) {
  OverlayHandler& app = context.app;
  const unsigned base = MouseReport::base(r.buttons);
  const std::uint16_t g = button_bit(r.buttons);

  if (context.scrollback != nullptr && context.child.idle_at_prompt) {
    ScreenMirror& mirror = *context.scrollback;
    if (MouseReport::wheel_step(base)) {
      // Once the view is scrolled back, the wheel keeps moving it even over an area the app
      // claims; the claim counts in the live view alone.
      if (mirror.is_scrolled_back() || !app.claims_mouse(r)) {
        mirror.wheel_scroll(base == MouseReport::kWheelUp ? -1 : 1);
      } else {
        app.on_pointer_move(r, context.now);
      }
      return;
    }
    // The view must return to live first.
    if (mirror.is_scrolled_back()) return;
  }

  const bool claimed = app.claims_mouse(r);
  if (claimed && MouseReport::wheel_step(base) && !context.force) return app.handle_mouse(r, context.now);
  // The child is on the alternate screen and asked for no mouse reports, so it gets arrow keys for
  // the wheel instead.
  if (!claimed && MouseReport::wheel_step(base) && !r.release && context.child.alternate && context.child.mode == 0) {
    app.on_mouse_passthrough(r);
    return append_wheel_arrows(r, context.child.application_cursor_keys, queue);
  }

  const bool motion = r.buttons & MouseReport::kMotion;
  const bool wheel = r.buttons & MouseReport::kWheel;
  // Low bits of 3 mean that no button is down, and on a wheel report they tell the direction, not
  // a button.
  const bool held = (r.buttons & 3) != 3 && !wheel;
  bool to_release = false;
  if (motion && held) {
    if (r.release) {
      to_release = true;
    } else if (context.owned_buttons & g) {
      // An owned drag stays with the app even where it no longer claims the pointer.
      return app.handle_mouse(r, context.now);
    }
  } else if (!motion && !wheel) {
    if (r.release) {
      to_release = true;
    } else if (claimed) {
      context.owned_buttons |= g;
      return app.handle_mouse(r, context.now);
    } else {
      // The child gets this press; ownership left from an earlier press whose release never came
      // must not take its drag.
      context.owned_buttons &= static_cast<std::uint16_t>(~g);
    }
  }

  if (to_release) {
    const bool owned = context.owned_buttons & g;
    // Ownership ends here whoever gets the release, which follows its press and not the pointer's
    // present place.
    context.owned_buttons &= static_cast<std::uint16_t>(~g);
    if (owned) return app.handle_mouse(r, context.now);
    app.on_mouse_passthrough(r);
  } else if (!r.release && base == MouseReport::kMoveWithoutButton) {
    // The child sees the motion too.
    app.on_pointer_move(r, context.now);
  } else {
    app.on_mouse_passthrough(r);
  }
  // No pseudo console re-encodes for the child: send what it asked for.
  encode_mouse_report(r, context.child.mode, context.child.encoding, queue);
}

void encode_mouse_report(const MouseReport& r, std::uint16_t mode, std::uint16_t encoding, ChildInputQueue& queue) {
  const bool motion = r.buttons & 32;
  unsigned code = r.buttons;
  switch (mode) {
    case 9:
      // Mode 9 reports presses alone and without modifiers: a shifted left press (4) is sent as 0.
      // The raw bytes serve when there is no modifier to strip.
      if (r.release || (r.buttons & 3) == 3 || (r.buttons & (32 | 64 | 128)) != 0) return;
      code = r.buttons & 3u;
      if (encoding == 1006 || encoding == 1016) {
        if (r.buttons < 4) return append(queue, r.raw);
        return append(queue, fmt::format("{}{};{};{}M", SGR_MOUSE_REPORT, code, r.column, r.row));
      }
      break;
    case 1000:
    case 1001:
      if (motion) return;
      break;
    case 1002:
      if (motion && (r.buttons & 3) == 3) return;
      break;
    case 1003: break;
    // With no tracking mode set, nothing is sent.
    default: return;
  }
  if (encoding == 1006 || encoding == 1016) return append(queue, r.raw);
  // These encodings have no release letter: low bits of 3 say it, and the modifiers stay, so a
  // left release with control (16) becomes 19.
  if (r.release) code = (r.buttons & 28u) | 3u;
  if (encoding == 1015) return append(queue, fmt::format("{}{};{};{}M", render::CSI, code + 32, r.column, r.row));
  const bool utf8 = encoding == 1005;
  // With 32 added, 223 is the most one byte holds (255) and 2015 the most two UTF-8 bytes hold
  // (2047). A report past the limit is dropped whole.
  const unsigned limit = utf8 ? 2015 : 223;
  if (code > limit || r.column > limit || r.row > limit) return;
  append(queue, render::input_sequence::X10_MOUSE_REPORT);
  append_x10_value(queue, code, utf8);
  append_x10_value(queue, r.column, utf8);
  append_x10_value(queue, r.row, utf8);
}

}  // namespace vantok::overlay
