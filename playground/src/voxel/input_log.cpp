/*
 * Logs each input of an interactive run as one line of text before the app acts on it.
 * InputLog::create opens the file, and the call operator, used as the app's observer, formats the
 * input, writes the line and then hands the input to map_input. The formatting helpers above File
 * turn the parts of an event into text, with EventText choosing the form by event type. Copies of
 * the observer share one File and one error slot, and through the slot a failed write reaches the
 * code that started the run.
 */
#include "voxel/input_log.hpp"

#include "common/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include <vantok/render/terminal_probe.hpp>
#include <vantok/render/text.hpp>

namespace vantok::playground::voxel {
namespace {

using render::KeyCode;

std::string_view key_kind_name(KeyCode::Kind kind) {
  using K = KeyCode::Kind;
  switch (kind) {
    case K::Backspace: return "Backspace";
    case K::Enter: return "Enter";
    case K::Left: return "Left";
    case K::Right: return "Right";
    case K::Up: return "Up";
    case K::Down: return "Down";
    case K::Home: return "Home";
    case K::End: return "End";
    case K::PageUp: return "PageUp";
    case K::PageDown: return "PageDown";
    case K::Tab: return "Tab";
    case K::Delete: return "Delete";
    case K::Insert: return "Insert";
    case K::Function: return "F";
    case K::Char: return "Char";
    case K::Null: return "Null";
    case K::Esc: return "Esc";
    case K::CapsLock: return "CapsLock";
    case K::ScrollLock: return "ScrollLock";
    case K::NumLock: return "NumLock";
    case K::PrintScreen: return "PrintScreen";
    case K::Pause: return "Pause";
    case K::Menu: return "Menu";
    case K::KeypadBegin: return "KeypadBegin";
    case K::Media: return "Media";
    case K::Modifier: return "Modifier";
  }
  return "Unknown";
}

// Kinds that carry a value print it in brackets, such as F(5) for function key 5; the others print
// their name alone. Characters are escaped so that a control character cannot break the line.
std::string key_code_text(KeyCode code) {
  switch (code.kind()) {
    case KeyCode::Kind::Function: return fmt::format("F({})", code.function_number());
    case KeyCode::Kind::Char: {
      std::string c;
      render::text::append_utf8(c, code.character());
      return fmt::format("Char({})", render::text::escape_debug(c, '\''));
    }
    case KeyCode::Kind::Media: return fmt::format("Media({})", static_cast<int>(code.media()));
    case KeyCode::Kind::Modifier: return fmt::format("Modifier({})", static_cast<int>(code.modifier()));
    default: return std::string(key_kind_name(code.kind()));
  }
}

std::string_view key_event_kind(render::KeyEventKind kind) {
  switch (kind) {
    case render::KeyEventKind::Press: return "Press";
    case render::KeyEventKind::Repeat: return "Repeat";
    case render::KeyEventKind::Release: return "Release";
  }
  // Reached only by a value outside the enum, since the switch covers each enumerator.
  return "Press";
}

std::string_view button_name(render::MouseButton button) {
  switch (button) {
    case render::MouseButton::Left: return "Left";
    case render::MouseButton::Right: return "Right";
    case render::MouseButton::Middle: return "Middle";
  }
  return "Left";
}

std::string mouse_kind_text(const render::MouseEvent& m) {
  using K = render::MouseEventKind;
  switch (m.kind) {
    case K::Press: return fmt::format("Down({})", button_name(m.button));
    case K::Release: return fmt::format("Up({})", button_name(m.button));
    case K::Drag: return fmt::format("Drag({})", button_name(m.button));
    case K::Move: return "Moved";
    case K::ScrollUp: return "ScrollUp";
    case K::ScrollDown: return "ScrollDown";
    case K::ScrollLeft: return "ScrollLeft";
    case K::ScrollRight: return "ScrollRight";
  }
  return "Moved";
}

// Visitor for std::visit with one overload per event type, so a new type in render::Event needs an
// overload here to compile. Doubled braces in the format strings print as single ones, and
// modifier bits print in hex.
struct EventText {
  std::string operator()(const render::KeyEvent& k) const {
    return fmt::format("Key(KeyEvent {{ code: {}, modifiers: KeyModifiers(0x{:x}), kind: {}, state: KeyEventState(0x{:x}) }})",
                       key_code_text(k.code), k.modifiers.bits, key_event_kind(k.kind), k.state.bits);
  }
  std::string operator()(const render::MouseEvent& m) const {
    return fmt::format("Mouse(MouseEvent {{ kind: {}, column: {}, row: {}, modifiers: KeyModifiers(0x{:x}) }})",
                       mouse_kind_text(m), m.column, m.row, m.modifiers.bits);
  }
  std::string operator()(const render::ResizeEvent& r) const { return fmt::format("Resize({}, {})", r.width, r.height); }
  std::string operator()(render::FocusGained) const { return "FocusGained"; }
  std::string operator()(render::FocusLost) const { return "FocusLost"; }
  std::string operator()(const render::PasteEvent& p) const {
    // Pasted text can hold line breaks, and escaping them keeps the paste on one log line.
    return fmt::format("Paste({})", render::text::escape_debug(p.text));
  }
};

}  // namespace

// Owns the descriptor and closes it on destruction. Copying is disabled because two owners would
// close the same number twice; the observers share it through a shared_ptr instead.
struct InputLog::File {
  int fd;
  std::string path;  // named in its errors
  File(int descriptor, std::string name) : fd(descriptor), path(std::move(name)) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { ::close(fd); }

