/*
 * Takes raster presenters from a request to a committed frame with no terminal attached. A request
 * fixes the backend and mode, or leaves them open until `resolve` gets an answer from a probe,
 * which here is a lambda that returns a prepared result. `prepare` then either refuses the buffer
 * with an Unsupported error or returns a plan, and that plan passes through `begin_write` and
 * `commit`, between which the presenter counts its output as unfinished. The refusals are compared
 * by their full message, so rewording one in the presenter means changing it here too.
 */
#include "vantok/render/raster_presenter.hpp"

#include <gtest/gtest.h>

#include "raster_fixtures.hpp"

namespace vantok::render {
namespace {

using testing::count;
using testing::fragment_of;
using testing::text;

using testing::kRed;
// The 8x16 size matches the raster in `raster_buffer`, so that raster fills exactly one cell.
// Probe answers below use 9x18 instead, to tell a probed size from this one.
constexpr CellPixels kCell{8, 16};

// One red cell at (1, 1) in an otherwise empty 6x3 buffer: enough to make a presenter apply its
// raster rules, with empty cells around it for comparison.
Buffer raster_buffer() {
  Buffer buffer(6, 3);
  EXPECT_TRUE(buffer.set_raster(1, 1, testing::solid_cell(kRed, 8, 16)));
  return buffer;
}

// The returned probe also checks what it is called with: no cell size known beforehand and a
// time-out of 500 ms. It keeps `asked` as a plain pointer, so the variable behind it must outlive
// the probe.
RasterProbe probe_answering(std::expected<RasterSupport, IoError> answer, RasterBackend* asked = nullptr) {
  return [answer, asked](RasterBackend backend, std::optional<CellPixels> cell, std::chrono::nanoseconds timeout) {
    EXPECT_FALSE(cell.has_value());
    EXPECT_EQ(timeout, std::chrono::milliseconds(500));
    if (asked) *asked = backend;
    return answer;
  };
}

// The two flags that a case passes on to `prepare`, in this order: {true, false} is inline mode
// without an appended newline, {false, true} the reverse.
struct Settings {
  bool inline_mode = false;
  bool append_newline = false;
};

// Pairs each kind of request with the screen and output settings it may or may not be used under.
// A refusal depends on the buffer holding raster content, so every refused case is prepared a
// second time with an empty buffer, which must succeed.
TEST(RasterPresenter, OutputPolicyMessages) {
  constexpr std::string_view kFullscreenInline =
      "fullscreen snapshots do not support inline output; use an inline raster session";
  constexpr std::string_view kAltScreen =
      "native fullscreen graphics require an alternate screen without appended newlines";
  constexpr std::string_view kInline = "inline graphics require inline mode without appended newlines";
  constexpr std::string_view kAuto = "custom writers require a verified raster_session or explicit raster_output";
  struct Case {
    RasterRequest request;
    bool alt_screen;
    Settings settings;
    std::string_view message;  // empty: allowed
  } cases[] = {
      {RasterRequest::automatic(RasterBackend::Auto), true, {}, kAuto},
      {RasterRequest::fullscreen_session(RasterSupport::kitty(kCell)), true, {true, false}, kFullscreenInline},
      {RasterRequest::fullscreen_session(RasterSupport::sixel(kCell)), false, {}, kAltScreen},
      {RasterRequest::fullscreen_session(RasterSupport::kitty(kCell)), true, {false, true}, kAltScreen},
      {RasterRequest::fullscreen_session(RasterSupport::kitty(kCell)), true, {}, ""},
      {RasterRequest::inline_session(RasterSupport::kitty(kCell)), false, {}, kInline},
      {RasterRequest::inline_session(RasterSupport::sixel(kCell)), false, {true, true}, kInline},
      {RasterRequest::inline_session(RasterSupport::kitty(kCell)), false, {true, false}, ""},
      {RasterRequest::inline_session(RasterSupport::sixel(kCell)), false, {true, false}, ""},
      // Explicit capabilities skip the mode checks (the Sixel checks still run).
      {RasterRequest::explicit_output({kCell, true, true, true, true}), false, {true, false}, ""},
  };
  // Every case starts from a new presenter, so no state carries over from one row to the next.
  for (const Case& c : cases) {
    RasterPresenter presenter = RasterPresenter::from_request(c.request, c.alt_screen);
    Buffer buffer = raster_buffer();
    auto plan = presenter.prepare(buffer, 0, 0, c.settings.inline_mode, 3, c.settings.append_newline, false);
    if (c.message.empty()) {
      // The streamed `plan.error()` is evaluated only when the expectation fails, so it is not
      // read from a plan that holds a value.
      EXPECT_TRUE(plan) << plan.error().message();
      continue;
    }
    ASSERT_FALSE(plan) << c.message;
    EXPECT_EQ(plan.error().kind(), IoError::Kind::Unsupported);
    EXPECT_EQ(plan.error().message(), c.message);
    // Without raster content the same presenter draws.
    EXPECT_TRUE(presenter.prepare(Buffer(6, 3), 0, 0, c.settings.inline_mode, 3, c.settings.append_newline, false));
  }
}

// For Sixel, the fullscreen and inline sessions differ in two capability flags: the third is set
// for fullscreen and the fourth for inline, while the cell size and the other flags agree. Kitty
// sessions are reached through `kitty()` instead, and `cell_pixels()` reports the session's cell
// size.
TEST(RasterPresenter, SessionsGiveTheirCapabilities) {
  RasterPresenter fullscreen =
      RasterPresenter::from_request(RasterRequest::fullscreen_session(RasterSupport::sixel(kCell)), true);
  ASSERT_NE(fullscreen.sixel(), nullptr);
  EXPECT_EQ(fullscreen.sixel()->capabilities(), (RasterCapabilities{kCell, true, true, false, true}));
  EXPECT_EQ(fullscreen.mode(), RasterMode::Fullscreen);

  RasterPresenter in_line =
      RasterPresenter::from_request(RasterRequest::inline_session(RasterSupport::sixel(kCell)), false);
  EXPECT_EQ(in_line.sixel()->capabilities(), (RasterCapabilities{kCell, true, false, true, true}));
  EXPECT_EQ(in_line.mode(), RasterMode::Inline);

  RasterPresenter kitty = RasterPresenter::from_request(RasterRequest::inline_session(RasterSupport::kitty(kCell)), false);
  ASSERT_NE(kitty.kitty(), nullptr);
  EXPECT_EQ(kitty.cell_pixels(), kCell);

  // A default request yields a Sixel presenter in Explicit mode, not an automatic one, so it has
  // no probe to wait for and refuses raster content at `prepare`.
  RasterPresenter fallback = RasterPresenter::from_request(RasterRequest{}, false);
  ASSERT_NE(fallback.sixel(), nullptr);
  EXPECT_EQ(fallback.mode(), RasterMode::Explicit);
  // The default request verifies nothing: raster content is refused.
  Buffer buffer = raster_buffer();
  EXPECT_EQ(fallback.prepare(buffer, 0, 0, false, 1, false, false).error().message(),
            "native Sixel requires inline mode or an alternate screen");
}

// The output settings are checked before the probe is run, so a presenter that could not draw
// anyway does not query the terminal. Such a refusal leaves the request automatic, and a
// successful probe settles it for good.
TEST(RasterPresenter, ResolveRunsTheProbeOnlyWhereItMayDraw) {
  RasterPresenter in_line = RasterPresenter::from_request(RasterRequest::automatic(RasterBackend::Auto), true);
  bool probed = false;
  // Records that it ran and would answer successfully, so a call made by mistake shows up in
  // `probed` instead of passing for a refusal.
  const RasterProbe never = [&](auto, auto, auto) -> std::expected<RasterSupport, IoError> {
    probed = true;
    return RasterSupport::kitty(kCell);
  };
  // This presenter has an alternate screen; it is the inline flag given to `resolve` that gets it
  // refused. The next one is refused for the opposite reason: the flag is off, but it has no
  // alternate screen.
  EXPECT_EQ(in_line.resolve(true, false, never).error().message(),
            "fullscreen snapshots do not support inline output; use an inline raster session");
  RasterPresenter no_alt = RasterPresenter::from_request(RasterRequest::automatic(RasterBackend::Auto), false);
  EXPECT_EQ(no_alt.resolve(false, false, never).error().message(),
            "native fullscreen graphics require an alternate screen without appended newlines");
  EXPECT_FALSE(probed);
  EXPECT_TRUE(no_alt.is_auto());

  // Starts as Auto, so finding Sixel afterwards proves that the probe ran and received the
  // requested backend.
  RasterBackend asked = RasterBackend::Auto;
  RasterPresenter sixel = RasterPresenter::from_request(RasterRequest::automatic(RasterBackend::Sixel), true);
  ASSERT_TRUE(sixel.resolve(false, false, probe_answering(RasterSupport::sixel({9, 18}), &asked)));
  EXPECT_EQ(asked, RasterBackend::Sixel);
  ASSERT_NE(sixel.sixel(), nullptr);
  EXPECT_EQ(sixel.sixel()->capabilities(), (RasterCapabilities{CellPixels{9, 18}, true, true, false, true}));
  EXPECT_EQ(sixel.mode(), RasterMode::Fullscreen);

  // An Auto request takes whichever backend the probe answers with, here Kitty.
  RasterPresenter kitty = RasterPresenter::from_request(RasterRequest::automatic(RasterBackend::Auto), true);
  ASSERT_TRUE(kitty.resolve(false, false, probe_answering(RasterSupport::kitty({9, 18}))));
  ASSERT_NE(kitty.kitty(), nullptr);
  EXPECT_EQ(kitty.cell_pixels(), (CellPixels{9, 18}));
  EXPECT_TRUE(kitty.resolve(false, false, never));  // resolved already: nothing happens
  EXPECT_FALSE(probed);
}

// A failed probe is an error only for a request that names its backend. That request passes the
// probe's error on unchanged and stays automatic, whereas Auto reports success and becomes
// unavailable, keeping the reason for later.
TEST(RasterPresenter, FailedProbe) {
  const IoError none(IoError::Kind::Unsupported, "terminal did not advertise Kitty graphics");
  RasterPresenter required = RasterPresenter::from_request(RasterRequest::automatic(RasterBackend::Kitty), true);
  auto refused = required.resolve(false, false, probe_answering(std::unexpected(none)));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), none);
  EXPECT_TRUE(required.is_auto());

