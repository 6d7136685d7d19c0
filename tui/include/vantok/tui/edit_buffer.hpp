#pragma once
// The editing engine behind the editable text fields: text, cursor and
// selection anchor (byte offsets on grapheme boundaries), edited by keys and
// pastes. It knows nothing of screen geometry; the caller keeps its fields
// between events.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vantok/render/input_event.hpp"
#include "vantok/tui/text.hpp"

namespace vantok::tui {

struct EditOutcome {
  bool handled = false;    // an editing event, consumed
  bool changed = false;    // the text differs from before the event
  bool submitted = false;  // Enter on a single-line field, or Ctrl+Enter
  friend bool operator==(const EditOutcome&, const EditOutcome&) = default;
};

class EditBuffer {
 public:
  // Cursor and anchor snapped down to grapheme boundaries.
  EditBuffer(std::string text, std::size_t cursor, std::optional<std::size_t> anchor);

  const std::string& text() const { return text_; }
  std::string&& take_text() && { return std::move(text_); }
  std::size_t cursor() const { return cursor_; }
  std::optional<std::size_t> anchor() const { return anchor_; }
  // The selected byte range, when anchor and cursor differ.
  std::optional<std::pair<std::size_t, std::size_t>> selection() const;

  // Puts the cursor and anchor (snapped down to grapheme boundaries).
  void place(std::size_t cursor, std::optional<std::size_t> anchor);

  // Replaces the selection (or the empty range at the cursor) by `s`;
  // returns the new cursor, right after the inserted text.
  std::size_t insert_str(std::string_view s);
  // Deletes the selection, else the grapheme before (backward) or after the
  // cursor.
  void delete_range(bool backward);

  EditOutcome handle_event(const render::Event& event, const text::TextMetrics& metrics, bool multiline);

 private:
  EditOutcome handle_key(const render::KeyEvent& key, const text::TextMetrics& metrics, bool multiline);
  void move_to(std::size_t target, std::size_t before, bool extend);
  std::size_t vertical_target(const text::TextMetrics& metrics, bool up) const;

  std::string text_;
  std::size_t cursor_ = 0;
  std::optional<std::size_t> anchor_;
};

// Pasted text made fit for a field: tabs stay, line feeds stay in a
// multi-line field and become spaces otherwise, other control characters
// are dropped.
std::string sanitize_paste(std::string_view text, bool multiline);

}  // namespace vantok::tui
