// The wheel under the pet on a Kitty terminal: the session keeps the mouse
// for the pet, so a wheel step it does not claim must reach a full-screen
// child that asked for no mouse as the arrows the terminal would send. The
// steps are typed on the terminal as SGR reports and read back from what the
// child's pseudo terminal received.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "vantok/overlay/mouse_router.hpp"
#include "vantok/overlay/overlay_session.hpp"
#include "vantok/render/text.hpp"
#include "vantok/test_support/thread_terminal.hpp"
#include "wavelorn_pet/pet/glyph_font.hpp"
#include "wavelorn_pet/pet/kitty.hpp"
#include "wavelorn_pet/session/pet_session.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

using namespace std::chrono_literals;
using render::text::escape_debug;

constexpr int kWheelCols = 80;
constexpr int kWheelRows = 24;
constexpr int kWheelCellW = 10;
constexpr int kWheelCellH = 20;
// Ends what the child reads in one go; typed after the steps.
constexpr char kWheelEnd = 'z';
constexpr std::string_view kWheelGot = "GOT(";

// A child that writes `setup`, then answers each run of input up to `kWheelEnd`
// with its bytes in hex: "GOT(" hex ")".
std::string wheel_child_script(std::string_view setup) {
  return fmt::format(
      "stty raw -echo; printf '{}READY'; "
      "while IFS= read -r -d {} got; do printf 'GOT(%s)' \"$(printf %s \"$got\" | od -An -tx1 | tr -d ' \\n')\"; done",
      setup, kWheelEnd);
}

std::string hex_of(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) out += fmt::format("{:02x}", static_cast<unsigned char>(c));
  return out;
}

std::string repeated(std::string_view bytes, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += bytes;
  return out;
}

// The pet with its mouse, on a Kitty terminal of 80 x 24 cells, over the
// child; the session's clock is the test's.
class PetOverChild {
 public:
  explicit PetOverChild(std::string_view setup)
      : font_(load_font()),
        state_(PetSessionState::create(make_pet(font_, clock_.now()), pack_, true, false, clock_.now())),
        session_(state_),
        terminal_(
            [this, script = wheel_child_script(setup)] {
              overlay::OverlayOptions options;
              options.command = {"bash", "-c", script};
              options.cell_pixels = overlay::CellPixelsSetting::kitty(render::CellPixels{kWheelCellW, kWheelCellH});
              options.mouse_capture = true;
              options.clock = std::make_shared<const render::ManualClock>(clock_);
              return overlay::OverlaySession::run(std::move(options), session_);
            },
            winsize{kWheelRows, kWheelCols, kWheelCols * kWheelCellW, kWheelRows * kWheelCellH}) {}

  bool ready() { return terminal_.started() && font_ != nullptr && terminal_.wait_for("READY"); }
  // Types `bytes` and the end mark; what the child read before the mark, in
  // hex, or nothing when no answer came.
  std::optional<std::string> type(std::string_view bytes) {
    const std::size_t from = terminal_.host().size();
    // Past the interval after which the session takes the child's output
    // at once.
    clock_.advance(20ms);
    terminal_.send(std::string(bytes) + kWheelEnd);
    const auto answer = [from](const std::string& host) {
      const std::size_t open = host.find(kWheelGot, from);
      const std::size_t close = open == std::string::npos ? open : host.find(')', open);
      if (close == std::string::npos) return std::optional<std::string>{};
      const std::size_t start = open + kWheelGot.size();
      return std::optional(host.substr(start, close - start));
    };
    if (!terminal_.wait_until([&](const std::string& host) { return answer(host).has_value(); })) return std::nullopt;
    return answer(terminal_.host());
  }
  void finish() {
    terminal_.send("\x1d");
    (void)terminal_.wait_exit();
  }

 private:
  static std::shared_ptr<const GlyphFont> load_font() {
    auto font = GlyphFont::load(std::string(kGlyphFontPath));
    return font ? std::make_shared<const GlyphFont>(std::move(*font)) : nullptr;
  }
  static Pet make_pet(const std::shared_ptr<const GlyphFont>& font, tui::Instant now) {
    static const Pack pack;
    std::optional<PetKittyImages> images;
    if (auto created = PetKittyImages::create()) images = std::move(*created);
    return Pet::create(pack, {PetFeature::Mouse}, false, std::move(images), font, now);
  }

  render::ManualClock clock_;
  std::shared_ptr<const Pack> pack_ = std::make_shared<const Pack>();
  std::shared_ptr<const GlyphFont> font_;
  PetSessionState state_;
  PetSession session_;
  // Last: the session starts once everything it uses is there.
  test_support::ThreadTerminal<std::expected<std::uint32_t, IoError>> terminal_;
};

TEST(PetWheel, AStepReachesAFullScreenChildAsTheArrowsTheTerminalSends) {
  constexpr int n = overlay::MouseRouter::kWheelArrowsPerStep;
  const std::string up = "\x1b[<64;5;5M", down = "\x1b[<65;5;5M";
  struct Case {
    const char* name;
    std::string setup;  // what the child writes first (printf's escapes)
    std::string typed;
    std::string received;
  };
  const Case cases[] = {
      {"cursor keys", "\\033[?1049h", up + down + down, repeated("\x1b[A", n) + repeated("\x1b[B", 2 * n)},
      {"application cursor keys", "\\033[?1049h\\033[?1h", up + down, repeated("\x1bOA", n) + repeated("\x1bOB", n)},
      // The primary screen: the wheel scrolls the overlay's own view.
      {"primary screen", "", up + down, ""},
      // A child that asked for the mouse gets the reports.
      {"mouse reports", "\\033[?1049h\\033[?1000h\\033[?1006h", up + down, up + down},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PetOverChild pet(c.setup);
    const bool ready = pet.ready();
    const auto received = ready ? pet.type(c.typed) : std::nullopt;
    pet.finish();
    ASSERT_TRUE(ready);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(*received, hex_of(c.received)) << escape_debug(c.received);
  }
}

}  // namespace
}  // namespace vantok::playground::wavelorn_pet