  // Optional graphics: the program runs without them and tells why only
  // when raster content is drawn, always as Unsupported.
  RasterPresenter optional = RasterPresenter::from_request(RasterRequest::automatic(RasterBackend::Auto), true);
  ASSERT_TRUE(optional.resolve(false, false, probe_answering(std::unexpected(IoError(IoError::Kind::TimedOut)))));
  EXPECT_TRUE(optional.is_unavailable());
  // An unavailable presenter still accepts a frame without raster content, and gives it an empty
  // plan.
  auto text_frame = optional.prepare(Buffer(6, 3), 0, 0, false, 1, false, false);
  ASSERT_TRUE(text_frame);
  EXPECT_TRUE(text_frame->is_none());
  EXPECT_FALSE(text_frame->flagged());
  Buffer buffer = raster_buffer();
  // Both entry points must report alike: the kind changes from TimedOut to Unsupported, while the
  // text of the original error is kept.
  for (auto error : {optional.prepare(buffer, 0, 0, false, 1, false, false).error(),
                     optional.validate_inline(buffer).error()}) {
    EXPECT_EQ(error.kind(), IoError::Kind::Unsupported);
    EXPECT_EQ(error.message(), "timed out");
  }
  EXPECT_EQ(*optional.validate_inline(Buffer(6, 3)), 0);
}

