/*
 * Advances the notebook one message at a time: update_notebook dispatches to a helper that edits
 * NotebookState in place and queues runtime commands on the context. Typing restarts a delay timer
 * whose PreviewDue parses the draft, and 3D plots then turn through self-renewing RotationTick
 * timers. Submitting freezes the cell until Committed comes back and empties it for the next
 * prompt. `generation` ties timer messages to the state that started them, so a change of draft or
 * panels goes through cancel_preview_timers before new timers start.
 */
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "function_plotter/notebook/notebook_app.hpp"
#include "vantok/tui/text.hpp"

namespace vantok::playground::function_plotter {
namespace {

using Kind = NotebookMessage::Kind;

constexpr std::string_view kGridFull = "Grid is full (six panels); :undo or :clear before adding";
constexpr std::string_view kEmptyGrid = "Add an expression with Enter before submitting a grid";
constexpr std::string_view kCommandList = "Commands: :grid, :plot; in grid: :undo, :clear, :submit";

std::string_view trimmed(const NotebookState& s) { return tui::text::trim(s.draft); }
bool is_command(const NotebookState& s) { return trimmed(s).starts_with(':'); }

// Bumping the generation covers a timer message that still arrives: it carries the old number, and
// PreviewDue and rotation_tick ignore it. Clearing rotation_start lets start_rotation run again.
void cancel_preview_timers(NotebookState& s, tui::UpdateContext& context) {
  ++s.generation;
  context.command(tui::RuntimeCommand::cancel_timer(std::string(kPreviewTimer)));
  context.command(tui::RuntimeCommand::cancel_timer(std::string(kPreviewRotationTimer)));
  s.rotation_start.reset();
}

// Keeps an existing preview, so Enter before the delay has run out parses here at once, while
// Enter after it reuses the result. On failure the preview stays null and status holds the reason.
void ensure_preview(NotebookState& s) {
  if (s.preview) return;
  s.status = s.input_error;
  if (s.input_error) return;
  auto plot = Plot::parse(s.draft);
  if (!plot) {
    s.status = std::move(plot.error());
    return;
  }
  s.preview_bounds = (*plot)->bounds(s.x_range.first, s.x_range.second);
  s.preview = std::move(*plot);
}

bool shows_spatial(const NotebookState& s) {
  if (s.preview && s.preview->is_spatial()) return true;
  for (const GridPanel& panel : s.panels) {
    if (panel.plot->is_spatial()) return true;
  }
  return false;
}

// A set rotation_start means a tick chain is running; returning then prevents a second chain when
// a preview joins a grid that already turns. The current angle becomes the base, so the picture
// goes on from where it stood.
void start_rotation(NotebookState& s, tui::UpdateContext& context) {
  if (s.rotation_start || !shows_spatial(s)) return;
  s.rotation_base_angle = s.angle;
  s.rotation_start = context.now;
  context.command(tui::RuntimeCommand::timer(std::string(kPreviewRotationTimer), kRotationTick,
                                             NotebookMessage::timer(Kind::RotationTick, s.generation)));
}

void push_history(NotebookState& s) {
  // Dropping the oldest entry shifts the indexes, so an old history_cursor must not be used
  // afterwards: add_grid_panel clears it at once, and commit_single freezes the cell, which blocks
  // the history keys until committed() clears it.
  if (s.history.size() == kHistoryLimit) s.history.erase(s.history.begin());
  s.history.push_back(s.draft);
}

void refresh_preview(NotebookState& s, tui::UpdateContext& context) {
  cancel_preview_timers(s, context);
  s.preview.reset();
  // In grid mode the angle survives, so 3D panels already added keep turning without a jump while
  // the draft changes.
  if (!s.grid_mode) s.angle = 0;
  s.status.reset();
  // With the preview gone, this restarts rotation only for 3D panels in the grid; a 3D draft
  // begins to turn at PreviewDue.
  start_rotation(s, context);
  if (!trimmed(s).empty() && !is_command(s) && !s.input_error) {
    context.command(tui::RuntimeCommand::timer(std::string(kPreviewTimer), kPreviewDelay,
                                               NotebookMessage::timer(Kind::PreviewDue, s.generation)));
  }
}

void clear_input(NotebookState& s) {
  s.draft.clear();
  s.input_error.reset();
  s.history_cursor.reset();
  s.saved_draft.clear();
  s.saved_input_error.reset();
}

void reset_input(NotebookState& s, tui::UpdateContext& context) {
  clear_input(s);
  refresh_preview(s, context);
}

// On failure the draft stays in place and status says why; submit relies on the false to stop.
bool add_grid_panel(NotebookState& s, tui::UpdateContext& context) {
  if (s.panels.size() == kNotebookPanels) {
    s.status = std::string(kGridFull);
    return false;
  }
  ensure_preview(s);
  if (!s.preview) return false;
  s.panels.push_back(GridPanel{s.preview, s.preview_bounds});
  push_history(s);
  clear_input(s);
  refresh_preview(s, context);
  return true;
}

// Freezes the cell; with a picture, its cells go out blank in this frame and
// the commit follows in the next (see notebook_app.hpp).
void freeze_for_commit(NotebookState& s, bool picture, tui::UpdateContext& context) {
  // From here update_notebook drops everything but Cleared and Committed, so input cannot change
  // the cell while its commit is pending.
  s.frozen = true;
  if (!picture) {
    context.command(tui::RuntimeCommand::commit(NotebookMessage::of(Kind::Committed)));
    return;
  }
  s.clearing = true;
  context.command(tui::RuntimeCommand::timer(std::string(kClearedTimer), tui::Duration::zero(),
                                             NotebookMessage::of(Kind::Cleared)));
}

// A draft that fails to parse is committed too: it gets a history entry and freezes without a
// picture, with the error in status.
void commit_single(NotebookState& s, tui::UpdateContext& context) {
  cancel_preview_timers(s, context);
  ensure_preview(s);
  push_history(s);
  freeze_for_commit(s, s.preview != nullptr, context);
}

void submit(NotebookState& s, tui::UpdateContext& context);

void drop_panels(NotebookState& s) {
  s.panels.clear();
  s.angle = 0;
}

void run_command(NotebookState& s, tui::UpdateContext& context) {
  // This views s.draft, so it must not be read once reset_input has emptied the draft.
  const std::string_view command = trimmed(s);
  if (command == ":grid") {
    // Repeating :grid inside a grid keeps the panels. Mode and panels must be settled before
    // reset_input, whose refresh reads them to decide whether to keep the angle and restart
    // rotation.
    if (!s.grid_mode) drop_panels(s);
    s.grid_mode = true;
    reset_input(s, context);
  } else if (command == ":plot") {
    if (s.grid_mode) drop_panels(s);
    s.grid_mode = false;
    reset_input(s, context);
  } else if (s.grid_mode && command == ":undo") {
    if (!s.panels.empty()) s.panels.pop_back();
    reset_input(s, context);
  } else if (s.grid_mode && command == ":clear") {
    drop_panels(s);
    reset_input(s, context);
  } else if (s.grid_mode && command == ":submit") {
    // The draft must be emptied first: submit would otherwise find ":submit" again and call back
    // here without end.
    reset_input(s, context);
    submit(s, context);
  } else {
    s.status = std::string(kCommandList);
  }
}

void submit(NotebookState& s, tui::UpdateContext& context) {
  if (is_command(s)) return run_command(s, context);
  if (!s.grid_mode) return commit_single(s, context);
  // A pending draft becomes the last panel; if it cannot be added, nothing is submitted.
  if (!trimmed(s).empty() && !add_grid_panel(s, context)) return;
  if (s.panels.empty()) {
    s.status = std::string(kEmptyGrid);
    return;
  }
  // add_grid_panel may just have restarted rotation, so the timers are cancelled again to hold the
  // angle still for the commit.
  cancel_preview_timers(s, context);
  s.status.reset();
  freeze_for_commit(s, true, context);
}

// The longest prefix of at most `limit` bytes that ends on a character boundary.
std::string cut_to_limit(std::string text, std::size_t limit) {
  // Reads text[limit], so the text must be at least `limit` bytes long. With limit 4 and "abcé",
  // the é fills bytes 3 and 4; byte 4 is a continuation byte, so end steps back to 3 and "abc"
  // remains.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

void change_draft(NotebookState& s, std::string text, tui::UpdateContext& context) {
  s.input_error.reset();
  if (text.size() > kMaxExpressionBytes) {
    text = cut_to_limit(std::move(text), kMaxExpressionBytes);
    // Must be set before refresh_preview, which then starts no preview timer, so the shortened
    // text is not plotted as if it were complete.
    s.input_error = fmt::format("Input limited to {} bytes", kMaxExpressionBytes);
  }
  s.draft = std::move(text);
  // An edited history entry becomes the live draft: the next Up saves it and starts again from the
  // newest entry.
  s.history_cursor.reset();
  refresh_preview(s, context);
}

void recall(NotebookState& s, std::size_t index, tui::UpdateContext& context) {
  s.history_cursor = index;
  s.draft = s.history[index];
  s.input_error.reset();
  refresh_preview(s, context);
}

// grid_mode and history are left alone, so the prompt after a submitted grid composes a grid
// again.
void committed(NotebookState& s, tui::UpdateContext& context) {
  cancel_preview_timers(s, context);
  s.input_error.reset();
  ++s.prompt_number;
  s.panels.clear();
  s.draft.clear();
  s.preview.reset();
  s.angle = 0;
  s.status.reset();
  s.frozen = false;
  s.history_cursor.reset();
  s.saved_draft.clear();
  s.saved_input_error.reset();
}

// The angle comes from the time since rotation_start, not from a step per tick, so late ticks
// cause no drift. The chain lives only by the timer queued at the end, so a stale generation ends
// it.
void rotation_tick(NotebookState& s, std::uint64_t generation, tui::UpdateContext& context) {
  if (generation != s.generation || !s.rotation_start) return;
  const double elapsed = context.now < *s.rotation_start
                             ? 0.0
                             : std::chrono::duration<double>(context.now - *s.rotation_start).count();
  double angle = std::fmod(elapsed * kTurnRate + s.rotation_base_angle, 2 * std::numbers::pi);
  // fmod keeps the sign of its first argument; a result of -1 becomes about 5.28.
  if (angle < 0) angle += 2 * std::numbers::pi;
  s.angle = angle;
  context.command(tui::RuntimeCommand::timer(std::string(kPreviewRotationTimer), kRotationTick,
                                             NotebookMessage::timer(Kind::RotationTick, generation)));
}

}  // namespace

std::expected<NotebookState, std::string> NotebookState::create(std::optional<std::string> initial,
                                                                std::pair<double, double> x_range) {
  // An overlong initial expression is refused outright, whereas change_draft cuts typed text and
  // reports it.
  if (initial && initial->size() > kMaxExpressionBytes) {
    return std::unexpected(fmt::format("Expression exceeds {} bytes", kMaxExpressionBytes));
  }
  NotebookState s;
  s.x_range = x_range;
  s.preview_bounds = {x_range.first, x_range.second, -1, 1};
  s.has_initial = initial.has_value();
  if (initial) s.draft = std::move(*initial);
  return s;
}

void update_notebook(NotebookState& s, NotebookMessage message, tui::UpdateContext& context) {
  if (s.frozen && message.kind != Kind::Committed && message.kind != Kind::Cleared) return;
  switch (message.kind) {
    case Kind::DraftChanged: return change_draft(s, std::move(message.text), context);
    case Kind::Add:
      if (is_command(s)) return run_command(s, context);
      if (s.grid_mode) {
        add_grid_panel(s, context);
        return;
      }
      return commit_single(s, context);
    case Kind::Submit: return submit(s, context);
    case Kind::PreviewDue:
      if (message.generation != s.generation || trimmed(s).empty() || is_command(s)) return;
      ensure_preview(s);
      return start_rotation(s, context);
    case Kind::RotationTick: return rotation_tick(s, message.generation, context);
    case Kind::Committed: return committed(s, context);
    case Kind::Cleared:
      // The flag allows one commit request per freeze; a second Cleared finds it down and does
      // nothing.
      if (!s.clearing) return;
      s.clearing = false;
      context.command(tui::RuntimeCommand::commit(NotebookMessage::of(Kind::Committed)));
      return;
    case Kind::HistoryPrevious: {
      // With three entries, repeated Up visits 2, 1, 0 and then stays at 0. Only the first Up
      // saves the draft and its error, so recalled text does not overwrite them.
      if (s.history.empty()) return;
      std::size_t index = s.history.size() - 1;
      if (s.history_cursor) {
        index = *s.history_cursor == 0 ? 0 : *s.history_cursor - 1;
      } else {
        s.saved_draft = s.draft;
        s.saved_input_error = s.input_error;
      }
      return recall(s, index, context);
    }
    case Kind::HistoryNext:
      if (!s.history_cursor) return;
      // From index 2 of three entries, 3 < 3 fails, so Down leaves the history and restores the
      // saved draft with its error.
      if (*s.history_cursor + 1 < s.history.size()) return recall(s, *s.history_cursor + 1, context);
      s.history_cursor.reset();
      s.draft = s.saved_draft;
      s.input_error = s.saved_input_error;
      return refresh_preview(s, context);
  }
}

}  // namespace vantok::playground::function_plotter
