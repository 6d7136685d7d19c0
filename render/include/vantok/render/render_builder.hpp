#pragma once
// The one configuration record of the rendering library: the renderer's
// geometry and modes, its raster output, and the settings only the event
// loop reads. A plain value; the setters store what they are given.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "vantok/render/clock.hpp"
#include "vantok/render/draw.hpp"
#include "vantok/render/geometry.hpp"
#include "vantok/render/input_event.hpp"
#include "vantok/render/quit_keys.hpp"
#include "vantok/render/raster_presenter.hpp"
#include "vantok/render/renderer.hpp"
#include "vantok/render/terminal_writer.hpp"

namespace vantok::render {

template <class App>
class EventLoop;

class RenderBuilder {
 public:
  RenderBuilder() = default;

  // Buffer size; in inline mode also the first viewport height.
  RenderBuilder& size(std::uint16_t width, std::uint16_t height) { return set(size_, Size{width, height}); }
  // Screen cell of buffer cell (0, 0).
  RenderBuilder& pos(std::uint16_t x, std::uint16_t y) { return set(pos_, Position{x, y}); }
  RenderBuilder& inline_mode(bool on) { return set(inline_, on); }
  // Erase the screen before a frame that has no previous frame.
  RenderBuilder& clear(bool on) { return set(clear_, on); }
  RenderBuilder& append_newline(bool on) { return set(append_newline_, on); }
  RenderBuilder& alt_screen(bool on) { return set(alt_screen_, on); }
  RenderBuilder& raster_request(RasterRequest request) { return set(raster_request_, std::move(request)); }
  // Frame limit per second; absent or 0: no frame timer.
  RenderBuilder& fps(std::optional<std::uint16_t> rate) { return set(fps_, rate); }
  RenderBuilder& max_events(std::size_t n) { return set(max_events_, n); }
  RenderBuilder& raw_mode(bool on) { return set(raw_mode_, on); }
  RenderBuilder& hide_cursor(bool on) { return set(hide_cursor_, on); }
  RenderBuilder& mouse_capture(bool on) { return set(mouse_capture_, on); }
  RenderBuilder& keyboard_enhancement(bool on) { return set(keyboard_enhancement_, on); }
  RenderBuilder& focus_events(bool on) { return set(focus_events_, on); }
  // Largest buffer height of an inline renderer sized to the terminal.
  RenderBuilder& inline_height(std::uint16_t lines) { return set(inline_height_, lines); }
  RenderBuilder& reserve_last_line(bool on) { return set(reserve_last_line_, on); }
  // Inline: a normal end erases the live (uncommitted) viewport and leaves
  // the cursor where it began, so the shell continues on a clean line.
  RenderBuilder& erase_inline_on_exit(bool on) { return set(erase_inline_on_exit_, on); }
  // A press of exactly this key ends the event loop; absent: no key does.
  RenderBuilder& exit_key(std::optional<KeyCombination> key) { return set(exit_key_, key); }
  // The keys the run ends on besides Ctrl+C, for the start's wait for the
  // terminal, which one of them ends at once; the exit key among them
  // unless they name one of their own.
  RenderBuilder& quit_keys(QuitKeys keys) { return set(quit_keys_, keys); }
  // The time source of the loop and its terminal; checks hand in a ManualClock.
  RenderBuilder& clock(SharedClock clock) { return set(clock_, std::move(clock)); }

  Size size() const { return size_; }
  Position pos() const { return pos_; }
  bool inline_mode() const { return inline_; }
  bool clear() const { return clear_; }
  bool append_newline() const { return append_newline_; }
  bool alt_screen() const { return alt_screen_; }
  const RasterRequest& raster_request() const { return raster_request_; }
  std::optional<std::uint16_t> fps() const { return fps_; }
  std::size_t max_events() const { return max_events_; }
  bool raw_mode() const { return raw_mode_; }
  bool hide_cursor() const { return hide_cursor_; }
  bool mouse_capture() const { return mouse_capture_; }
  bool keyboard_enhancement() const { return keyboard_enhancement_; }
  // What the start of a loop built from here asks the terminal, for a probe
  // made just before it to ask along.
  StartQueries start_queries() const {
    return {.cursor_position = inline_,
            .keyboard_flags = keyboard_enhancement_ && raw_mode_,
            .alt_screen = alt_screen_ && keyboard_enhancement_ && raw_mode_,
            .quit_keys = {.exit_key = quit_keys_.exit_key ? quit_keys_.exit_key : exit_key_,
                          .application = quit_keys_.application}};
  }
  bool focus_events() const { return focus_events_; }
  std::uint16_t inline_height() const { return inline_height_; }
  bool reserve_last_line() const { return reserve_last_line_; }
  bool erase_inline_on_exit() const { return erase_inline_on_exit_; }
  std::optional<KeyCombination> exit_key() const { return exit_key_; }
  const SharedClock& clock() const { return clock_; }

  // A stand-alone renderer drawing `drawable` into `writer`; logs the build.
  template <Draw D>
  Renderer<D> build_render(D drawable, TerminalWriter writer) const {
    log_render_build();
    return Renderer<D>(*this, std::move(drawable), std::move(writer));
  }

  // An event loop running `app` (defined with the loop, in event_loop.hpp);
  // logs the build.
  template <class App>
  EventLoop<App> build_event_loop(App app) const;

  void log_event_loop_build() const;

 private:
  template <class T, class V>
  RenderBuilder& set(T& field, V&& value) {
    field = std::forward<V>(value);
    return *this;
  }
  void log_render_build() const;

  Size size_;
  Position pos_;
  RasterRequest raster_request_ = RasterRequest::explicit_output(RasterCapabilities{});
  std::optional<std::uint16_t> fps_;
  std::size_t max_events_ = 10;
  std::uint16_t inline_height_ = 50;
  bool inline_ = false;
  bool clear_ = false;
  bool append_newline_ = false;
  bool alt_screen_ = false;
  bool raw_mode_ = false;
  bool hide_cursor_ = false;
  bool mouse_capture_ = false;
  bool keyboard_enhancement_ = false;
  bool focus_events_ = false;
  bool reserve_last_line_ = false;
  bool erase_inline_on_exit_ = false;
  std::optional<KeyCombination> exit_key_ = KeyCombination{KeyCode::Kind::Esc, {}};
  QuitKeys quit_keys_;
  SharedClock clock_ = std::make_shared<const SystemClock>();
};

}  // namespace vantok::render
