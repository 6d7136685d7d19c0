/*
 * Runs write_file_atomically against real file system objects in a temporary folder and checks
 * what is left there: text, mode, inode, link count and number of names. One table pairs a
 * function that prepares a target with one that inspects the folder afterwards. A second table
 * does the write in a forked child under a file size limit; the child reports through its exit
 * status and the parent inspects the files. The pipe test runs a reader thread beside the write.
 * Both table loops call TearDown and SetUp by hand, so that a case starts from an empty folder.
 */
#include "common/output_file.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vantok::playground {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view NEW_TEXT = "<svg>new</svg>";

// Reads until end of file, so on a pipe it returns only once the writers have closed. A file that
// cannot be opened gives an empty string, not an error.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_plain(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

struct stat lstat_of(const fs::path& path) {
  struct stat st{};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

mode_t file_mode(const fs::path& path) { return lstat_of(path).st_mode & 07777; }

// umask can only be read by setting it, so the mask is 0 for a moment before it is put back; a
// file another thread created in between would get wider permissions.
mode_t umask_now() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Names in `dir` besides the expected ones: a temporary file left over.
std::size_t entries(const fs::path& dir) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++count;
  return count;
}

class OutputFileTarget : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_); }
  // Removing a name needs write permission on its folder, so "readonly" gets its owner bits back
  // before remove_all. The folder is absent in other cases, hence the ignored error.
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir_ / "readonly", fs::perms::owner_all, ignored);
    fs::remove_all(dir_);
  }
  fs::path dir_ = fs::temp_directory_path() / ("vantok-output-file-" + std::to_string(::getpid()));
};

