// The session's reading of child output against the tests' readings of
// three real terminals: whatever xterm's, kitty's or tmux's reading of the
// output leaves set, the end's bytes (built from what the output scanner saw and what the
// terminal answered at the start) put back: the modes, G0 to G3 and the
// shifts, the level, the protection attribute, the size, the colours.
// The input is a list of tokens, each byte picking one, weighted to what
// hides settings: ESC, C1 controls in both forms inside and outside
// sequences, strings, long parameter lists, intermediates and the numbers of
// the settings themselves.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "fuzz_split.hpp"
#include "vantok/overlay/child_settings.hpp"
#include "vantok/overlay/exit_restore.hpp"
#include "vantok/overlay/output_scanner.hpp"
#include "vantok/render/mode_states.hpp"
#include "vantok/test_support/settings_tracker.hpp"

namespace {

using namespace vantok::overlay;
using vantok::test_support::Reading;
using vantok::test_support::SettingsTracker;

constexpr int kColumns = 80;
constexpr int kRows = 24;

// Fixed tokens; a byte past them is a C1 control or a number of its own.
constexpr std::array<std::string_view, 64> kTokens = {
    "\x1b",     "\x1b",       "\x1b[",      "\x1b[",     "\x1b[?",     "\x1b[>",     "\x1b[<",   "\x1b[=",
    "\x1b]",    "\x1bP",      "\x1bX",      "\x1b_",     "\x1b^",      "\x1b\\",     "\x07",     "\x18",
    "\x1a",     ";",          ";",          ":",         "?",          ">",          " ",        "%",
    "\"",       "!",          "$",          "(",         "h",          "l",          "m",        "u",
    "t",        "q",          "g",          "p",         "H",          "G",          "@",        "F",
    "<",        "7",          "8",          "c",         "\\",         "r",          "x",        "\r",
    "1049",     "1047",       "47",         "1000",      "5",          "6",          "2",        "1036",
    "1039",     "67",         "2026",       "22",        "23",         "4",          "11",       "rgb:00/00/00",
};

void append_token(const std::uint8_t*& at, const std::uint8_t* end, std::string& out) {
  const std::uint8_t b = *at++;
  if (b < kTokens.size()) {
    out += kTokens[b];
    return;
  }
  const std::uint8_t arg = at < end ? *at++ : 0;
  switch (b % 8) {
    case 0:  // a C1 control, raw
      out += static_cast<char>(0x80 | (arg & 0x1F));
      break;
    case 1:  // a C1 control, UTF-8-encoded
      out += '\xc2';
      out += static_cast<char>(0x80 | (arg & 0x1F));
      break;
    case 2:  // an introducer or ST in either form
    {
      static constexpr unsigned char kC1[] = {0x9B, 0x9C, 0x9D, 0x90, 0x98, 0x9E, 0x9F, 0x84};
      const unsigned char c = kC1[arg & 7];
      if (arg & 8) out += '\xc2';
      out += static_cast<char>(c);
      break;
    }
    case 3:  // a number, up to 2^32 and past it
      out += std::to_string((arg & 0x80) ? 4294967296ULL + (arg & 0x7F) : arg);
      break;
    case 4:  // a long parameter list
      for (int i = 0; i < (arg & 0x3F) + 30; ++i) out += "1;";
      break;
    case 5:  // leading zeros
      out.append(arg & 0x3F, '0');
      break;
    case 6:  // a UTF-8 character, or a lone lead byte
      out += (arg & 1) ? "\xc3\xa9" : "\xe2\x9c";
      break;
    default:  // any byte
      out += static_cast<char>(arg);
      break;
  }
}

// The tracker's findings the table can put back: a private mode the table
// has no row for is not the session's to reset.
std::vector<std::string> table_findings(const std::vector<std::string>& changed) {
  std::vector<std::string> out;
  for (const std::string& name : changed) {
    if (name.starts_with("?")) {
      bool known = false;
      for (const ChildSettingRow& row : kChildSettings) {
        known |= row.kind == SettingKind::PrivateMode && name == "?" + std::to_string(row.number);
      }
      if (!known) continue;
    }
    out.push_back(name);
  }
  return out;
}

// What each terminal answered at the start, as measured: xterm 379 (a
// VT340) its level and black special colours, with a user's steady
// underline for its cursor (xterm starts a steady block, which the blink's
// reset would bring back by chance); kitty its blinking block alone. tmux's
// reading gets kitty's answers: the settings model reads the cursor style
// alike for the two.
constexpr unsigned long kXtermStyle = 4;

SettingsBefore answers_of(Reading reading) {
  vantok::render::ModeStates states;
  states.cursor_style = reading == Reading::Xterm ? std::to_string(kXtermStyle) + " q" : "1 q";
  if (reading == Reading::Xterm) {
    states.conformance = "63;1\"p";
    for (std::uint8_t i = 0; i < 5; ++i) states.special_colours.emplace_back(i, "rgb:0000/0000/0000");
  }
  return settings_before(states);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string output;
  for (const std::uint8_t* at = data + 1; at < data + size;) append_token(at, data + size, output);

  OutputScanner scanner;
  for (std::string_view piece : fuzz_pieces(output, data[0])) scanner.scan(piece);

  for (Reading reading : {Reading::Xterm, Reading::Kitty, Reading::Tmux}) {
    // The session's start keeps the title on the stack; its end takes it
    // back, and puts back the size at the start.
    ExitRestore state = exit_restore_from(scanner);
    state.child_alternate = scanner.alternate;
    state.before = answers_of(reading);
    state.columns = kColumns;
    state.start_columns = kColumns;
    state.start_rows = kRows;
    state.title_saved = true;
    std::string host = std::string(kTitleSave) + output;
    append_exit_restore(state, "", host);
    SettingsTracker tracker(reading, kColumns,
                            {.cursor_style = reading == Reading::Xterm ? kXtermStyle : 0, .rows = kRows});
    tracker.feed(host);
    const std::vector<std::string> left = table_findings(tracker.changed());
    if (!left.empty()) {
      std::fprintf(stderr, "%s reading leaves set:", reading_name(reading));
      for (const std::string& name : left) std::fprintf(stderr, " [%s]", name.c_str());
      std::fprintf(stderr, "\noutput:");
      for (unsigned char c : output) std::fprintf(stderr, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02x", c);
      std::fprintf(stderr, "\n");
    }
    FUZZ_CHECK(left.empty());
  }
  return 0;
}
