#pragma once
// A list of runs that means to cover every experience (the pseudo-terminal
// tests, the benchmarks on the real executable) names each experience of the
// table by its subcommand or alias, the first argument of a run, or leaves it
// out by name. A new experience stops the build of each list that does
// neither, and the error names it:
//
//   static_assert(every_experience::Covered<every_experience::first_missing(runs(), {"watch"})>::value);
//
// fails as "In instantiation of 'struct ...Covered<...Missing{"tenth"}>'".

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "program/experience_table.hpp"

namespace vantok::playground::every_experience {

// An experience's name, kept as a value the compiler shows in its error.
struct Missing {
  char name[32]{};
  constexpr Missing() = default;
  constexpr explicit Missing(std::string_view text) { std::ranges::copy(text.substr(0, sizeof name - 1), name); }
};

// The first experience that no run's first argument names and that is not
// left out; none when each is named.
template <class Run>
constexpr Missing first_missing(const std::vector<Run>& runs, std::initializer_list<std::string_view> left_out) {
  for (const Experience& e : kExperiences) {
    const auto names = [&](std::string_view n) { return n == e.name || (!e.alias.empty() && n == e.alias); };
    const bool run = std::ranges::any_of(runs, [&](const Run& r) { return !r.args.empty() && names(r.args[0]); });
    if (!run && std::ranges::none_of(left_out, names)) return Missing(e.name);
  }
  return Missing();
}

template <Missing missing>
struct Covered {
  static_assert(missing.name[0] == '\0',
                "the list has no run of the experience named in this instantiation: add one, or leave it out by name");
  static constexpr bool value = true;
};

}  // namespace vantok::playground::every_experience
