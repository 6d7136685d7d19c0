#include "vantok/overlay/overlay_session.hpp"

#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "screen/screen.hpp"
#include "session/host_sink.hpp"
#include "session/session_modes.hpp"
#include "session/session_schedule.hpp"
#include "vantok/overlay/mouse_router.hpp"
#include "vantok/overlay/output_compose.hpp"
#include "vantok/overlay/output_scanner.hpp"
#include "vantok/overlay/output_splice.hpp"
#include "vantok/overlay/pty.hpp"
#include "vantok/overlay/resize_reading.hpp"
#include "vantok/overlay/restore_guard.hpp"
#include "vantok/overlay/screen_mirror.hpp"
#include "vantok/overlay/terminal_input.hpp"
#include "vantok/overlay/terminal_state.hpp"
#include "vantok/render/cell_output.hpp"
#include "vantok/render/log.hpp"
#include "vantok/render/mode_sequence.hpp"
#include "vantok/render/output_fence.hpp"
#include "vantok/render/signal_restore.hpp"
#include "vantok/render/terminal.hpp"
#include "vantok/render/terminal_probe.hpp"
#include "vantok/render/terminal_writer.hpp"
#include "vantok/render/window_change.hpp"

namespace vantok::overlay {
namespace {

constexpr log::Target kInputTarget{"overlay::session", "vantok_overlay::session"};

constexpr std::size_t kWriterCapacity = 65536;
// The least the start waits for the terminal's cluster widths (a slow link
// gets more).
constexpr std::chrono::milliseconds kClusterWidthsTimeout{500};
// Typed bytes handed to the child in one write.
constexpr std::size_t kChildRun = 4096;

using render::Instant;

struct ManagedInput {
  ~ManagedInput() { render::end_managed_input(); }
};

// Output waits for its coalescing deadline, not for the deadline plus the
// kernel's default timer slack; the caller's slack comes back at the end.
class PreciseTimers {
 public:
  PreciseTimers() : previous_(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0)) {
    if (previous_ > 0) ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  }
  ~PreciseTimers() {
    if (previous_ > 0) ::prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(previous_), 0, 0, 0);
  }
  PreciseTimers(const PreciseTimers&) = delete;
  PreciseTimers& operator=(const PreciseTimers&) = delete;

 private:
  int previous_;
};

// The window's cell size when the window metrics give a valid one.
std::optional<render::CellPixels> measured_cell() {
  const auto metrics = render::CellPixels::os_metrics();
  if (!metrics) return std::nullopt;
  auto resolved = render::CellPixels::resolve(*metrics);
  if (!resolved) return std::nullopt;
  return *resolved;
}

std::unique_ptr<render::OutputSink> host_sink(HostSink*& host) {
  auto sink = std::make_unique<HostSink>(STDOUT_FILENO);
  host = sink.get();
  return sink;
}

bool ignorable(const IoError& e) {
  return e.kind() == IoError::Kind::Interrupted || e.kind() == IoError::Kind::WouldBlock;
}

class Session {
 public:
  Session(OverlayOptions& options, OverlayHandler& handler, std::optional<InjectedInput>& input, Pty pty,
          TerminalState state, std::string exit_bytes, const OverlayStart& start)
      : options_(options),
        clock_(*options.clock),
        app_(handler),
        input_(input),
        pty_(std::move(pty)),
        state_(state),
        guard_(STDOUT_FILENO, state, std::move(exit_bytes)),
        writer_(host_sink(host_), kWriterCapacity),
        cell_(start.cell_pixels),
        cell_kind_(start.cell_pixels_kind),
        draws_over_alternate_(start.cell_pixels_kind == CellPixelsKitty),
        cols_(start.cols),
        rows_(start.rows),
        start_cols_(start.cols),
        start_rows_(start.rows),
        start_(start.start),
        schedule_(start.start),
        terminal_kind_(render::terminal_kind_of(options.cluster_widths, [](const char* name) -> const char* {
          return std::getenv(name);
        })) {
    // Of the terminals a probe tells apart only xterm has a VT52 mode (kitty
    // and tmux do not know ?2 and print ESC Y's row and column); another may.
    scanner_.vt52_exists = edit_rules(terminal_kind_).vt52;
    update_guard();
    output_.reserve(OverlaySession::kOutputCapacity);
    child_run_.reserve(kChildRun);
  }

  // Raw mode, the mirrors and the start-up bytes.
  std::expected<void, IoError> begin() {
    if (auto raw = state_.enter_raw(); !raw) return raw;
    if (options_.mouse_capture) scrollback_ = ScreenMirror::create(rows_, cols_, options_.alt_screen);
    if (options_.restore) restore_ = ScreenMirror::new_restore(rows_, cols_, 1, 1);
    for (auto* mirror : {&scrollback_, &restore_}) {
      if (*mirror) lay_out_as_terminal(**mirror);
    }
    // The clear goes to the screen the session draws on.
    scratch_.clear();
    append_session_modes_on(own_modes(), SessionModeRows::Screen, scratch_);
    if (!options_.alt_screen) keep_user_screen(scratch_);
    scratch_ += OutputSplice::kClear;
    append_session_modes_on(own_modes(), SessionModeRows::Others, scratch_);
    scratch_ += kTitleSave;
    title_saved_ = true;
    update_guard();
    writer_.write(scratch_);
    return {};
  }

  // The user's screen, down to the last row with text before the cursor,
  // scrolled into the terminal's scrollback before the clear erases it. A
  // row of spaces and a CR leave a cursor in the first column on its row
  // (the wrap stays pending), another on the next row: the cursor's row goes
  // along only with text before the cursor, so no blank line does. The row
  // the cursor then stands on is erased: tmux's clear scrolls a row of
  // written spaces into its history. A line feed per row but one then walks
  // to the bottom and scrolls a row per row above the cursor. xterm and
  // kitty keep nothing an erase of the display takes; every terminal keeps
  // what scrolls off the top of a full-screen region.
  void keep_user_screen(std::string& out) const {
    out.append(cols_, ' ');
    render::command::carriage_return(out);
    render::command::erase_line(out);
    for (std::uint16_t row = 1; row < rows_; ++row) render::command::line_feed(out);
  }

