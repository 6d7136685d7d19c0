// The HUD's cd line on any directory name. For POSIX shells the line is run:
// a directory of that name is made in a scratch directory, and `sh -c` given
// the quoted cd and `pwd` must print exactly its path (names the file system
// cannot hold are skipped). For the other shells the quoting is undone by
// their rules and must give the path back; refusals are clean messages.

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "hud/cd_command.hpp"
#include "message_check.hpp"

namespace {

using vantok::playground::hud::cd_command;
using vantok::playground::hud::kClearLine;

// A scratch directory for the whole run, removed at exit.
class Scratch {
 public:
  Scratch() {
    std::string templ = (std::filesystem::temp_directory_path() / "vantok-cd-XXXXXX").string();
    FUZZ_CHECK(mkdtemp(templ.data()) != nullptr);
    // Resolved, so that the shell's `pwd` can print nothing else.
    path_ = std::filesystem::canonical(templ).string();
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool is_printable(std::string_view text) {
  if (!vantok::render::text::is_valid_utf8(text)) return false;
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, n] = vantok::render::text::decode(text.substr(i));
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
    i += n;
  }
  return true;
}

// The typed line without the line clearing before it and the Enter after it.
std::string_view body_of(std::string_view line) {
  FUZZ_CHECK(line.starts_with(kClearLine) && line.ends_with('\r'));
  const std::string_view body = line.substr(kClearLine.size(), line.size() - kClearLine.size() - 1);
  // One line: nothing in it may end it early or edit it.
  check_message(body);
  return body;
}

// What `shell -c script` prints on its standard output.
std::string run_shell(const char* shell, const std::string& script) {
  int out[2];
  FUZZ_CHECK(pipe(out) == 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  char* const argv[] = {const_cast<char*>(shell), const_cast<char*>("-c"), const_cast<char*>(script.c_str()), nullptr};
  char* const envp[] = {nullptr};
  pid_t pid = 0;
  FUZZ_CHECK(posix_spawn(&pid, shell, &actions, nullptr, argv, envp) == 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string printed;
  char buffer[4096];
  while (true) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      printed.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return printed;
}

void check_posix(const std::string& name) {
  static const Scratch scratch;
  // One directory entry: a name with a slash or a dot name is not one.
  if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
    return;
  }
  const std::string path = scratch.path() + "/" + name;
  for (const char* shell : {"/bin/sh", "/bin/bash"}) {
    const auto line = cd_command(path, shell);
    if (!line) {
      // A POSIX shell can be given any printable path.
      FUZZ_CHECK(!is_printable(path));
      check_message(line.error());
      return;
    }
    if (access(shell, X_OK) != 0) continue;
    if (mkdir(path.c_str(), 0700) != 0) return;  // the file system cannot hold it
    const std::string printed = run_shell(shell, std::string(body_of(*line)) + " && pwd");
    rmdir(path.c_str());
    FUZZ_CHECK(printed == path + "\n");
  }
}

// The text of the single-quoted word that starts `body` after `head` and
// ends it, read as the shell does: `escaped` tells whether the text at an
// index is an escape and how many bytes it spans. Empty when the quoted word
// ends early, or never.
template <class Escape>
std::optional<std::string> single_quoted(std::string_view body, std::string_view head, Escape escaped) {
  FUZZ_CHECK(body.starts_with(head));
  std::string text;
  for (std::size_t i = head.size(); i < body.size(); ++i) {
    if (const std::size_t n = escaped(body.substr(i)); n > 0) {
      text += body[i + n - 1];
      i += n - 1;
    } else if (body[i] == '\'') {
      return i + 1 == body.size() ? std::optional(text) : std::nullopt;
    } else {
      text += body[i];
    }
  }
  return std::nullopt;
}

// fish: inside single quotes only \\ and \' are escapes.
void check_fish(const std::string& path) {
  const auto line = cd_command(path, "/usr/bin/fish");
  if (!line) {
    check_message(line.error());
    return;
  }
  const auto word = single_quoted(body_of(*line), "cd '", [](std::string_view rest) -> std::size_t {
    return rest.size() >= 2 && rest[0] == '\\' && (rest[1] == '\\' || rest[1] == '\'') ? 2 : 0;
  });
  FUZZ_CHECK(word == path);
}

// The bytes of a PowerShell single quote at the start of `text`: ' and the
// four typographic single quotes it takes as the same; 0 for none.
std::size_t powershell_quote(std::string_view text) {
  if (text.starts_with('\'')) return 1;
  for (const std::string_view quote : {"\u2018", "\u2019", "\u201A", "\u201B"}) {
    if (text.starts_with(quote)) return quote.size();
  }
  return 0;
}

// PowerShell: inside single quotes two quotes are one; one ends the word.
void check_powershell(const std::string& path) {
  const auto line = cd_command(path, "pwsh.exe");
  if (!line) {
    check_message(line.error());
    return;
  }
  const std::string_view body = body_of(*line);
  constexpr std::string_view head = "Set-Location -LiteralPath '";
  FUZZ_CHECK(body.starts_with(head));
  std::string word;
  std::size_t i = head.size();
  while (true) {
    FUZZ_CHECK(i < body.size());
    const std::size_t quote = powershell_quote(body.substr(i));
    if (quote == 0) {
      word += body[i++];
      continue;
    }
    const std::size_t second = powershell_quote(body.substr(i + quote));
    if (second == 0) break;
    word += body.substr(i + quote, second);
    i += quote + second;
  }
  FUZZ_CHECK(i + 1 == body.size());
  FUZZ_CHECK(word == path);
}

// cmd: double quotes with nothing cmd would expand or end inside them.
void check_cmd(const std::string& path) {
  const auto line = cd_command(path, "C:/Windows/System32/cmd.exe");
  if (!line) {
    check_message(line.error());
    return;
  }
  FUZZ_CHECK(body_of(*line) == "cd /d \"" + path + "\"");
  FUZZ_CHECK(path.find_first_of("%!\"") == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  check_posix(name);
  check_fish(name);
  check_powershell(name);
  check_cmd(name);
  // The name as the shell's name too: whatever shell it names, a line is
  // one clean line and a refusal a clean message.
  if (const auto line = cd_command(name, name)) {
    (void)body_of(*line);
  } else {
    check_message(line.error());
  }
  return 0;
}
