#pragma once
// The bytes of the capability queries and the scanners of their replies,
// fed one byte at a time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/start_answers.hpp"
#include "vantok/render/geometry.hpp"
#include "vantok/render/input_decoder.hpp"
#include "vantok/render/terminal_probe.hpp"

namespace vantok::render::probe_wire {

enum class Answer : std::uint8_t { No = 0, Yes = 1, Undecided = 2 };

inline constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";
inline constexpr std::string_view kCellSizeQuery = "\x1b[16t";
// The text area in pixels, its border left out: the cell where the terminal
// reports no cell size.
inline constexpr std::string_view kTextAreaQuery = "\x1b[14t";
inline constexpr std::string_view kCursorPositionQuery = "\x1b[6n";
inline constexpr std::string_view kKeyboardFlagsQuery = "\x1b[?u";
inline constexpr std::size_t kReplyBufferLimit = 256;
// What the start asks along with any mode: the conformance level and the
// cursor style (DECRQSS), and the special colours (OSC 5, the five xterm
// knows).
inline constexpr std::string_view kSettingsQuery =
    "\x1bP$q\"p\x1b\\\x1bP$q q\x1b\\\x1b]5;0;?;1;?;2;?;3;?;4;?\x1b\\";
inline constexpr unsigned kSpecialColours = 5;
// The longest answer to it kept: a colour's is the longest.
inline constexpr std::size_t kLongestSettingAnswer = 64;

// The end of every exchange: the primary device attributes query goes last,
// and every terminal answers it, after the queries before it.
class AttributesReplyWatch {
 public:
  // True when `byte` completes a reply "ESC [ ? {digits and ;} c" of at
  // most `kReplyBufferLimit` bytes: a longer one is noise, not the answer.
  bool feed(std::uint8_t byte);

 private:
  std::uint8_t state_ = 0;  // 0 idle, 1 after ESC, 2 after ESC [, 3 in the parameters
  std::size_t length_ = 0;
};

// A one-pixel RGB image sent as a query, answered with "ESC_Gi={id};OK" ST.
std::string kitty_query(std::uint32_t id);

// A primary device attributes reply from ESC up to, not including, the "c":
// Yes when the terminal class is at least 60 and a later field is 4 (Sixel).
Answer parse_device_attributes(std::string_view reply);

// The reply scanner of the graphics exchange.
class GraphicsReplyScanner {
 public:
  GraphicsReplyScanner(std::uint32_t id, bool want_kitty, bool want_sixel);

  // True once no wanted answer is undecided.
  bool feed(std::uint8_t byte);
  bool complete() const;
  Answer kitty() const { return kitty_; }
  Answer sixel() const { return sixel_; }

 private:
  void on_string_terminator();
  void on_byte(std::uint8_t byte);

  std::string buffer_;
  std::string prefix_;
  bool want_kitty_;
  bool want_sixel_;
  bool previous_esc_ = false;
  Answer kitty_ = Answer::Undecided;
  Answer sixel_ = Answer::Undecided;
};

// Scans for "ESC[6;{height};{width}t"; yields the parsed cell, valid or not.
// Given `report` 4, scans the text area report "ESC[4;{height};{width}t" the
// same way.
class CellSizeReplyParser {
 public:
  explicit CellSizeReplyParser(char report = '6') : report_(report) {}
  std::optional<CellPixels> feed(std::uint8_t byte);

 private:
  bool add_digit(std::uint16_t& number, std::uint8_t byte);