  // The mirrors lay text out, and lay it out again on a resize, as the
  // terminal does.
  void lay_out_as_terminal(ScreenMirror& mirror) const {
    mirror.set_cluster_widths(options_.cluster_widths);
    mirror.set_terminal_kind(terminal_kind_);
    mirror.set_edit_rules(edit_rules(terminal_kind_, options_.settings_before.conformance.view()));
  }

  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  // The writer's buffered and held bytes go out before the restore; errors
  // ignored.
  ~Session() { writer_.flush(); }

  // The loop; true when the child's output ended, false for the hot key.
  std::expected<bool, IoError> loop(int window_fd);
  void finish();
  Pty& pty() { return pty_; }

 private:
  SessionModeOptions own_modes() const { return session_modes_of(options_.alt_screen, options_.mouse_capture); }
  void write_modes() {
    scratch_.clear();
    append_session_modes_on(own_modes(), SessionModeRows::Every, scratch_);
    writer_.write(scratch_);
  }
  // The overlay may write its own bytes: not in VT52 mode, which would
  // print them as text.
  bool quiet() const {
    return scanner_.between_sequences() && !scanner_.kitty_chunking && !scanner_.vt52 &&
           (!child_holds() || hold_passed());
  }
  bool child_cursor_saved() const { return scanner_.cursor_saved[scanner_.alternate ? 1 : 0]; }
  // A cursor the child saved or an update it opened: the overlay waits for
  // its end, or for the schedule's deadline.
  bool child_holds() const { return scanner_.synchronized || child_cursor_saved(); }
  // Past the deadline the overlay draws through the hold; a saved cursor
  // needs a mirror to give the child its state back without DECRC.
  bool hold_passed() const { return schedule_.hold_over() && (!child_cursor_saved() || cursor_model() != nullptr); }
  // The state a mirror writes back after the overlay's bytes, where DECSC
  // would take the slot the child's DECSC or SCOSC holds, or DECRC would
  // drop what it cannot keep (a pending wrap, in tmux and kitty; a pending
  // single shift; the left and right margins plain placement took off). Otherwise nothing: DECSC/DECRC keep the cursor where the
  // terminal has it, which the mirror may place elsewhere (IL or DL mid-row
  // in tmux, a BS after a full row, DECCOLM).
  void child_state(std::string& out) const {
    out.clear();
    const ScreenMirror* model = cursor_model();
    if (model == nullptr) return;
    const auto& s = model->model();
    if (!child_cursor_saved() && !s.child_saved_cursor() && !s.state().cursor.pending_wrap &&
        !s.single_shift_pending() && !s.left_right_margins()) {
      return;
    }
    s.dump_child_state(out);
  }
  // The scrolled-back view enters the alternate screen, which saves the
  // cursor as DECSC does: not over a cursor the child saved.
  bool view_may_change() const { return quiet() && !child_cursor_saved(); }
  bool child_owns_mouse() const { return scanner_.alternate || scanner_.mouse_mode != 0; }
  bool draws() const { return !scanner_.alternate || draws_over_alternate_; }
  OverlayFrame frame(Instant now) {
    return OverlayFrame{now, start_, restore_ ? &*restore_ : nullptr, cell_, cols_, rows_, scanner_.alternate,
                        cell_kind_};
  }
  const ScreenMirror* restore_ptr() const { return restore_ ? &*restore_ : nullptr; }
  // The double-size rows under the drawing go single width first, or xterm
  // would draw it at other columns, and past a row's half into the next
  // row; its clear repaints them whole. A tick that moves the drawing takes
  // it off its old place first, writing those rows back single width, as
  // the new place may cover them: rows it left are written back whole once
  // it has drawn (`before`: where it stood). A handler that does not say
  // where it draws keeps the rows it leaves whole itself.
  std::expected<void, IoError> tick_over_sized_rows(Instant now, std::string& bytes) {
    ScreenMirror* model = cursor_model();
    const auto before = app_.drawn_area();
    if (model != nullptr && before) model->set_sized_rows_narrow(true);
    auto ticked = app_.tick(frame(now), bytes);
    if (model != nullptr) model->set_sized_rows_narrow(false);
    if (!ticked || bytes.empty() || model == nullptr) return ticked;
    const auto area = app_.drawn_area();
    if (area) {
      std::string narrow;
      model->with_sized_rows(*area, &narrow);
      bytes.insert(0, narrow);
    }
    if (!before) return ticked;
    for (std::uint16_t y = before->y; y < before->bottom() && y < rows_; ++y) {
      if (!model->sized_row(y) || (area && y >= area->y && y < area->bottom())) continue;
      ScreenMirror::repaint_row(model, 1, static_cast<std::uint16_t>(y + 1), cols_, bytes);
    }
    return ticked;
  }
  void write_overlay_bytes(std::string_view bytes) {
    scratch_.clear();
    child_state(state_before_);
    write_overlay(bytes, scanner_.insert_mode, scratch_, state_before_);
    writer_.write(scratch_);
  }
  ScreenMirror* cursor_model() { return restore_ ? &*restore_ : (scrollback_ ? &*scrollback_ : nullptr); }
  const ScreenMirror* cursor_model() const { return restore_ ? &*restore_ : (scrollback_ ? &*scrollback_ : nullptr); }
  // The child's screen put back from `source` as a whole.
  void repaint_screen(ScreenMirror& source) {
    scratch_.assign(render::command::BEGIN_SYNCHRONIZED_UPDATE);
    source.repaint(scratch_);
    for (auto* mirror : {&scrollback_, &restore_}) {
      if (*mirror && &**mirror != &source) (*mirror)->repainted();
    }
    scratch_ += render::command::END_SYNCHRONIZED_UPDATE;
    writer_.write(scratch_);
    repaint_owed_ = false;
  }
  // On a resize kitty lays out the lines above the first prompt mark over
  // the cursor and blanks the rest, before anyone hears of the new size.
  // With the top row marked, no line under the drawing rewraps into its
  // scrollback: the repaint draws the screen and writes there the rows the
  // mirror let go. A secondary prompt is no stop for kitty's jumps between
  // the shell's prompts.
  bool marks_top_row() const {
    const ScreenMirror* model = cursor_model();
    return render::blanks_from_prompt_mark(terminal_kind_) && !options_.alt_screen && !scanner_.alternate &&
           model != nullptr && !model->prompt_redraw_off();
  }
  void mark_top_row(std::string& bytes) {
    if (bytes.empty() || !marks_top_row()) return;
    render::command::move_to(bytes, 0, 0);
    render::command::mark_redrawn_lines(bytes);
    for (auto* mirror : {&scrollback_, &restore_}) {
      if (*mirror) (*mirror)->mark_top_row();
    }
    if (!prompts_marked_) {
      prompts_marked_ = true;
      update_guard();
    }
  }
  // Only the child's hold keeps the overlay back: a repaint can wait for
  // its end or deadline, with the mirror intact.
  bool held_between_sequences() const {
    return scanner_.between_sequences() && !scanner_.kitty_chunking && child_holds();
  }
  // The repaint a new size or a resume owes, once the child's hold ended or
  // lasted its time; the overlay draws again after it.
  void repaint_if_owed() {
    ScreenMirror* source = cursor_model();
    if (!repaint_owed_ || !quiet() || source == nullptr) return;
    repaint_screen(*source);
    app_.invalidate();
    schedule_.redraw_at_once();
  }
  void update_guard(bool fresh_line = false) {
    ExitRestore next = exit_restore_from(scanner_);
    next.view_shown = view_shown_;
    next.host_alternate = options_.alt_screen;
    next.child_alternate = child_alternate_;
    next.before = options_.settings_before;
    next.fresh_line = fresh_line;
    next.columns = cols_;
    next.start_columns = start_cols_;
    next.start_rows = start_rows_;
    next.title_saved = title_saved_;
    next.prompts_marked = prompts_marked_;
    // Only where origin mode's reset must put the cursor back, so that the
    // restore is not rebuilt for every move.
    const ScreenMirror* model = cursor_model();
    if ((scanner_.settings_changed & OriginMode) && !options_.alt_screen && model != nullptr) {
      const auto cursor = model->model().primary_cursor();
      next.cursor_row = static_cast<std::uint16_t>(cursor.row + 1u);
      next.cursor_column = static_cast<std::uint16_t>(cursor.col + 1u);
    }
    guard_.update(next);
  }
  void set_view_shown(bool shown) {
    view_shown_ = shown;
    update_guard();
  }
  void restore_view() {
    if (!scrollback_) return;
    scratch_.clear();
    scrollback_->restore_host_view(scratch_, restore_ptr());
    writer_.write(scratch_);
    set_view_shown(false);
  }
  void sync_view(bool shown) {
    set_view_shown(shown);
    scratch_.clear();
    scrollback_->sync_host_view(scratch_, restore_ptr());
    writer_.write(scratch_);
  }
  void reset_mouse_owner() {
    owned_buttons_ = 0;
    router_.flush(pending_input_);
    app_.reset_pointer();
    schedule_.router_holding(std::nullopt);
  }

