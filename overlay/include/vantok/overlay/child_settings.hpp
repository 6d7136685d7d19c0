#pragma once
// Every terminal setting a child may change, one row each, with the bytes
// that put it back. The output scanner's mode lookup, the parameter reader's
// tracked modes, the end-of-session restore and the tests' "every setting"
// are all read from this one table: a new setting is a new row.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vantok/render/cell_output.hpp"
#include "vantok/render/mode_sequence.hpp"

namespace vantok::overlay {

// A set of settings: bit i stands for row i of `kChildSettings`.
using ChildSettingBits = std::uint64_t;

enum class SettingKind : std::uint8_t {
  PrivateMode,  // CSI ? n h
  Colour,       // OSC n
  Sequence,     // anything else, named by its form
};

// When the end writes a row's reset.
enum class ResetWhen : std::uint8_t {
  Always,     // at every end, whatever the child did
  IfChanged,  // when the child changed it
  Own,        // by code of its own: stacks, screens, the cursor
};

// Where in the end's bytes a row's reset stands.
enum class ResetPhase : std::uint8_t {
  Mouse,      // first, before the handler's own bytes: no report races the end
  Screen,     // before the screens are left, and the screens themselves
  Modes,      // after the screens, before anything the cursor save brings back
  Late,       // after the cursor's save and restore
  Last,       // the pen, once every screen and cursor restore is done
};

struct ChildSettingRow {
  SettingKind kind;
  // The mode or OSC number; 0 for a sequence.
  std::uint16_t number;
  // How the tests and the reports call it.
  std::string_view name;
  ResetWhen when;
  ResetPhase phase;
  std::string_view reset;
  // A private mode reset at every end that some reader here acts on (the
  // scanner, the screen model). The parameter reader keeps it, and every
  // mode the end resets when the child changed it, wherever it stands in a
  // list.
  bool read = false;
  // The child changes it by resetting the mode (CSI ? n l).
  bool set_by_reset = false;
};

// In the order the end writes them within a phase.
inline constexpr std::array kChildSettings = {
    // VT52 mode reads none of the resets below: leaving it comes first.
    ChildSettingRow{SettingKind::PrivateMode, 2, "?2", ResetWhen::IfChanged, ResetPhase::Mouse, "\x1b<", false, true},
    // Synchronized output and the mouse: the session's own as well.
    ChildSettingRow{SettingKind::PrivateMode, 2026, "?2026", ResetWhen::Always, ResetPhase::Mouse,
                    render::command::END_SYNCHRONIZED_UPDATE, true},
    ChildSettingRow{SettingKind::PrivateMode, 1000, "?1000", ResetWhen::Always, ResetPhase::Mouse, "\x1b[?1000l", true},
    ChildSettingRow{SettingKind::PrivateMode, 1002, "?1002", ResetWhen::Always, ResetPhase::Mouse, "\x1b[?1002l", true},
    ChildSettingRow{SettingKind::PrivateMode, 1003, "?1003", ResetWhen::Always, ResetPhase::Mouse, "\x1b[?1003l", true},
    ChildSettingRow{SettingKind::PrivateMode, 1006, "?1006", ResetWhen::Always, ResetPhase::Mouse, "\x1b[?1006l", true},
    ChildSettingRow{SettingKind::PrivateMode, 1016, "?1016", ResetWhen::Always, ResetPhase::Mouse, "\x1b[?1016l", true},
    ChildSettingRow{SettingKind::PrivateMode, 9, "?9", ResetWhen::IfChanged, ResetPhase::Mouse, "\x1b[?9l"},
    ChildSettingRow{SettingKind::PrivateMode, 1001, "?1001", ResetWhen::IfChanged, ResetPhase::Mouse, "\x1b[?1001l"},
    ChildSettingRow{SettingKind::PrivateMode, 1005, "?1005", ResetWhen::IfChanged, ResetPhase::Mouse, "\x1b[?1005l"},
    ChildSettingRow{SettingKind::PrivateMode, 1015, "?1015", ResetWhen::IfChanged, ResetPhase::Mouse, "\x1b[?1015l"},
    ChildSettingRow{SettingKind::PrivateMode, 9001, "?9001", ResetWhen::Always, ResetPhase::Mouse, "\x1b[?9001l"},
    ChildSettingRow{SettingKind::PrivateMode, 1004, "?1004", ResetWhen::Always, ResetPhase::Mouse,
                    render::mode_sequence::FOCUS_OFF},
    // The screens, with the keyboard entries pushed on each and origin mode
    // on the session's own alternate screen.
    ChildSettingRow{SettingKind::PrivateMode, 1049, "?1049", ResetWhen::Own, ResetPhase::Screen,
                    render::mode_sequence::LEAVE_ALT_SCREEN},
    ChildSettingRow{SettingKind::PrivateMode, 1047, "?1047", ResetWhen::Own, ResetPhase::Screen,
                    render::mode_sequence::LEAVE_ALT_SCREEN},
    ChildSettingRow{SettingKind::PrivateMode, 47, "?47", ResetWhen::Own, ResetPhase::Screen,
                    render::mode_sequence::LEAVE_ALT_SCREEN},
    // A cursor saved with the screen: nothing to put back but the cursor.
    ChildSettingRow{SettingKind::PrivateMode, 1048, "?1048", ResetWhen::Own, ResetPhase::Screen, ""},
    ChildSettingRow{SettingKind::Sequence, 0, "CSI > u", ResetWhen::Own, ResetPhase::Late, "\x1b[=0;1u"},
    // What a child ended by the hot key may have left set.
    ChildSettingRow{SettingKind::PrivateMode, 25, "?25", ResetWhen::Always, ResetPhase::Modes,
                    render::mode_sequence::SHOW_CURSOR, true},
    ChildSettingRow{SettingKind::PrivateMode, 2004, "?2004", ResetWhen::Always, ResetPhase::Modes,
                    render::mode_sequence::BRACKETED_PASTE_OFF},
    ChildSettingRow{SettingKind::PrivateMode, 1, "?1", ResetWhen::Always, ResetPhase::Modes, "\x1b[?1l", true},
    ChildSettingRow{SettingKind::Sequence, 0, "ESC =", ResetWhen::Always, ResetPhase::Modes, "\x1b>"},
    ChildSettingRow{SettingKind::Sequence, 0, "CSI 4 h", ResetWhen::Always, ResetPhase::Modes, "\x1b[4l"},
    ChildSettingRow{SettingKind::PrivateMode, 7, "?7", ResetWhen::Always, ResetPhase::Modes, "\x1b[?7h", true},
    ChildSettingRow{SettingKind::Sequence, 0, "SO", ResetWhen::Always, ResetPhase::Modes, "\x0f"},
    ChildSettingRow{SettingKind::Sequence, 0, "ESC ( 0", ResetWhen::Always, ResetPhase::Modes, "\x1b(B"},
    // Another character set than UTF-8, and 8-bit controls in what the
    // terminal sends.
    ChildSettingRow{SettingKind::Sequence, 0, "ESC % @", ResetWhen::IfChanged, ResetPhase::Modes, "\x1b%G"},
    ChildSettingRow{SettingKind::Sequence, 0, "ESC SP G", ResetWhen::IfChanged, ResetPhase::Modes, "\x1b F"},
    // The margins' reset homes the cursor: saved and restored around it.
    ChildSettingRow{SettingKind::Sequence, 0, "CSI r", ResetWhen::Always, ResetPhase::Modes,
                    "\x1b" "7\x1b[r\x1b" "8"},
    // DECRC brings origin mode back, so it goes after; its reset homes the
    // cursor, which goes back where it stood.
    ChildSettingRow{SettingKind::PrivateMode, 6, "?6", ResetWhen::Own, ResetPhase::Late, "\x1b[?6l"},
    ChildSettingRow{SettingKind::Sequence, 0, "CSI 22 t", ResetWhen::Own, ResetPhase::Late, "\x1b[23t"},
    ChildSettingRow{SettingKind::Sequence, 0, "CSI > 4 m", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[>4;0m"},
    ChildSettingRow{SettingKind::PrivateMode, 1007, "?1007", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?1007l"},
    ChildSettingRow{SettingKind::PrivateMode, 5, "?5", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?5l"},
    ChildSettingRow{SettingKind::PrivateMode, 69, "?69", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?69l"},
    ChildSettingRow{SettingKind::PrivateMode, 12, "?12", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?12l"},
    // What Alt and Backspace send.
    ChildSettingRow{SettingKind::PrivateMode, 1036, "?1036", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?1036l"},
    ChildSettingRow{SettingKind::PrivateMode, 1039, "?1039", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?1039l"},
    ChildSettingRow{SettingKind::PrivateMode, 67, "?67", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?67l"},
    // Tab stops: cleared, then set every 8 columns across the terminal's
    // width, around a cursor save; the end writes that itself.
    ChildSettingRow{SettingKind::Sequence, 0, "CSI 3 g", ResetWhen::Own, ResetPhase::Late, "\x1b[3g"},
    ChildSettingRow{SettingKind::Colour, 4, "OSC 4", ResetWhen::IfChanged, ResetPhase::Late, "\x1b]104\x1b\\"},
    ChildSettingRow{SettingKind::Colour, 10, "OSC 10", ResetWhen::IfChanged, ResetPhase::Late, "\x1b]110\x1b\\"},
    ChildSettingRow{SettingKind::Colour, 11, "OSC 11", ResetWhen::IfChanged, ResetPhase::Late, "\x1b]111\x1b\\"},
    ChildSettingRow{SettingKind::Colour, 12, "OSC 12", ResetWhen::IfChanged, ResetPhase::Late, "\x1b]112\x1b\\"},
    ChildSettingRow{SettingKind::Sequence, 0, "CSI SP q", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[0 q"},
    // The alternate screen's exit and DECRC bring back a pen the child saved.
    ChildSettingRow{SettingKind::Sequence, 0, "SGR", ResetWhen::Always, ResetPhase::Last, render::command::SGR_RESET},
};

static_assert(kChildSettings.size() <= 64, "one bit per row: widen ChildSettingBits");

// The reset of the row called `name`; a name not in the table does not compile.
consteval std::string_view child_setting_reset(std::string_view name) {
  for (const ChildSettingRow& row : kChildSettings) {
    if (row.name == name) return row.reset;
  }
  throw "no child setting of that name";
}

// The bit of the row called `name`; a name not in the table does not compile.
consteval ChildSettingBits child_setting(std::string_view name) {
  for (std::size_t i = 0; i < kChildSettings.size(); ++i) {
    if (kChildSettings[i].name == name) return ChildSettingBits{1} << i;
  }
  throw "no such setting";
}

// The bits of every row of a kind whose reset depends on what the child did.
consteval ChildSettingBits every_child_setting(SettingKind kind) {
  ChildSettingBits out = 0;
  for (std::size_t i = 0; i < kChildSettings.size(); ++i) {
    if (kChildSettings[i].kind == kind && kChildSettings[i].when != ResetWhen::Always) out |= ChildSettingBits{1} << i;
  }
  return out;
}

inline constexpr ChildSettingBits kEveryChildSetting =
    kChildSettings.size() == 64 ? ~ChildSettingBits{0} : (ChildSettingBits{1} << kChildSettings.size()) - 1;

namespace child_settings_detail {

consteval bool rows_are_sound() {
  for (std::size_t i = 0; i < kChildSettings.size(); ++i) {
    const auto& a = kChildSettings[i];
    if (a.name.empty() || (a.kind == SettingKind::Sequence) != (a.number == 0)) return false;
    if ((a.read || a.set_by_reset) && a.kind != SettingKind::PrivateMode) return false;
    if (a.set_by_reset && a.when != ResetWhen::IfChanged) return false;
    if (a.read && a.when != ResetWhen::Always) return false;  // read without the flag
    for (std::size_t j = 0; j < i; ++j) {
      const auto& b = kChildSettings[j];
      if (a.name == b.name || (a.kind != SettingKind::Sequence && a.kind == b.kind && a.number == b.number)) {
        return false;
      }
    }
  }
  return true;
}
static_assert(rows_are_sound(), "each row named, each mode and colour once");

// A private mode some reader acts on, or one the end resets when changed:
// read wherever it stands in a list.
constexpr bool is_read_mode(const ChildSettingRow& row) {
  return row.kind == SettingKind::PrivateMode && (row.read || row.when != ResetWhen::Always);
}

consteval std::size_t read_mode_count() {
  std::size_t n = 0;
  for (const auto& row : kChildSettings) n += is_read_mode(row);
  return n;
}

}  // namespace child_settings_detail

// The private modes some reader here acts on, in ascending order.
inline constexpr auto kReadModes = [] {
  std::array<std::uint16_t, child_settings_detail::read_mode_count()> out{};
  std::size_t n = 0;
  for (const auto& row : kChildSettings) {
    if (child_settings_detail::is_read_mode(row)) out[n++] = row.number;
  }
  std::ranges::sort(out);
  return out;
}();

// The bit of the row a private mode's set (or reset) changes, 0 for a mode
// not in the table, one reset at every end or one that way leaves as it was.
constexpr ChildSettingBits child_setting_of_mode(unsigned mode, bool set = true) {
  for (std::size_t i = 0; i < kChildSettings.size(); ++i) {
    const ChildSettingRow& row = kChildSettings[i];
    if (row.kind == SettingKind::PrivateMode && row.number == mode && row.when != ResetWhen::Always &&
        row.set_by_reset != set) {
      return ChildSettingBits{1} << i;
    }
  }
  return 0;
}

// The settings code reads by name.
inline constexpr ChildSettingBits X10Mouse = child_setting("?9");
inline constexpr ChildSettingBits HighlightMouse = child_setting("?1001");
inline constexpr ChildSettingBits Utf8Mouse = child_setting("?1005");
inline constexpr ChildSettingBits UrxvtMouse = child_setting("?1015");
inline constexpr ChildSettingBits AlternateScroll = child_setting("?1007");
inline constexpr ChildSettingBits ReverseVideo = child_setting("?5");
inline constexpr ChildSettingBits LeftRightMargins = child_setting("?69");
inline constexpr ChildSettingBits PaletteColours = child_setting("OSC 4");
inline constexpr ChildSettingBits ForegroundColour = child_setting("OSC 10");
inline constexpr ChildSettingBits BackgroundColour = child_setting("OSC 11");
inline constexpr ChildSettingBits CursorColour = child_setting("OSC 12");
inline constexpr ChildSettingBits CursorShape = child_setting("CSI SP q");
inline constexpr ChildSettingBits OriginMode = child_setting("?6");
inline constexpr ChildSettingBits CursorBlink = child_setting("?12");
inline constexpr ChildSettingBits KeyboardProtocol = child_setting("CSI > u");
inline constexpr ChildSettingBits ModifiedKeys = child_setting("CSI > 4 m");
inline constexpr ChildSettingBits TitleStack = child_setting("CSI 22 t");
inline constexpr ChildSettingBits Vt52Mode = child_setting("?2");
inline constexpr ChildSettingBits OtherCharacterSet = child_setting("ESC % @");
inline constexpr ChildSettingBits EightBitControls = child_setting("ESC SP G");
inline constexpr ChildSettingBits TabStops = child_setting("CSI 3 g");
// Any of the screens the child may have entered.
inline constexpr ChildSettingBits AlternateScreen = child_setting("?1049") | child_setting("?1047") | child_setting("?47");

}  // namespace vantok::overlay