  char report_;
  std::uint8_t state_ = 0;  // 0 idle, 1 literal, 2 first number, 3 second number
  std::uint8_t literal_at_ = 0;
  std::uint16_t first_ = 0;
  bool first_digits_ = false;
  std::uint16_t second_ = 0;
  bool second_digits_ = false;
};

// The start questions asked in the given order (see StartQueries): the
// modes' states first. The
// cluster widths come last, measured on the alternate screen, which the
// terminal clears and leaves with the main screen and cursor as they were:
// each sample is written from the home position and the cursor reported,
// one report before them all; then the cursor far right on the first line
// made double width, which goes back to single width.
std::string start_queries(StartQueries asked);
// The most columns a cluster sample advances (the joiner sample split).
inline constexpr std::uint8_t kClusterSampleReach = 8;
// A move right past any terminal's last column.
inline constexpr std::uint16_t kDoubleSizeReach = 9999;
// Cursor reports the start questions ask for.
std::size_t start_cursor_reports(StartQueries asked);

// The keyboard flags before and after the start's push; absent where the
// terminal gave no answer.
struct KeyboardFlagsAnswers {
  std::optional<std::uint16_t> before;
  std::optional<std::uint16_t> confirmed;
};

// Scans for the replies to the start questions: "ESC [ row ; column R" for
// the cursor position and the cluster samples, in the order asked (a key
// would send the same only as F3 with modifiers), and "ESC [ ? flags u",
// which no key sends. `columns`: the terminal's width, for the cluster
// samples; one whose cursor ended on the last column may have been cut.
class StartReplyScanner {
 public:
  explicit StartReplyScanner(StartQueries asked, std::uint16_t columns = 0) : asked_(asked), columns_(columns) {}
  void feed(std::uint8_t byte);
  // What a finished exchange tells; a question asked and not answered is
  // an absent value.
  StartAnswers answers() const;
  KeyboardFlagsAnswers keyboard() const { return flags_; }

 private:
  void end(std::uint8_t final_byte);
  void cluster_report(Position at);
  void mode_answer(std::string_view answer);
  void end_string();

  StartQueries asked_;
  std::uint16_t columns_;
  std::uint8_t state_ = 0;  // 0 idle, 1 after ESC, 2 in a CSI sequence, 3 in a string
  std::uint8_t string_kind_ = 0;  // 'P' or ']'
  std::string sequence_;
  std::size_t reports_ = 0;
  std::optional<Position> cursor_;
  std::uint8_t flag_answers_ = 0;
  KeyboardFlagsAnswers flags_;
  std::optional<Position> sample_start_;
  ClusterWidths widths_;
  ModeStates modes_;
};

// Splits what the terminal sends while a probe waits into replies and the
// rest (keys typed meanwhile), which is kept in order for the application.
// Replies are control strings (APC, DCS, OSC, PM, SOS), attribute reports
// (CSI with a private marker ending in `c`) and window reports (CSI ... `t`);
// no key sends any of these.
class ReplySeparator {
 public:
  // The first `cursor_reports` cursor reports are replies too.
  explicit ReplySeparator(std::size_t cursor_reports = 0, QuitKeys quit_keys = {})
      : cursor_owed_(cursor_reports), quit_keys_(quit_keys) {}
  void feed(std::uint8_t byte);
  // The kept bytes; an unfinished sequence stays at their end, for the input
  // decoder that reads on to settle as it would have.
  std::string finish();
  // The last key kept is a quit key (Ctrl+C plain, or in the keyboard
  // protocol's form once its push took effect): the user wants out, not the
  // reply.
  bool interrupted() const { return interrupted_; }
  // An ESC alone is under way: a reply's start, or the Esc key once the
  // input decoder's escape timeout passes with nothing after it.
  bool lone_escape() const { return state_ == State::Escape && pending_.size() == 1; }
  // The escape timeout passed after a lone ESC: when Esc is a quit key it is
  // kept as that key; otherwise it stays a possible reply's start.
  void escape_timed_out();

 private:
  enum class State : std::uint8_t { Ground, Escape, Csi, String, StringEscape };

  void escape(std::uint8_t byte);
  void end_csi();
  void keep(std::string_view bytes);

  State state_ = State::Ground;
  std::size_t cursor_owed_;
  QuitKeys quit_keys_;
  std::string kept_;
  std::string pending_;  // the sequence under way, ESC included
  // Reads the kept bytes as keys, to tell a Ctrl+C.
  InputDecoder keys_;
  std::vector<DecodedInput> decoded_;
  bool interrupted_ = false;
};

}  // namespace vantok::render::probe_wire