  std::expected<void, IoError> check_size(Instant now);
  std::expected<void, IoError> resize(std::uint16_t cols, std::uint16_t rows);
  // One batch of the child's output to the terminal, with the overlay's
  // erase before it and its drawing after it when the child is quiet.
  std::expected<void, IoError> process_output(bool periodic, bool due, bool holding);
  // What the scanner said before a batch, which the batch's composition
  // and the handler's calls compare with.
  struct BatchStart {
    bool quiet = false;
    bool insert = false;
    bool synchronized = false;
    bool alternate = false;
    bool mouse = false;
    bool vt52 = false;
  };
  // Also writes the child's state before the batch into `state_before_`.
  BatchStart start_batch();
  // The batch through the scanner into `filtered_`: the bell, the replies
  // and the child's hold passed on.
  FilterResult filter_batch(Instant now, const BatchStart& before);
  // The child switched screens or took or gave up the mouse: the overlay
  // owns no button from then on.
  bool mouse_changed_hands(const BatchStart& before) const;
  // The drawing's erase into `clear_bytes_`, due before output that may
  // land under it; the area it covered (double-size rows whole), to look
  // for the output's damage in, when a mirror has the damage.
  std::optional<render::Rect> clear_drawing_before_output(Instant now, bool holding, const BatchStart& before);
  void invalidate_what_output_dropped(const BatchStart& before);
  // The batch to the mirrors and the handler.
  void feed_output(Instant now);
  // Output that changed no cell under the drawing (a key's echo below it)
  // passes by it: no erase before, no repaint after.
  void keep_drawing_output_missed(const std::optional<render::Rect>& drawn, bool quiet_after,
                                  const FilterResult& result);
  // The child's state after the batch, for the restore and the overlay's
  // bytes; damage on a screen the child left is no longer owed.
  void settle_after_batch();
  // Whether the handler draws after the batch: the child quiet and its live
  // screen shown, on a period, a due frame without output, or after output
  // that left the buffer room, on the primary screen or a damaged alternate.
  bool draws_after_batch(bool periodic, bool due, bool quiet_after, bool scrolled_now) const;
  // The handler's drawing into `tick_bytes_`, with what it asks besides.
  std::expected<void, IoError> draw_after_batch(Instant now);
  // How the overlay's bytes go around the child's: wrapped when the child
  // was quiet on both sides, inside an update the child opened when it
  // ended it, apart otherwise.
  ComposeMode compose_mode_of(const BatchStart& before, bool quiet_after, const FilterResult& result) const;
  // `bracket`: the batch goes inside an update already opened, without
  // the erase.
  void write_batch(bool bracket, ComposeMode mode, const BatchStart& before);
  bool output_full() const { return output_.size() >= OverlaySession::kOutputCapacity; }

