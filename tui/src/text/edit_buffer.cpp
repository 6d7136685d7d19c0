/*
 * Edits a UTF-8 string through a cursor and an optional anchor, both byte offsets kept on grapheme
 * boundaries; the text between them is the selection. Events enter at one point, where pastes are
 * cleaned and inserted and key presses become insertions, deletions or cursor moves. Each edit
 * changes the text first and then snaps the cursor again, because joining two pieces of text can
 * merge characters into one grapheme. Whether the text changed is found by comparing it with a
 * copy taken before the event.
 */
#include "vantok/tui/edit_buffer.hpp"

#include <algorithm>

#include "vantok/render/text.hpp"

namespace vantok::tui {
namespace {

using render::KeyCode;
using render::KeyModifiers;

// Covers the C0 controls, DEL and the C1 controls, tab and newline included; callers that want
// those two must test for them first.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// "\r\n" and lone "\r" become "\n".
std::string unify_line_ends(std::string_view p) {
  std::string out;
  out.reserve(p.size());
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '\r') {
      out.push_back('\n');
      // Skips the second half of a "\r\n" pair, so it yields one line break and not two.
      if (i + 1 < p.size() && p[i + 1] == '\n') ++i;
    } else {
      out.push_back(p[i]);
    }
  }
  return out;
}

}  // namespace

// Keeps printable text and tabs, and drops other control characters. A newline becomes a space in
// a single-line field, so words on both sides stay apart. A "\r" is dropped like other controls,
// so line ends must be unified beforehand or lines would run together.
std::string sanitize_paste(std::string_view text, bool multiline) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    // Printable ASCII stays as it is: a paste can be megabytes of it.
    const auto plain = std::find_if(text.begin(), text.end(), [](char b) { return b < 0x20 || b > 0x7E; });
    // Copies the whole plain run at once; what remains starts with a control or non-ASCII byte.
    // Those bytes stop the search whether char is signed, making them negative, or unsigned,
    // making them large.
    out.append(text.begin(), plain);
    text.remove_prefix(static_cast<std::size_t>(plain - text.begin()));
    if (text.empty()) break;
    const auto [c, length] = render::text::decode(text);
    const std::string_view piece = text.substr(0, length);
    text.remove_prefix(length);
    if (c == U'\t') {
      out.push_back('\t');
    } else if (c == U'\n') {
      out.push_back(multiline ? '\n' : ' ');
    } else if (!is_control(c)) {
      // Invalid bytes decode as U+FFFD; keep the text valid UTF-8.
      if (c == 0xFFFD && !render::text::is_valid_utf8(piece)) {
        render::text::append_utf8(out, c);
      } else {
        out.append(piece);
      }
    }
  }
  return out;
}

EditBuffer::EditBuffer(std::string text, std::size_t cursor, std::optional<std::size_t> anchor)
    : text_(std::move(text)) {
  place(cursor, anchor);
}

// Sets both ends together, so a missing anchor also clears an old selection.
void EditBuffer::place(std::size_t cursor, std::optional<std::size_t> anchor) {
  cursor_ = text::floor_grapheme(text_, cursor);
  anchor_.reset();
  if (anchor) anchor_ = text::floor_grapheme(text_, *anchor);
}

// Returns the range in ascending order whichever way it was made. An anchor equal to the cursor
// counts as no selection.
std::optional<std::pair<std::size_t, std::size_t>> EditBuffer::selection() const {
  if (!anchor_ || *anchor_ == cursor_) return std::nullopt;
  return std::pair{std::min(*anchor_, cursor_), std::max(*anchor_, cursor_)};
}

std::size_t EditBuffer::insert_str(std::string_view s) {
  // Without a selection the range is empty and the replace below is a plain insertion.
  const auto [start, end] = selection().value_or(std::pair{cursor_, cursor_});
  text_.replace(start, end - start, s);
  // The new text may merge with what follows. Typing "e" before a combining accent leaves offset 1
  // inside the cluster, so the cursor moves on past the accent.
  cursor_ = text::ceil_grapheme(text_, start + s.size());
  anchor_.reset();
  return cursor_;
}

// Removes the selection if there is one, whatever the direction, else one grapheme. At either end
// of the text the range is empty and nothing happens.
void EditBuffer::delete_range(bool backward) {
  auto range = selection();
  if (!range) {
    range = backward ? std::pair{text::prev_grapheme(text_, cursor_), cursor_}
                     : std::pair{cursor_, text::next_grapheme(text_, cursor_)};
  }
  text_.erase(range->first, range->second - range->first);
  cursor_ = text::floor_grapheme(text_, range->first);
  anchor_.reset();
}