  // The whole line or an error: a short write is continued, never left half done.
  std::optional<IoError> write_line(std::string_view line) const {
    while (!line.empty()) {
      // write may take only part of the data: if 20 of 50 bytes go out, the loop goes on with the
      // remaining 30.
      const ssize_t n = ::write(fd, line.data(), line.size());
      if (n < 0) {
        // A signal interrupted the call before anything was written, so the same bytes are tried
        // again.
        if (errno == EINTR) continue;
        return file_error(path, errno);
      }
      line.remove_prefix(static_cast<std::size_t>(n));
    }
    return std::nullopt;
  }
};

std::string input_log_line(const RuntimeInput& input) {
  if (const auto* caps = std::get_if<render::InputCapabilities>(&input)) {
    return fmt::format("Capabilities({})\n", render::debug_string(*caps));
  }
  // Anything other than capabilities must be a render::Event, as std::get throws when the variant
  // holds another type.
  return fmt::format("Terminal({})\n", std::visit(EventText{}, std::get<render::Event>(input)));
}

std::expected<InputLog, IoError> InputLog::create(const std::string& path, WriteErrorSlot slot) {
  // The mode 0600 counts only when the file is created; O_TRUNC empties an existing one but leaves
  // its permissions, which are handled below.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(file_error(path, errno));
  auto file = std::make_shared<File>(fd, path);
  // A log that existed before keeps no wider permissions than a new one.
  struct stat info {};
  // Narrows regular files only, so a device or pipe given as the path keeps its mode. An existing
  // 0644 file has 0044 left under the mask and is set to 0600.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0077) != 0) (void)::fchmod(fd, 0600);
  return InputLog(std::move(file), std::move(slot));
}

std::optional<Msg> InputLog::operator()(const RuntimeInput& input) const {
  // Writing comes before translating, so an input that maps to no message is still in the log.
  // When the write fails, that input is dropped: the error goes into the slot and Quit takes its
  // place, and run_with_log reads the slot once the run has ended.
  if (auto error = file_->write_line(input_log_line(input))) {
    *slot_ = std::move(*error);
    return msg::Quit{};
  }
  return map_input(input);
}

}  // namespace vantok::playground::voxel