  // A pass of the loop gives nothing to go on, or the loop's result.
  using PassResult = std::expected<std::optional<bool>, IoError>;
  // What is due, the view, the output's turn and the flush; then the sleep
  // and what woke it.
  PassResult run_pass(int window_fd, bool& window_changed);
  // What came due since the last pass: a resume after a stop, the router's
  // held bytes, the end of the child's hold, a new window size.
  std::expected<void, IoError> take_due(Instant now, bool window_changed);
  // Typed input brings the view back to the live screen, and the terminal
  // shows the view the scrollback mirror has. True while it is scrolled
  // back.
  bool update_view(Instant now);
  // The view scrolled back leaves the live screen: the drawing goes from it
  // first, and the pointer and the buttons the overlay owned start afresh.
  void clear_drawing_before_scrolled_view(Instant now);
  // The output processed when the schedule says so; the handler's next
  // deadline, when it may draw.
  std::expected<std::optional<Instant>, IoError> take_turn(Instant now, bool holding);
  // Injected input, taken only into an empty queue; true when some came.
  bool take_injected_input();
  // Asleep until input, output, a signal or the schedule's deadline.
  std::expected<PtyReady, IoError> wait_for_work(std::optional<Instant> handler_deadline);
  // What the wait found ready, served in turn.
  PassResult serve(const PtyReady& ready, Instant now);
  // True when the child's output ended.
  std::expected<bool, IoError> read_child_output(Instant now);
  void append_input(std::string_view bytes) { pending_input_.insert(pending_input_.end(), bytes.begin(), bytes.end()); }
  std::expected<void, IoError> write_child();
  // True when the hot key or the terminal's end stops the session.
  std::expected<bool, IoError> read_terminal(Instant now);
  // Keys typed while the terminal was probed, before anything read later;
  // true when they hold the hot key.
  bool take_keys_typed_during_probe(Instant now);
  // Typed bytes to the child, through the mouse router when it is on.
  void pass_typed(std::string_view typed, Instant now);
  // Back from a stop: raw mode, the modes (when the stop left them) and the
  // screen again; an error when raw mode cannot be entered.
  std::expected<void, IoError> resumed(render::SignalRestore::Resume how);
  // Whether the cursor the restore leaves stands off column 0, after the
  // child's last `bytes`.
  bool ends_off_line_start(std::string_view bytes);
  // Ending what the child left open may complete a query it held, which
  // the terminal then answers (kitty does, to a graphics query): still in
  // raw mode, input is read and dropped up to the answer to a device
  // attributes request sent behind the end, or the shell would take the
  // answer for typed text. A terminal that never answers holds the end up
  // for the fence's time-out at most; one a probe found silent is not asked.
  void read_answers_to_the_end() const;

  OverlayOptions& options_;
  const render::Clock& clock_;
  OverlayHandler& app_;
  std::optional<InjectedInput>& input_;
  Pty pty_;
  TerminalState state_;
  RestoreGuard guard_;
  // Owned by the writer; declared first so that the writer can set it.
  HostSink* host_ = nullptr;
  render::TerminalWriter writer_;
  std::optional<ScreenMirror> scrollback_;
  std::optional<ScreenMirror> restore_;
  OutputScanner scanner_;
  MouseRouter router_;
  std::uint16_t owned_buttons_ = 0;
  ChildInputQueue pending_input_;
  std::string output_;
  std::string filtered_;
  std::vector<SyncPatch> patches_;
  std::string clear_bytes_;
  std::string tick_bytes_;
  std::string signal_exit_;
  std::string scratch_;
  std::string composed_;
  std::string child_run_;
  render::CellPixels cell_;
  std::uint8_t cell_kind_;
  // Draws over the child's alternate screen too (cell pixels given as Kitty's).
  bool draws_over_alternate_;
  std::uint16_t cols_;
  std::uint16_t rows_;
  // The size at the start, which a size the child set goes back to.
  std::uint16_t start_cols_;
  std::uint16_t start_rows_;
  bool title_saved_ = false;
  Instant start_;
  SessionSchedule schedule_;
  TerminalKind terminal_kind_;
  // Readable on a window change and on a resume after a stop.
  std::array<int, 2> wake_fds_{-1, -1};
  bool view_shown_ = false;
  bool child_alternate_ = false;
  bool damage_pending_ = false;
  // A new size or a resume came while the child held the overlay back.
  bool repaint_owed_ = false;
  // The overlay left prompt marks on the screen: the end stops kitty's
  // search for them.
  bool prompts_marked_ = false;
  // The child's state written back around the overlay's bytes, before and
  // after a batch of its output.
  std::string state_before_;
  std::string state_after_;
  // Typed bytes dropped since the held input reached its bound.
  std::size_t dropped_input_ = 0;
  FilterResult last_filter_;
};

std::expected<void, IoError> Session::check_size(Instant) {
  auto window = render::Terminal::standard().window();
  if (!window) return std::unexpected(window.error());
  if (window->ws_col == cols_ && window->ws_row == rows_) return {};
  return resize(window->ws_col, window->ws_row);
}

std::expected<void, IoError> Session::resize(std::uint16_t cols, std::uint16_t rows) {
  // kitty blanks from a prompt mark only on the primary screen it shows.
  const bool blanks = !options_.alt_screen && !view_shown_;
  bool resized = false;
  if (scrollback_) {
    restore_view();
    resized = scrollback_->resize(rows, cols);
  } else {
    set_view_shown(false);
  }
  if (!resized) {
    scrollback_.reset();
    if (options_.mouse_capture) scrollback_ = ScreenMirror::create(rows, cols, options_.alt_screen);
    if (scrollback_) lay_out_as_terminal(*scrollback_);
    if (scrollback_ && scanner_.alternate) scrollback_->feed(render::mode_sequence::ENTER_ALT_SCREEN);
  }
  if (auto r = pty_.resize(winsize{rows, cols, 0, 0}); !r) return r;
  if (auto cell = measured_cell()) cell_ = *cell;
  if (restore_ && !restore_->resize(rows, cols)) restore_.reset();
  if (!blanks) {
    for (auto* mirror : {&scrollback_, &restore_}) {
      if (*mirror) (*mirror)->repainted();
    }
  }
  // A pseudo terminal repaints nothing after a resize: put the child's screen
  // back from a mirror rather than clearing what the user sees.
  ScreenMirror* source = restore_ ? &*restore_ : (scrollback_ ? &*scrollback_ : nullptr);
  if (quiet() && source != nullptr) {
    repaint_screen(*source);
  } else if (held_between_sequences() && source != nullptr) {
    repaint_owed_ = true;
  } else {
    scanner_.clear_pending[0] = true;
    scanner_.clear_pending[1] = scanner_.alternate;
  }
  app_.on_resize();
  app_.invalidate();
  cols_ = cols;
  rows_ = rows;
  return {};
}

