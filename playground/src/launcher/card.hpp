#pragma once
// What an experience shows on the launcher: its card's texts and colours,
// the variants Space steps through, the child a launch runs and the live
// preview. Each experience's card is in the table of experiences.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/required.hpp"
#include "launcher/packed_color.hpp"

namespace vantok::playground::launcher {

struct ScenePreviews;
struct SceneFrame;

struct Accents {
  PackedColor primary;
  PackedColor secondary;
};

inline constexpr std::size_t kMaxVariants = 4;

// A plot of the plotter's card: what one variant previews and launches.
struct CardPlot {
  std::string_view expression;
  bool bloom = false;  // the preview glows
};

struct Card {
  std::string_view icon;
  std::string_view title;
  std::string_view short_name;
  std::string_view description;
  std::string_view badge;
  std::string_view hint;
  Accents accents{};
  // The variants' labels, the first ones of the array; the rest stay empty.
  std::array<std::string_view, kMaxVariants> variant_names{};
  // The line shown for 2.2 s after a pulse, by variant, or by pulse count
  // when `pulse_by_count`.
  std::array<std::string_view, kMaxVariants> pulse_lines{};
  bool pulse_by_count = false;
  // The line under the preview while no pulse is recent; none without.
  std::optional<std::string_view> (*idle_line)(double time, std::uint64_t variant) = nullptr;
  // The plotter's plots, one per variant; the other cards have none.
  std::array<CardPlot, kMaxVariants> plots{};
  // The child's arguments for a variant (below the variant count), subcommand
  // first; without it the subcommand alone.
  std::vector<std::string> (*launch)(const Card& card, std::uint64_t variant) = nullptr;
  Required<void(ScenePreviews& previews, const SceneFrame& frame)> preview;

  static constexpr std::uint64_t count(const std::array<std::string_view, kMaxVariants>& texts) {
    std::uint64_t n = 0;
    while (n < texts.size() && !texts[n].empty()) ++n;
    return n;
  }
  constexpr std::uint64_t variant_count() const { return count(variant_names); }
  constexpr std::uint64_t pulse_count() const { return count(pulse_lines); }
  constexpr std::uint64_t plot_count() const {
    std::uint64_t n = 0;
    while (n < plots.size() && !plots[n].expression.empty()) ++n;
    return n;
  }
  // The variant a counter stands for: what the launch and the preview receive.
  constexpr std::uint64_t variant_of(std::uint64_t counter) const { return counter % variant_count(); }
  // Every text is there, a pulse line for every variant and plots for all or
  // none (the preview is Required: a card without one does not compile).
  constexpr bool complete() const {
    const bool texts = !icon.empty() && !title.empty() && !short_name.empty() && !description.empty() &&
                       !badge.empty() && !hint.empty();
    const bool pulses = pulse_by_count ? pulse_count() > 0 : pulse_count() == variant_count();
    const bool plotted = plot_count() == 0 || plot_count() == variant_count();
    return texts && variant_count() > 0 && pulses && plotted;
  }
};

}  // namespace vantok::playground::launcher