// `validate_inline` returns the number of padding lines the content needs, or the same refusals as
// `prepare`. An automatic request that was not resolved and a fullscreen session are both turned
// away.
TEST(RasterPresenter, ValidateInline) {
  Buffer buffer = raster_buffer();
  RasterPresenter auto_presenter = RasterPresenter::from_request(RasterRequest::automatic(RasterBackend::Auto), false);
  EXPECT_EQ(auto_presenter.validate_inline(buffer).error().message(),
            "custom writers require a verified raster_session or explicit raster_output");
  RasterPresenter fullscreen =
      RasterPresenter::from_request(RasterRequest::fullscreen_session(RasterSupport::kitty(kCell)), true);
  EXPECT_EQ(fullscreen.validate_inline(buffer).error().message(),
            "fullscreen snapshots do not support inline output; use an inline raster session");
  RasterPresenter sixel = RasterPresenter::from_request(RasterRequest::inline_session(RasterSupport::sixel(kCell)), false);
  EXPECT_EQ(*sixel.validate_inline(buffer), 1);  // 16-pixel cells: one padding line
  RasterPresenter kitty = RasterPresenter::from_request(RasterRequest::inline_session(RasterSupport::kitty(kCell)), false);
  EXPECT_EQ(*kitty.validate_inline(buffer), 0);
}