std::expected<void, IoError> Session::process_output(bool periodic, bool due, bool holding) {
  const auto now = clock_.now();
  const BatchStart before = start_batch();
  const FilterResult result = filter_batch(now, before);
  const bool quiet_after = quiet();
  // Under a view scrolled back, the batch goes to the live screen and the
  // view comes back, all in one update the terminal shows at once.
  const bool bracket = holding && before.quiet && quiet_after && !scanner_.screen_switched && !result.unpatched &&
                       !output_.empty();
  if (bracket) render::command::begin_synchronized_update(writer_);
  if (!output_.empty() && scrollback_) restore_view();
  const std::optional<render::Rect> drawn = clear_drawing_before_output(now, holding, before);
  invalidate_what_output_dropped(before);
  feed_output(now);
  keep_drawing_output_missed(drawn, quiet_after, result);
  settle_after_batch();
  const bool scrolled_now = scrollback_ && scrollback_->is_scrolled_back();
  tick_bytes_.clear();
  if (draws_after_batch(periodic, due, quiet_after, scrolled_now)) {
    if (auto r = draw_after_batch(now); !r) return r;
  }
  write_batch(bracket, compose_mode_of(before, quiet_after, result), before);
  if (scrollback_ && quiet_after && !child_cursor_saved()) sync_view(scrolled_now);
  if (bracket) render::command::end_synchronized_update(writer_);
  schedule_.batch_done(now, !output_.empty());
  output_.clear();
  return {};
}

Session::BatchStart Session::start_batch() {
  child_state(state_before_);
  return BatchStart{quiet(), scanner_.insert_mode, scanner_.synchronized, scanner_.alternate,
                    scanner_.mouse_mode != 0, scanner_.vt52};
}

FilterResult Session::filter_batch(Instant now, const BatchStart& before) {
  filtered_.clear();
  const FilterResult result =
      filter_output(scanner_, output_, options_.mouse_capture, draws_over_alternate_, filtered_, patches_,
                    options_.alt_screen, options_.session_modes_answered);
  if (result.bell) app_.on_bell();
  if (!result.replies.empty()) append_input(result.replies);
  schedule_.child_holding(child_holds(), now);
  if (mouse_changed_hands(before)) reset_mouse_owner();
  return result;
}

bool Session::mouse_changed_hands(const BatchStart& before) const {
  if (draws_over_alternate_) return false;
  return scanner_.screen_switched ||
         (!scanner_.alternate && (before.mouse || before.alternate) != (scanner_.mouse_mode != 0));
}

std::optional<render::Rect> Session::clear_drawing_before_output(Instant now, bool holding, const BatchStart& before) {
  clear_bytes_.clear();
  if (holding || !before.quiet || output_.empty() || (!scanner_.screen_switched && before.alternate)) {
    return std::nullopt;
  }
  const std::optional<render::Rect> drawn = app_.drawn_area();
  app_.clear(frame(now), clear_bytes_);
  ScreenMirror* model = cursor_model();
  if (!drawn || model == nullptr) return std::nullopt;
  const render::Rect area = model->with_sized_rows(*drawn);
  model->reset_damage();
  return area;
}

void Session::invalidate_what_output_dropped(const BatchStart& before) {
  // A reset (or a graphics deletion), a screen switch and an erase of the
  // display or the scrollback may each drop what the overlay left with the
  // terminal: images it keeps there to place again.
  // So may VT52 mode, where the mirrors lose the cursor (ESC Y): drawn
  // whole once it ends.
  if (scanner_.reset_seen || scanner_.screen_switched || scanner_.pictures_dropped || before.vt52) app_.invalidate();
  if (before.alternate && (scanner_.reset_seen || scanner_.content_moved)) {
    if (!scanner_.reset_seen) app_.on_damage();
    damage_pending_ = true;
  }
}

void Session::feed_output(Instant now) {
  if (output_.empty()) return;
  if (scrollback_) {
    scrollback_->feed(output_);
    if (scanner_.alternate || scanner_.mouse_mode != 0 || scanner_.screen_switched) scrollback_->scroll_to_live();
  }
  if (restore_) restore_->feed(output_);
  app_.on_output(output_, frame(now));
}

void Session::keep_drawing_output_missed(const std::optional<render::Rect>& drawn, bool quiet_after,
                                         const FilterResult& result) {
  if (!drawn || !quiet_after || scanner_.screen_switched || scanner_.reset_seen || result.unpatched) return;
  if (cursor_model()->damaged(*drawn)) return;
  clear_bytes_.clear();
  app_.clear_dropped();
}

void Session::settle_after_batch() {
  child_state(state_after_);
  child_alternate_ = scanner_.alternate;
  update_guard();
  damage_pending_ = damage_pending_ && scanner_.alternate && !scanner_.screen_switched;
}

bool Session::draws_after_batch(bool periodic, bool due, bool quiet_after, bool scrolled_now) const {
  return quiet_after && !scrolled_now && draws() && !scanner_.screen_switched &&
         (periodic || (due && output_.empty()) || ((!scanner_.alternate || damage_pending_) && !output_full()));
}

std::expected<void, IoError> Session::draw_after_batch(Instant now) {
  if (auto r = tick_over_sized_rows(now, tick_bytes_); !r) return r;
  // Pictures the tick sent are deleted on a signal's way out too.
  signal_exit_.clear();
  if (app_.take_exit_change(signal_exit_)) guard_.signal_exit(signal_exit_);
  mark_top_row(tick_bytes_);
  if (auto typed = app_.take_input(); typed && pending_input_.empty() && router_.pending().empty()) {
    append_input(*typed);
  }
  damage_pending_ = false;
  return {};
}