TEST_F(OutputFileTarget, ReplacesRegularFilesAndWritesDevicesAndPipesInPlace) {
  struct Case {
    const char* name;
    // Prepares the target; the path to write, or none when this system
    // cannot make it.
    std::function<std::optional<fs::path>(const fs::path&)> make;
    bool succeeds;
    std::function<void(const fs::path&)> check;
  };
  const Case cases[] = {
      {"new file",
       [](const fs::path& dir) { return std::optional(dir / "new.svg"); }, true,
       [](const fs::path& dir) {
         EXPECT_EQ(read_file(dir / "new.svg"), NEW_TEXT);
         // With a umask of 022 this expects 0666 & ~022 = 0644, the mode that plain creation would
         // give.
         EXPECT_EQ(file_mode(dir / "new.svg"), 0666 & ~umask_now());
         EXPECT_EQ(entries(dir), 1u) << "no temporary file left";
       }},
      {"regular file, mode 0640",
       [](const fs::path& dir) {
         write_plain(dir / "old.svg", "old");
         ::chmod((dir / "old.svg").c_str(), 0640);
         return std::optional(dir / "old.svg");
       },
       true,
       [](const fs::path& dir) {
         EXPECT_EQ(read_file(dir / "old.svg"), NEW_TEXT);
         EXPECT_EQ(file_mode(dir / "old.svg"), 0640u);
         EXPECT_EQ(entries(dir), 1u);
       }},
      {"symbolic link",
       [](const fs::path& dir) {
         fs::create_directories(dir / "elsewhere");
         write_plain(dir / "elsewhere" / "target.svg", "old");
         fs::create_symlink(dir / "elsewhere" / "target.svg", dir / "link.svg");
         return std::optional(dir / "link.svg");
       },
       true,
       [](const fs::path& dir) {
         EXPECT_TRUE(fs::is_symlink(dir / "link.svg")) << "the link stays a link";
         EXPECT_EQ(read_file(dir / "elsewhere" / "target.svg"), NEW_TEXT);
         EXPECT_EQ(entries(dir / "elsewhere"), 1u);
       }},
      {"symbolic link to nothing yet",
       [](const fs::path& dir) {
         fs::create_symlink(dir / "later.svg", dir / "dangling.svg");
         return std::optional(dir / "dangling.svg");
       },
       true,
       [](const fs::path& dir) {
         EXPECT_TRUE(fs::is_symlink(dir / "dangling.svg"));
         EXPECT_EQ(read_file(dir / "later.svg"), NEW_TEXT);
       }},
      {"hard link",
       [](const fs::path& dir) {
         write_plain(dir / "first.svg", "old");
         fs::create_hard_link(dir / "first.svg", dir / "second.svg");
         return std::optional(dir / "first.svg");
       },
       true,
       [](const fs::path& dir) {
         EXPECT_EQ(read_file(dir / "first.svg"), NEW_TEXT);
         EXPECT_EQ(read_file(dir / "second.svg"), "old") << "the other name keeps the old picture";
         // Different inodes show that the write put a new file under one name. Rewriting the
         // shared inode would have changed second.svg as well.
         EXPECT_NE(lstat_of(dir / "first.svg").st_ino, lstat_of(dir / "second.svg").st_ino);
         EXPECT_EQ(entries(dir), 2u);
       }},
      {"character device",
       [](const fs::path& dir) -> std::optional<fs::path> {
         // The null device's numbers, on a node of the test's own.
         if (::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return std::nullopt;
         return dir / "null";
       },
       true, [](const fs::path& dir) { EXPECT_TRUE(S_ISCHR(lstat_of(dir / "null").st_mode)); }},
      {"full character device",
       [](const fs::path& dir) -> std::optional<fs::path> {
         // On Linux a write to the full device fails with ENOSPC, so the helper has to report an
         // error and leave the node a device.
         if (::mknod((dir / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) return std::nullopt;
         return dir / "full";
       },
       false, [](const fs::path& dir) { EXPECT_TRUE(S_ISCHR(lstat_of(dir / "full").st_mode)) << "not replaced"; }},
      {"read-only folder",
       [](const fs::path& dir) -> std::optional<fs::path> {
         fs::create_directories(dir / "readonly");
         write_plain(dir / "readonly" / "kept.svg", "old");
         ::chmod((dir / "readonly").c_str(), 0555);
         // Permissions do not stop the superuser.
         if (::geteuid() == 0) return std::nullopt;
         // The old file was written before the chmod, because a folder of mode 0555 lets its owner
         // neither create nor rename names inside it.
         return dir / "readonly" / "kept.svg";
       },
       false, [](const fs::path& dir) { EXPECT_EQ(read_file(dir / "readonly" / "kept.svg"), "old"); }},
      {"missing folder",
       [](const fs::path& dir) { return std::optional(dir / "missing" / "x.svg"); }, false,
       [](const fs::path& dir) { EXPECT_FALSE(fs::exists(dir / "missing")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const std::optional<fs::path> path = c.make(dir_);
    if (!path) continue;
    const Result written = write_file_atomically(path->string(), NEW_TEXT);
    // A mismatch ends the whole test, not just this case: the lines below read the error or check
    // the folder according to the expected outcome.
    ASSERT_EQ(written.has_value(), c.succeeds) << (written ? "" : written.error().display());
    if (!written) {
      // rfind with start 0 can match only at the front, so this tests that the message begins with
      // the path.
      EXPECT_EQ(written.error().display().rfind(path->string() + ": ", 0), 0u) << written.error().display();
    }
    c.check(dir_);
  }
}

// A write cut short by the file size limit (in a child, whose limit dies
// with it) leaves the old picture whole under every name, and no temporary
// file. The helper itself makes the limit fail the write rather than kill.
TEST_F(OutputFileTarget, WriteCutShortKeepsTheOldFileWhole) {
  constexpr std::string_view kOld = "<svg>old</svg>";
  constexpr rlim_t kLimit = 1024;
  // 5 + 8192 + 6 = 8203 bytes, well past the limit of 1024, while the 14 bytes of the old text
  // stay under it.
  const std::string big = "<svg>" + std::string(8 * kLimit, 'x') + "</svg>";
  struct Case {
    const char* name;
    // Names of the one old file, the one written first.
    std::vector<std::string> names;
    // Written through a symbolic link to the first name.
    bool through_symlink;
  };
  const Case cases[] = {
      {"one link", {"lone.svg"}, false},
      {"two hard links", {"first.svg", "second.svg"}, false},
      {"three hard links", {"a.svg", "b.svg", "c.svg"}, false},
      {"symbolic link to a hard-linked file", {"first.svg", "second.svg"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    write_plain(dir_ / c.names[0], kOld);
    ::chmod((dir_ / c.names[0]).c_str(), 0640);
    for (std::size_t i = 1; i < c.names.size(); ++i) fs::create_hard_link(dir_ / c.names[0], dir_ / c.names[i]);
    fs::path target = dir_ / c.names[0];
    if (c.through_symlink) {
      target = dir_ / "link.svg";
      fs::create_symlink(dir_ / c.names[0], target);
    }
    const std::size_t before = entries(dir_);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves only through _exit, which skips the fixture's TearDown; a normal return
    // would remove the folder the parent is about to inspect.
    if (child == 0) {
      const rlimit limit{kLimit, kLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
      const Result written = write_file_atomically(target.string(), big);
      if (written) ::_exit(1);
      // The process keeps the signal's default action, unblocked, none owed.
      struct sigaction action{};
      // The null new action and null set below make sigaction and pthread_sigmask report the
      // current state without changing it.
      sigset_t blocked{};
      sigset_t pending{};
      ::sigaction(SIGXFSZ, nullptr, &action);
      ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
      ::sigpending(&pending);
      if (action.sa_handler != SIG_DFL || ::sigismember(&blocked, SIGXFSZ) || ::sigismember(&pending, SIGXFSZ)) {
        ::_exit(4);
      }
      const std::string shown = written.error().display();
      // The existing style: the path, then the system's message.
      ::_exit(shown.rfind(target.string() + ": File too large", 0) == 0 ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The default action of SIGXFSZ ends the process, so a write that let the signal through would
    // show up here as a killed child.
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: the write succeeded, 2: another message, 3: no limit, 4: the size-limit signal's handling changed";
    for (const std::string& name : c.names) {
      EXPECT_EQ(read_file(dir_ / name), kOld) << name;
      EXPECT_EQ(file_mode(dir_ / name), 0640u) << name;
    }
    // With three hard links this stays 3; a new file renamed over a.svg would report 1.
    EXPECT_EQ(lstat_of(dir_ / c.names[0]).st_nlink, c.names.size()) << "the links stay one file";
    EXPECT_EQ(entries(dir_), before) << "no temporary file left";
  }
}

// A named pipe's reader gets the whole text; the pipe stays a pipe.
TEST_F(OutputFileTarget, NamedPipeReaderGetsTheText) {
  const fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // Opening one end of a FIFO normally blocks until the other end is opened, so the reader has to
  // wait in a thread of its own while the write runs.
  std::thread reader([&] { received = read_file(fifo); });
  const Result written = write_file_atomically(fifo.string(), NEW_TEXT);
  // Joining first makes `received` readable without a race; the reader finishes when the writing
  // end is closed.
  reader.join();
  EXPECT_TRUE(written.has_value());
  EXPECT_EQ(received, NEW_TEXT);
  EXPECT_TRUE(S_ISFIFO(lstat_of(fifo).st_mode));
}

}  // namespace
}  // namespace vantok::playground