// The first extending move pins the anchor at the old cursor; later ones keep it. Shift and Left
// from 5 gives anchor 5 and cursor 4, and the next leaves 5 in place.
void EditBuffer::move_to(std::size_t target, std::size_t before, bool extend) {
  if (extend) {
    if (!anchor_) anchor_ = before;
  } else {
    anchor_.reset();
  }
  cursor_ = target;
}

// Takes the column from the current cursor each time, so passing through a short line loses the
// wider column. On the first or last line the target is that same line.
std::size_t EditBuffer::vertical_target(const text::TextMetrics& metrics, bool up) const {
  const auto [line, column] = render::text::cursor_line_col(metrics.tab_width, metrics.east_asian, text_, cursor_);
  const auto last = static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n'));
  const std::size_t target = up ? (line == 0 ? 0 : line - 1) : std::min(line + 1, last);
  return text::offset_at(text_, metrics, target, column);
}

EditOutcome EditBuffer::handle_event(const render::Event& event, const text::TextMetrics& metrics, bool multiline) {
  place(cursor_, anchor_);
  // This copies the whole text for each event, ignored ones included.
  const std::string before = text_;
  EditOutcome outcome;
  if (const auto* paste = std::get_if<render::PasteEvent>(&event)) {
    const std::string& text = paste->text;
    const std::string clean = sanitize_paste(
        text.find('\r') == std::string::npos ? std::string_view(text) : std::string_view(unify_line_ends(text)),
        multiline);
    // A paste with nothing left after cleaning must not delete the selection, yet it still counts
    // as handled.
    if (!clean.empty()) insert_str(clean);
    outcome.handled = true;
  } else if (const auto* key = std::get_if<render::KeyEvent>(&event)) {
    if (key->kind == render::KeyEventKind::Release) return outcome;
    outcome = handle_key(*key, metrics, multiline);
  } else {
    return outcome;
  }
  // Replaces the flag from handle_key. Cursor moves, and replacing a selection with identical
  // text, are handled but unchanged.
  outcome.changed = outcome.handled && text_ != before;
  return outcome;
}

// Returns a default outcome for keys it doesn't use, such as Up in a single-line field. The third
// flag is set by Enter when it inserts no newline.
EditOutcome EditBuffer::handle_key(const render::KeyEvent& key, const text::TextMetrics& metrics, bool multiline) {
  const bool shift = key.modifiers.contains(KeyModifiers::SHIFT);
  const bool control = key.modifiers.contains(KeyModifiers::CONTROL);
  const bool alt = key.modifiers.contains(KeyModifiers::ALT);
  const std::size_t before = cursor_;
  const auto sel = selection();
  const bool line_keys = multiline && !control;
  switch (key.code.kind()) {
    case KeyCode::Kind::Backspace: delete_range(true); break;
    case KeyCode::Kind::Delete: delete_range(false); break;
    case KeyCode::Kind::Enter:
      if (multiline && !control) {
        insert_str("\n");
        break;
      }
      return EditOutcome{true, false, true};
    case KeyCode::Kind::Left:
      // A plain arrow collapses the selection to its edge and doesn't step a further character.
      if (sel && !shift) {
        move_to(sel->first, before, false);
      } else {
        move_to(text::prev_grapheme(text_, cursor_), before, shift);
      }
      break;
    case KeyCode::Kind::Right:
      if (sel && !shift) {
        move_to(sel->second, before, false);
      } else {
        move_to(text::next_grapheme(text_, cursor_), before, shift);
      }
      break;
    case KeyCode::Kind::Up:
    case KeyCode::Kind::Down:
      if (!multiline) return {};
      move_to(vertical_target(metrics, key.code.is(KeyCode::Kind::Up)), before, shift);
      break;
    case KeyCode::Kind::Home: {
      const std::size_t line = render::text::cursor_line_col(metrics.tab_width, metrics.east_asian, text_, cursor_).first;
      // Home and End stay within the line in multiline text; with Control, or in a single-line
      // field, they go to the ends of the text.
      move_to(line_keys ? text::offset_at(text_, metrics, line, 0) : 0, before, shift);
      break;
    }
    case KeyCode::Kind::End: {
      const std::size_t line = render::text::cursor_line_col(metrics.tab_width, metrics.east_asian, text_, cursor_).first;
      // No line reaches column SIZE_MAX, so offset_at returns the line's end.
      move_to(line_keys ? text::offset_at(text_, metrics, line, SIZE_MAX) : text_.size(), before, shift);
      break;
    }
    case KeyCode::Kind::Char: {
      const char32_t c = key.code.character();
      // Selects everything. This has to come before the test that rejects characters typed with
      // Control.
      if (control && c == U'a') {
        anchor_ = 0;
        cursor_ = text_.size();
        break;
      }
      if (control || alt || is_control(c)) return {};
      std::string s;
      render::text::append_utf8(s, c);
      insert_str(s);
      break;
    }
    default: return {};
  }
  return EditOutcome{true, false, false};
}

}  // namespace vantok::tui