ComposeMode Session::compose_mode_of(const BatchStart& before, bool quiet_after, const FilterResult& result) const {
  if (scanner_.screen_switched || result.unpatched || !quiet_after) return ComposeMode::Separate;
  if (before.quiet) return ComposeMode::Wrapped;
  if (before.synchronized && !tick_bytes_.empty()) return ComposeMode::InsideChild;
  return ComposeMode::Separate;
}

void Session::write_batch(bool bracket, ComposeMode mode, const BatchStart& before) {
  composed_.clear();
  if (bracket) {
    write_patched(filtered_, patches_, composed_);
    write_overlay(tick_bytes_, scanner_.insert_mode, composed_, state_after_);
  } else {
    compose_output(clear_bytes_, filtered_, patches_, tick_bytes_, mode, {before.insert, scanner_.insert_mode},
                   composed_, {state_before_, state_after_});
  }
  writer_.write(composed_);
}

std::expected<void, IoError> Session::write_child() {
  // The queue's first bytes, copied into a buffer kept across writes.
  std::string& run = child_run_;
  const auto count = std::min(pending_input_.size(), kChildRun);
  run.resize(count);
  std::copy_n(pending_input_.begin(), count, run.begin());
  auto n = pty_.write(run);
  if (!n) return ignorable(n.error()) ? std::expected<void, IoError>{} : std::unexpected(n.error());
  if (*n == 0) return {};
  pending_input_.erase(pending_input_.begin(), pending_input_.begin() + static_cast<std::ptrdiff_t>(*n));
  app_.on_input(std::string_view(run).substr(0, *n), clock_.now());
  return {};
}

std::expected<bool, IoError> Session::read_terminal(Instant now) {
  std::array<char, TERMINAL_READ_MAX> buffer;
  auto input = read_terminal_input(buffer, options_.hot_key_enabled, options_.hot_key);
  if (!input) return ignorable(input.error()) ? std::expected<bool, IoError>{false} : std::unexpected(input.error());
  if (std::holds_alternative<HotKeyPressed>(*input) || std::holds_alternative<TerminalGone>(*input)) return true;
  const auto* bytes = std::get_if<TerminalBytes>(&*input);
  if (bytes == nullptr) return false;
  // Every read is looked through for the hot key, however far behind the
  // child is. What the child has not taken is held up to a bound; past it,
  // typed bytes are dropped, as a full input queue drops them, until the
  // child has taken everything held: the child gets the start of an
  // oversized paste whole, never one with holes.
  if (dropped_input_ > 0 && pending_input_.empty()) {
    log::warn(kInputTarget, "{} typed bytes were dropped while the child was behind", dropped_input_);
    dropped_input_ = 0;
  }
  if (dropped_input_ > 0 || pending_input_.size() + bytes->count > OverlaySession::kInputCapacity) {
    if (dropped_input_ == 0) {
      log::warn(kInputTarget, "{} bytes wait for the child: typed bytes are dropped until it takes them",
                pending_input_.size());
    }
    dropped_input_ += bytes->count;
    return false;
  }
  pass_typed(std::string_view(buffer.data(), bytes->count), now);
  return false;
}

bool Session::take_keys_typed_during_probe(Instant now) {
  const std::string typed = render::take_keys_read_by_probe(STDIN_FILENO);
  if (typed.empty()) return false;
  if (options_.hot_key_enabled && holds_hot_key(typed, options_.hot_key)) return true;
  pass_typed(typed, now);
  return false;
}

void Session::pass_typed(std::string_view typed, Instant now) {
  if (!options_.mouse_capture || (!draws_over_alternate_ && child_owns_mouse())) {
    append_input(typed);
    return;
  }
  MouseRouteContext context{{scanner_.idle_at_prompt(), scanner_.mouse_mode, scanner_.mouse_encoding,
                             scanner_.alternate, scanner_.application_cursor_keys},
                            draws_over_alternate_,
                            scrollback_ ? &*scrollback_ : nullptr,
                            app_,
                            owned_buttons_,
                            now};
  router_.route(typed, pending_input_, context);
  schedule_.router_holding(router_.pending().empty() ? std::nullopt : std::optional(now));
}

std::expected<void, IoError> Session::resumed(render::SignalRestore::Resume how) {
  // Back from a stop: the signal restore put the terminal back for the shell.
  if (auto raw = state_.enter_raw(); !raw) return raw;
  ScreenMirror* source = restore_ ? &*restore_ : nullptr;
  // Output the terminal had not taken yet was cut by the restore and would
  // now land outside the modes; the repaint below shows its effect instead.
  if (source != nullptr && quiet()) host_->drop_held();
  // A continue that followed no stop of ours finds the modes still entered:
  // they are not entered twice.
  if (how == render::SignalRestore::Resume::ModesLeft) write_modes();
  if (scrollback_) set_view_shown(false);
  if (source != nullptr && quiet()) {
    repaint_screen(*source);
  } else {
    repaint_owed_ = source != nullptr && held_between_sequences();
  }
  app_.invalidate();
  return {};
}

std::expected<bool, IoError> Session::loop(int window_fd) {
  const Instant began = clock_.now();
  if (take_keys_typed_during_probe(began)) return false;
  wake_fds_ = {window_fd, render::SignalRestore::resume_fd()};
  // The size is looked at first, then on every window change.
  bool window_changed = true;
  schedule_.redraw_at_once();
  for (;;) {
    auto ended = run_pass(window_fd, window_changed);
    if (!ended) return std::unexpected(ended.error());
    if (*ended) return **ended;
  }
}

Session::PassResult Session::run_pass(int window_fd, bool& window_changed) {
  const auto now = clock_.now();
  if (auto r = take_due(now, std::exchange(window_changed, false)); !r) return std::unexpected(r.error());
  const bool holding = update_view(now);
  const auto handler_deadline = take_turn(now, holding);
  if (!handler_deadline) return std::unexpected(handler_deadline.error());
  writer_.flush();
  if (auto e = writer_.take_error()) return std::unexpected(*e);
  // Input that brings a scrolled-back view back to the live screen does so
  // on the next pass, without a sleep first.
  if (take_injected_input() && holding) return std::nullopt;
  auto ready = wait_for_work(*handler_deadline);
  if (!ready) return std::unexpected(ready.error());
  const Instant woke = clock_.now();
  if (ready->woken) window_changed = render::take_window_change(window_fd);
  return serve(*ready, woke);
}

