// Runs a shell (or the given command) behind the overlay with a small marker
// box in the top right corner, for the terminal tests.
//   overlay_app [--mouse] [--alt] [--widths] [command [arguments...]]
// --widths: the session learns how the terminal lays out emoji.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "vantok/overlay/overlay_session.hpp"

namespace {

using namespace vantok;
using namespace vantok::overlay;

constexpr std::uint16_t kWidth = 6;
constexpr std::uint16_t kHeight = 3;

// Two flags track the box. While drawn_ is false the next tick paints again; shown_ means the
// screen may still hold the box. Only clear resets shown_, so a request to repaint never loses
// track of cells that must be wiped later.
class MarkerBox : public OverlayHandler {
 public:
  void invalidate() override { drawn_ = false; }
  void on_resize() override { drawn_ = false; }
  void clear(const OverlayFrame& frame, std::string& out) override {
    if (!shown_) return;
    frame.repaint_area(box(frame), out);
    shown_ = false;
    drawn_ = false;
  }
  void on_output(std::string_view, const OverlayFrame&) override { drawn_ = false; }
  std::expected<void, IoError> tick(const OverlayFrame& frame, std::string& out) override {
    // A frame too small for the box leaves drawn_ false, so a later tick draws it once there is
    // room.
    if (drawn_ || frame.cols < kWidth || frame.rows < kHeight) return {};
    const render::Rect r = box(frame);
    static constexpr std::string_view kRows[kHeight] = {"+----+", "| ov |", "+----+"};
    for (std::uint16_t y = 0; y < kHeight; ++y) {
      // Cursor addresses start at 1: with 80 columns r.x is 74, so the box fills columns 75 to 80
      // of rows 1 to 3.
      fmt::format_to(std::back_inserter(out), "\x1b[{};{}H\x1b[0;7m{}\x1b[0m", r.y + y + 1, r.x + 1, kRows[y]);
    }
    drawn_ = shown_ = true;
    return {};
  }

 private:
  static render::Rect box(const OverlayFrame& frame) {
    // The clamp matters to clear, which comes here without tick's size check: 4 columns less 6
    // would become 65534 in 16 bits.
    return {static_cast<std::uint16_t>(frame.cols > kWidth ? frame.cols - kWidth : 0), 0, kWidth, kHeight};
  }
  bool drawn_ = false;
  bool shown_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  auto options = OverlayOptions::defaults();
  std::vector<std::string> command;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Flags count only before the command's first word, so `sh --alt` hands --alt to sh.
    if (command.empty() && arg == "--mouse") {
      options.mouse_capture = true;
    } else if (command.empty() && arg == "--alt") {
      options.alt_screen = true;
    } else if (command.empty() && arg == "--widths") {
      options.learn_cluster_widths = true;
    } else {
      command.emplace_back(arg);
    }
  }
  MarkerBox box;
  auto result = OverlaySession::run(std::move(options).with_command(std::move(command)), box);
  if (!result) {
    std::fprintf(stderr, "overlay_app: %s\n", result.error().message().c_str());
    return 1;
  }
  return static_cast<int>(*result);
}
