// A small application for the terminal tests, run through the real event
// loop in a pseudo terminal or in tmux. It shows its frame count, the size and
// the last event; 'q' quits, 'p' stops with a message, 'a' aborts.
//
//   render_loop_app [--inline] [--alt] [--mouse] [--keyboard] [--fps N] [--log FILE]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "vantok/render/event_loop.hpp"
#include "vantok/render/log.hpp"
#include "vantok/render/panic.hpp"

namespace {

using namespace vantok::render;

// The mutex keeps records from different threads on lines of their own. The flush after each
// record makes it visible while the application still runs, and keeps it when 'a' aborts, which
// would not write out buffered text.
class FileSink : public vantok::log::Sink {
 public:
  explicit FileSink(const char* path) : out_(path) {}
  void write(const vantok::log::Record& record) override {
    std::lock_guard lock(mutex_);
    out_ << vantok::log::level_name(record.level) << ' ' << record.target.name << ": " << record.message << '\n';
    out_.flush();
  }

 private:
  std::mutex mutex_;
  std::ofstream out_;
};

// Visits the event with one overload per kind; an alternative that no overload accepts stops the
// build.
std::string describe(const Event& event) {
  struct Describe {
    std::string operator()(const KeyEvent& k) const {
      // Characters are shown as code point numbers, 'q' as "char 113", so a typed control or wide
      // character cannot disturb the row.
      std::string name = k.code.is(KeyCode::Kind::Char) ? fmt::format("char {}", std::uint32_t(k.code.character()))
                                                          : fmt::format("key {}", int(k.code.kind()));
      // Indexed by the enum's integer value, so the names must stay in the order of the
      // enumerators.
      static constexpr std::string_view kinds[] = {"press", "repeat", "release"};
      return fmt::format("{} mods {} {}", name, k.modifiers.bits, kinds[int(k.kind)]);
    }
    std::string operator()(const MouseEvent& m) const {
      static constexpr std::string_view kinds[] = {"press", "release", "drag", "move",
                                                   "up", "down", "left", "right"};
      return fmt::format("mouse {} button {} at {},{}", kinds[int(m.kind)], int(m.button), m.column, m.row);
    }
    std::string operator()(const ResizeEvent& r) const { return fmt::format("resize {}x{}", r.width, r.height); }
    std::string operator()(FocusGained) const { return "focus gained"; }
    std::string operator()(FocusLost) const { return "focus lost"; }
    std::string operator()(const PasteEvent& p) const { return fmt::format("paste {} bytes", p.text.size()); }
  };
  return std::visit(Describe{}, event);
}

class LoopApp : public Application {
 public:
  // Counts and records an event before looking for commands, so releases and mouse events show up
  // too. After 'q' the rest of the batch is still handled; the loop learns of it through
  // should_quit.
  RenderResult<void> dispatch_event(std::span<const Event> batch) override {
    for (const Event& event : batch) {
      ++events_;
      last_ = describe(event);
      const auto* key = std::get_if<KeyEvent>(&event);
      // Only a press acts: where releases are reported, one keystroke arrives as two events.
      if (!key || key->kind != KeyEventKind::Press || !key->code.is(KeyCode::Kind::Char)) continue;
      switch (key->code.character()) {
        case U'q': quit_ = true; break;
        // There is no break because the call is expected to leave by an exception, which main
        // catches as vantok::Panic.
        case U'p': vantok::panic("stopped on request");
        case U'a': std::abort();
        default: break;
      }
    }
    return {};
  }
  RenderResult<bool> update(Instant) override { return false; }
  bool should_quit() override { return quit_; }
  void set_input_capabilities(InputCapabilities caps) override { caps_ = caps; }

  RenderResult<Size> draw(Chunk& chunk) {
    ++frames_;
    Style style;
    // Rows below the area are skipped without an error, so a one-row area shows just the frame
    // line. The cut counts bytes, which equal columns because the text built here is ASCII.
    auto line = [&](std::uint16_t y, const std::string& text) -> RenderResult<void> {
      if (y >= chunk.area().height) return {};
      return chunk.set_string(0, y, std::string(text).substr(0, chunk.area().width), style);
    };
    if (auto r = line(0, fmt::format("frame {} size {}x{}", frames_, chunk.area().width, chunk.area().height)); !r) {
      return std::unexpected(r.error());
    }
    if (auto r = line(1, fmt::format("events {} last {}", events_, last_)); !r) return std::unexpected(r.error());
    if (auto r = line(2, fmt::format("releases {}", caps_.key_releases)); !r) return std::unexpected(r.error());
    return chunk.area().size();
  }

 private:
  std::uint64_t frames_ = 0;
  std::uint64_t events_ = 0;
  std::string last_ = "none";
  InputCapabilities caps_;
  bool quit_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  RenderBuilder builder;
  builder.raw_mode(true).hide_cursor(true).focus_events(true);
  bool inline_mode = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--inline") {
      inline_mode = true;
    } else if (arg == "--alt") {
      builder.alt_screen(true);
    } else if (arg == "--mouse") {
      builder.mouse_capture(true);
    } else if (arg == "--keyboard") {
      builder.keyboard_enhancement(true);
    } else if (arg == "--fps" && i + 1 < argc) {
      // The ++i takes the value along with its option; without a value, the option is passed over
      // like an unknown one.
      builder.fps(static_cast<std::uint16_t>(std::atoi(argv[++i])));
    } else if (arg == "--log" && i + 1 < argc) {
      // Set before the loop is built, so that records from its start reach the file too.
      vantok::log::set_sink(std::make_shared<FileSink>(argv[++i]));
      vantok::log::set_max_level(vantok::log::Level::Info);
    }
  }
  Terminal terminal = Terminal::standard();
  Size size = terminal.size().value_or(Size{80, 24});
  if (inline_mode) {
    // Of the four rows, draw fills the first three.
    builder.inline_mode(true).size(size.width, 4);
  } else {
    builder.size(size.width, size.height);
  }
  // The exit code tells the endings apart: 0 after a normal end, 1 for an error the loop returns,
  // 101 for a Panic. When the handler runs, unwinding has already destroyed the objects made in
  // the try block, so the message is printed after them.
  try {
    auto result = builder.build_event_loop(LoopApp{}).run();
    if (!result) {
      std::fprintf(stderr, "error: %s\n", result.error().message().c_str());
      return 1;
    }
    return 0;
  } catch (const vantok::Panic& stop) {
    std::fprintf(stderr, "%s\n", stop.message().c_str());
    return 101;
  }
}