std::expected<void, IoError> Session::take_due(Instant now, bool window_changed) {
  if (const auto how = render::SignalRestore::take_resumed(); how != render::SignalRestore::Resume::None) {
    if (auto back = resumed(how); !back) return back;
    schedule_.redraw_at_once();
  }
  if (schedule_.take_router_due(now)) router_.flush(pending_input_);
  if (schedule_.take_hold_over(now)) repaint_if_owed();
  if (!window_changed) return {};
  const auto cols = cols_, rows = rows_;
  if (auto r = check_size(now); !r) return r;
  // A new size draws at once, like the start.
  if (cols != cols_ || rows != rows_) schedule_.redraw_at_once();
  return {};
}

bool Session::update_view(Instant now) {
  if (!scrollback_) return false;
  if (!pending_input_.empty()) scrollback_->scroll_to_live();
  const bool scrolled = scrollback_->is_scrolled_back();
  if (view_may_change() && scrollback_->view_changed()) {
    render::command::begin_synchronized_update(writer_);
    if (scrolled && scrollback_->shown_offset() == 0) clear_drawing_before_scrolled_view(now);
    sync_view(scrolled);
    render::command::end_synchronized_update(writer_);
  }
  return scrolled;
}

void Session::clear_drawing_before_scrolled_view(Instant now) {
  clear_bytes_.clear();
  app_.clear(frame(now), clear_bytes_);
  write_overlay_bytes(clear_bytes_);
  app_.reset_pointer();
  owned_buttons_ = 0;
  app_.invalidate();
}

std::expected<std::optional<Instant>, IoError> Session::take_turn(Instant now, bool holding) {
  std::optional<Instant> handler_deadline;
  if (!holding && output_.empty() && quiet() && draws()) handler_deadline = app_.next_deadline(now);
  const auto turn = schedule_.process_now(now, output_full(), handler_deadline);
  if (!turn) return handler_deadline;
  if (auto r = process_output(turn->periodic, turn->due, holding); !r) return std::unexpected(r.error());
  repaint_if_owed();
  if ((scrollback_ && scrollback_->is_scrolled_back()) || !quiet() || !draws()) return std::optional<Instant>{};
  return app_.next_deadline(clock_.now());
}

bool Session::take_injected_input() {
  if (!input_ || !pending_input_.empty()) return false;
  if (auto injected = input_->try_recv()) append_input(*injected);
  return !pending_input_.empty();
}

std::expected<PtyReady, IoError> Session::wait_for_work(std::optional<Instant> handler_deadline) {
  const std::optional<Instant> deadline = schedule_.sleep_until(handler_deadline);
  const auto timeout = deadline ? std::max<std::chrono::nanoseconds>(*deadline - clock_.now(),
                                                                     std::chrono::nanoseconds::zero())
                                : Pty::kForever;
  const std::size_t wakes = wake_fds_[1] >= 0 ? 2 : 1;
  // The terminal is always read: the hot key must work whatever the child's pace.
  return pty_.wait(true, !pending_input_.empty(), timeout, !output_full(), host_->holding() ? host_->fd() : -1,
                   std::span<const int>(wake_fds_.data(), wakes));
}

Session::PassResult Session::serve(const PtyReady& ready, Instant now) {
  if (ready.host_ready) {
    if (auto r = host_->write_held(); !r) return std::unexpected(r.error());
  }
  if (ready.output_ready && !output_full()) {
    auto ended = read_child_output(now);
    if (!ended) return std::unexpected(ended.error());
    if (*ended) return std::optional(true);
  }
  if (ready.write_ready && !pending_input_.empty()) {
    if (auto r = write_child(); !r) return std::unexpected(r.error());
  }
  if (ready.console_ready) {
    auto stop = read_terminal(now);
    if (!stop) return std::unexpected(stop.error());
    if (*stop) return std::optional(false);
  }
  return std::nullopt;
}

std::expected<bool, IoError> Session::read_child_output(Instant now) {
  const std::size_t have = output_.size();
  output_.resize(std::min(OverlaySession::kOutputCapacity, have + Pty::READ_CHUNK));
  auto n = pty_.read(std::span(output_).subspan(have));
  output_.resize(have + (n ? *n : 0));
  if (!n && !ignorable(n.error())) return std::unexpected(n.error());
  if (n && *n == 0) return true;
  if (n) schedule_.output_arrived(now);
  return false;
}

void Session::finish() {
  std::string exit_bytes;
  app_.exit_sequence(exit_bytes);
  guard_.end_with(std::move(exit_bytes));
  restore_view();
  clear_bytes_.clear();
  child_state(state_before_);
  const bool was_quiet = quiet();
  const bool insert_before = scanner_.insert_mode;
  if (was_quiet) app_.clear(frame(clock_.now()), clear_bytes_);
  filtered_.clear();
  const FilterResult result = filter_output(scanner_, output_, false, draws_over_alternate_, filtered_, patches_);
  child_alternate_ = scanner_.alternate;
  update_guard();
  const bool wrapped = !clear_bytes_.empty() && quiet() && !scanner_.screen_switched && !result.unpatched;
  composed_.clear();
  compose_output(clear_bytes_, filtered_, patches_, {}, wrapped ? ComposeMode::Wrapped : ComposeMode::Separate,
                 {insert_before, scanner_.insert_mode}, composed_, {state_before_, {}});
  const bool cancelled = !scanner_.between_sequences();
  if (cancelled) composed_ += render::command::END_ANY_STRING;
  writer_.write(composed_);
  // The outer shell's prompt must not land on the child's last line.
  update_guard(ends_off_line_start(cancelled ? output_ + std::string(render::command::END_ANY_STRING) : output_));
  writer_.flush();
  const bool written = host_->drain().has_value();
  if (cancelled && written) read_answers_to_the_end();
  output_.clear();
}

void Session::read_answers_to_the_end() const {
  render::Terminal terminal(state_.input_fd(), STDOUT_FILENO);
  terminal.set_patience({render::OutputFence::TIMEOUT, std::chrono::nanoseconds::zero()});
  terminal.end_by(terminal.clock()->now() + render::OutputFence::TIMEOUT);
  if (terminal.ask("", render::OutputFence::TIMEOUT)) terminal.read_owed_replies();
}

