#pragma once
// What one reading of the child's output changed that the end puts back:
// the settings, the keyboard protocol and title pushes, and the screen and
// saved cursor they go by. The output scanner keeps one for its own
// reading and one per terminal's reader (`ReaderSettings`); what any of
// them changed counts as changed (`join`).

#include <array>
#include <cstdint>

#include "vantok/overlay/child_settings.hpp"
#include "vantok/overlay/csi_params.hpp"

namespace vantok::overlay {

struct SettingsSeen {
  // Titles pushed (CSI 22 t) and not popped (CSI 23 t), at most the stack a
  // terminal keeps.
  static constexpr std::uint8_t kTitleStack = 10;

  ChildSettingBits changed{};
  // Keyboard protocol entries pushed (CSI > ... u) and not popped (CSI < n u),
  // per screen as the terminal stacks them; saturating.
  std::array<std::uint8_t, 2> keyboard_pushes{};
  std::uint8_t title_pushes = 0;
  // A bit per screen (1 primary, 2 alternate) whose keyboard protocol stack
  // or flags the child changed.
  std::uint8_t keyboard_screens = 0;
  bool alternate = false;
  // Per screen: index 0 primary, 1 alternate.
  std::array<bool, 2> cursor_saved{};
  // A mode list held a number too long to keep, or VT52 or Tektronix mode
  // may have hidden later switches: the child may have switched screens
  // unseen.
  bool screen_unknown = false;

  // Whether a CSI with this final byte and marker may change anything here:
  // most (SGR, the cursor's moves, the erases) change nothing.
  static constexpr bool may_act(char final_byte, unsigned char marker) {
    switch (final_byte) {
      case 'p':
      case 'g':
      case 'q':
      case '|':
      case 't':
      case 'Q':
      case 'h':
      case 'l': return true;
      case 'u': return marker != 0;
      case 'm':
      case 'n': return marker == '>';
      case 'r': return marker == '?';
      default: return false;
    }
  }
  // Whether an escape sequence may: one with an intermediate (the
  // character sets, 8-bit controls), HTS, the shifts, SPA, the cursor's save
  // and restore, RIS.
  static constexpr bool escape_may_act(unsigned char inter, unsigned char final_byte) {
    if (inter != 0) return true;
    switch (final_byte) {
      case 'H':
      case '~':
      case '}':
      case '|':
      case 'N':
      case 'O':
      case 'V':
      case '7':
      case '8':
      case 'c': return true;
      default: return false;
    }
  }
  // A CSI at its final byte.
  void csi(const CsiParams& params, char final_byte);
  // An escape sequence at its final byte; `inter` its intermediate, 0xFF
  // after two. RIS included.
  void escape(unsigned char inter, unsigned char final_byte);
  // A C1 control acted on (HTS, SS2, SS3).
  void control(unsigned char c1);
  // One DEC private mode set or reset.
  void private_mode(unsigned mode, bool set);
  // Bytes no reading follows: every setting counts as changed, the screen
  // as unknown, a title and a keyboard entry as pushed.
  void uncertain();
  // What `other` changed counts too; the screen is unknown where the two
  // stand on different ones.
  void join(const SettingsSeen& other);

  friend bool operator==(const SettingsSeen&, const SettingsSeen&) = default;

 private:
  void private_modes(const CsiParams& params, bool set);
  void ansi_modes(const CsiParams& params, bool set);
  void keys_and_titles(const CsiParams& params, char final_byte);
  void restore_private_modes(const CsiParams& params);
  void modify_keys(const CsiParams& params);
  void window_op(unsigned op);
  void touch_keyboard();
  void push_keyboard();
  void pop_keyboard(unsigned count);
  void reset();
};

}  // namespace vantok::overlay
