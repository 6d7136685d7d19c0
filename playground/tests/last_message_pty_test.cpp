// The terminal hangs up under a running experience while SIGHUP is ignored
// (as under nohup, or a shell that traps it): the program's terminal fails
// with EIO, and its last message cannot be written where standard error
// goes, whether that is the dead terminal, a full device or a closed
// descriptor. It ends with status 1, not an abort with a core. (The HUD's
// session may also see the hang-up as its end before any write fails.)

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "vantok/render/text.hpp"
#include "vantok/test_support/fake_terminal.hpp"

namespace vantok::playground {
namespace {

using test_support::FakeTerminal;

struct ExperienceRun {
  const char* name;
  const char* args;        // after the executable, for the shell
  std::string_view drawn;  // written once the experience runs
  // An overlay ends on a hang-up as on its hot key (status 0), unless a
  // write to the terminal failed first (status 1).
  bool gone_is_an_end = false;
};

const ExperienceRun kExperienceRuns[] = {
    {"voxel", "voxel", "V O X E L"},
    {"doctor", "doctor", "VANTOK DOCTOR"},
    {"hud", "hud -- cat", "vantok HUD", true},
};

struct StandardError {
  const char* name;
  const char* redirection;
};

const StandardError kStandardErrors[] = {
    {"terminal", ""},
    {"full", " 2>/dev/full"},
    {"closed", " 2>&-"},
};

struct Case {
  ExperienceRun experience;
  StandardError standard_error;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.experience.name << ", stderr " << c.standard_error.name; }

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.experience.name) + "_stderr_" + info.param.standard_error.name;
}

// The end of what the program wrote, readable.
std::string last_bytes(std::string_view out) {
  return render::text::escape_debug(out.substr(out.size() - std::min<std::size_t>(out.size(), 400)));
}

class LastMessage : public ::testing::TestWithParam<Case> {};

TEST_P(LastMessage, HangUpWithSighupIgnoredEndsWithStatusOne) {
  const Case& c = GetParam();
  // The shell ignores SIGHUP, and the program inherits that.
  const std::string line =
      std::string("trap '' HUP; exec \"$0\" ") + c.experience.args + c.standard_error.redirection;
  FakeTerminal term({"/bin/sh", "-c", line, VANTOK_EXECUTABLE}, {}, {30, 120, 1200, 600},
                    {"SHELL=/bin/sh", "HOME=/nonexistent"});
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for(c.experience.drawn)) << last_bytes(term.output());
  term.hang_up();
  const std::optional<int> status = term.wait_exit();
  ASSERT_TRUE(status.has_value()) << "still running after the hang-up";
  if (c.experience.gone_is_an_end && *status == 0) return;
  EXPECT_EQ(*status, 1) << "128 + 6 is an abort";
}

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const ExperienceRun& e : kExperienceRuns) {
    for (const StandardError& s : kStandardErrors) out.push_back({e, s});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Ways, LastMessage, ::testing::ValuesIn(cases()), case_name);

}  // namespace
}  // namespace vantok::playground