bool Session::ends_off_line_start(std::string_view bytes) {
  // The user's own screen comes back with its cursor untouched.
  if (options_.alt_screen) return false;
  ScreenMirror* model = cursor_model();
  if (model == nullptr) return false;
  model->feed(bytes);
  if (model->model().alternate_active()) model->feed(render::mode_sequence::LEAVE_ALT_SCREEN);  // as the restore does
  return model->model().cursor_col() != 0;
}

// The program to run and its arguments: the command given, else the shell.
struct ChildCommand {
  std::string program;
  std::vector<std::string> arguments;
};

std::expected<ChildCommand, IoError> child_command(const OverlayOptions& options) {
  ChildCommand command;
  if (!options.command.empty()) {
    command.program = options.command.front();
    command.arguments.assign(options.command.begin() + 1, options.command.end());
  } else {
    command.program = default_shell();
  }
  if (command.program.empty()) return std::unexpected(IoError(IoError::Kind::InvalidInput, "empty program path"));
  return command;
}

// The cell size the handler draws with and the kind of it: as set, or
// measured from the window.
std::pair<render::CellPixels, std::uint8_t> cell_of(const CellPixelsSetting& setting) {
  switch (setting.kind) {
    case CellPixelsSetting::Kind::Sixel:
      return {setting.cell_pixels, CellPixelsSixel};
    case CellPixelsSetting::Kind::Kitty:
      return {setting.cell_pixels, CellPixelsKitty};
    case CellPixelsSetting::Kind::Auto:
      break;
  }
  return {measured_cell().value_or(render::CellPixels{}), CellPixelsMeasured};
}

// The descriptor a window change makes readable, and the window's size.
struct WatchedWindow {
  int change_fd;
  std::uint16_t cols;
  std::uint16_t rows;
};

std::expected<WatchedWindow, IoError> watch_window() {
  // Window changes are noticed from before the size is first read.
  auto window_fd = render::window_change_fd();
  if (!window_fd) return std::unexpected(window_fd.error());
  render::take_window_change(*window_fd);
  auto window = render::Terminal::standard().window();
  if (!window) return std::unexpected(window.error());
  return WatchedWindow{*window_fd, window->ws_col, window->ws_row};
}

// The handler told of the start; the bytes it has written on every way out
// of the session.
std::expected<std::string, IoError> start_handler(OverlayHandler& handler, const OverlayStart& start) {
  if (auto r = handler.on_start(start); !r) return std::unexpected(r.error());
  std::string exit_bytes;
  handler.exit_sequence(exit_bytes);
  return exit_bytes;
}

// The cluster widths and the modes the terminal had before, as far as the
// options ask for them. The modes are asked in the widths probe's exchange,
// or were answered to a probe just before.
void learn_from_terminal(OverlayOptions& options) {
  if (options.learn_cluster_widths || options.learn_settings) {
    const std::span<const render::ModeQuery> modes =
        options.learn_settings ? std::span<const render::ModeQuery>(kAskedModes) : std::span<const render::ModeQuery>();
    auto widths = render::ClusterWidths::probe(kClusterWidthsTimeout, modes);
    if (widths && options.learn_cluster_widths) options.cluster_widths = *widths;
  }
  if (!options.learn_settings) return;
  if (auto states = render::ModeStates::take()) {
    options.settings_before = settings_before(*states);
    options.session_modes_answered = session_modes_answered(*states);
  }
}

// The session from its start to its end; the child's pty when a given
// command ended by itself, to wait for its exit code. The session restores
// the terminal as it goes out of scope.
std::expected<std::optional<Pty>, IoError> run_session(OverlayOptions& options, OverlayHandler& handler,
                                                       std::optional<InjectedInput>& input, Pty pty,
                                                       TerminalState state, std::string exit_bytes,
                                                       const OverlayStart& start, int window_fd) {
  Session session(options, handler, input, std::move(pty), state, std::move(exit_bytes), start);
  if (auto r = session.begin(); !r) return std::unexpected(r.error());
  auto ended = session.loop(window_fd);
  if (!ended) return std::unexpected(ended.error());
  session.finish();
  if (!*ended || options.command.empty()) return std::optional<Pty>{};
  return std::optional<Pty>(std::move(session.pty()));
}

}  // namespace

std::expected<std::uint32_t, IoError> OverlaySession::run(OverlayOptions options, OverlayHandler& handler,
                                                          std::optional<InjectedInput> input) {
  auto command = child_command(options);
  if (!command) return std::unexpected(command.error());
  if (!options.clock) return std::unexpected(IoError(IoError::Kind::InvalidInput, "no clock"));
  const auto [cell, kind] = cell_of(options.cell_pixels);
  const auto window = watch_window();
  if (!window) return std::unexpected(window.error());
  const OverlayStart start{options.clock->now(), cell, window->cols, window->rows, kind};
  auto exit_bytes = start_handler(handler, start);
  if (!exit_bytes) return std::unexpected(exit_bytes.error());
  auto state = TerminalState::save();
  if (!state) return std::unexpected(state.error());
  // Nothing has changed the terminal yet: a program that cannot start is
  // reported without a byte written to it.
  auto pty = Pty::spawn(command->program, command->arguments, state->attributes(),
                        winsize{window->rows, window->cols, 0, 0});
  if (!pty) return std::unexpected(pty.error());
  // The widths probe draws its samples on the terminal: only once the child
  // runs.
  learn_from_terminal(options);
  if (auto managed = render::begin_managed_input(); !managed) return std::unexpected(managed.error());
  ManagedInput managed;
  // After the spawn: a child inherits its parent's slack and keeps it.
  PreciseTimers precise;
  auto child = run_session(options, handler, input, std::move(*pty), *state, std::move(*exit_bytes), start,
                           window->change_fd);
  if (!child) return std::unexpected(child.error());
  // The terminal is restored before waiting for the child.
  input.reset();
  if (!*child) return 0;
  return (*child)->exit_code();
}

}  // namespace vantok::overlay