// Follows one plan through prepare, begin_write and commit, first for Kitty and then for Sixel.
// The plan is moved into `commit`, so whatever a test wants to learn from it has to be read
// before.
TEST(RasterPresenter, FrameHandOffAndRecovery) {
  RasterPresenter presenter =
      RasterPresenter::from_request(RasterRequest::fullscreen_session(RasterSupport::kitty(kCell)), true);
  Buffer buffer = raster_buffer();
  auto plan = presenter.prepare(buffer, 0, 0, false, 1, false, false);
  ASSERT_TRUE(plan);
  EXPECT_TRUE(plan->has_output());
  EXPECT_TRUE(plan->allows_text(buffer, 1, 1));  // Kitty images lie above the text
  presenter.begin_write(*plan);
  EXPECT_TRUE(presenter.has_unfinished_output());
  presenter.commit(std::move(*plan));
  EXPECT_FALSE(presenter.has_unfinished_output());
  buffer.swap_frames();

  // After an inline commit the images stay in the scrollback: nothing is
  // deleted, the next frame uploads again.
  presenter.reset_after_commit();
  // `solid_cell` creates a new raster with an identity of its own. The upload is therefore
  // expected in any case; it is the missing `a=d,` that shows the earlier image was forgotten and
  // not replaced.
  EXPECT_TRUE(buffer.set_raster(1, 1, testing::solid_cell(kRed, 8, 16)));
  auto next = presenter.prepare(buffer, 0, 0, false, 1, false, false);
  ASSERT_TRUE(next);
  EXPECT_EQ(count(text(next->kitty()->output), "a=t,"), 1u);
  EXPECT_EQ(count(text(next->kitty()->output), "a=d,"), 0u);

  std::vector<std::uint8_t> out;
  presenter.clear_kitty_images(out);
  EXPECT_TRUE(out.empty());  // nothing resident after the reset

  RasterPresenter sixel = RasterPresenter::from_request(RasterRequest::inline_session(RasterSupport::sixel(kCell)), false);
  auto sixel_plan = sixel.prepare(buffer, 0, 0, true, 3, false, false);
  ASSERT_TRUE(sixel_plan);
  // Sixel differs from Kitty here: text is held back from the raster's own cell (1, 1). The empty
  // neighbour at (0, 1) stays open to text, and so does column 60, which lies far outside the
  // 6-column buffer.
  EXPECT_FALSE(sixel_plan->allows_text(buffer, 1, 1));
  EXPECT_TRUE(sixel_plan->allows_text(buffer, 0, 1));
  EXPECT_TRUE(sixel_plan->allows_text(buffer, 60, 1));
  EXPECT_EQ(sixel_plan->padding_lines(), 1);
  EXPECT_EQ(sixel_plan->sixel_tiles().size(), 1u);
  sixel.begin_write(*sixel_plan);
  EXPECT_TRUE(sixel.has_unfinished_output());
  sixel.commit(RasterPlan());  // a plan of another kind is only dropped
  EXPECT_TRUE(sixel.has_unfinished_output());
  sixel.commit(std::move(*sixel_plan));
  EXPECT_FALSE(sixel.has_unfinished_output());
}

}  // namespace
}  // namespace vantok::render
