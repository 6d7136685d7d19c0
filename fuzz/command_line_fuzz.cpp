// The command-line parsers on any arguments (NUL separates them): every
// message is valid UTF-8 without a control byte but the line end, so no
// argument can reach the user's terminal as a control sequence.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "program/command_line.hpp"
#include "program/experience.hpp"
#include "doctor/command.hpp"
#include "fuzz_args.hpp"
#include "fuzz_check.hpp"
#include "vantok/render/text.hpp"

namespace {

void check_message(std::string_view text) {
  FUZZ_CHECK(vantok::render::text::is_valid_utf8(text));
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, n] = vantok::render::text::decode(text.substr(i));
    FUZZ_CHECK(c == '\n' || !(c < 0x20 || (c >= 0x7F && c < 0xA0)));
    i += n;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> args = fuzz_args(data, size);
  using namespace vantok::playground;
  const auto outcome = cli::parse(build_command(), args);
  if (const auto* exit = std::get_if<cli::Exit>(&outcome)) {
    check_message(exit->text);
  } else {
    const Args chosen = read_args(std::get<cli::Matches>(outcome));
    if (chosen.experience && chosen.experience->name == "hud") (void)read_hud(*chosen.matches);
    if (chosen.experience && chosen.experience->name == "pet") (void)read_pet(*chosen.matches);
  }
  if (const auto doctor = doctor::parse_doctor_args(args); !doctor) check_message(doctor.error().debug());
  return 0;
}
