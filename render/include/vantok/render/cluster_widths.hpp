#pragma once
// How the user's terminal lays out the grapheme clusters terminals disagree
// about: an emoji presentation selector after a narrow pictograph, a text
// presentation selector after a wide one, skin-tone modifiers, joiner
// sequences, keycaps, flag pairs and conjoining Hangul jamo. Each is measured
// once by writing a sample and reading the cursor back; a kind not measured
// keeps the rules of text.hpp (one cell per cluster, as wide as its base,
// widened by the emoji selector). A cluster no sample stands for is as wide
// as its base and marks are where the terminal puts them. The same exchange
// asks whether the terminal draws double-width lines at all.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "vantok/render/io_error.hpp"
#include "vantok/render/mode_states.hpp"

namespace vantok::render {

enum class ClusterKind : std::uint8_t { EmojiSelector, TextSelector, Modifier, Joiner, Keycap, FlagPair, Jamo, Count };
// Follows the enum: every kind before Count is sampled and has its slot.
inline constexpr std::size_t kClusterKinds = static_cast<std::size_t>(ClusterKind::Count);

// The sample a kind is measured with. The joiner sample is three wide
// pictographs: two columns when the terminal joins them, six when not. The
// jamo sample is a leading consonant and a vowel: two columns when the vowel
// joins the syllable, three when it is a narrow character of its own.
std::string_view cluster_sample(ClusterKind kind);

struct ClusterWidths {
  // Columns the cursor advanced over each kind's sample; none when unmeasured.
  std::array<std::optional<std::uint8_t>, kClusterKinds> advance{};
  // Whether a line made double width or height (ESC # 3, 4, 6) holds half
  // the columns: some terminals keep every line single width. Unmeasured,
  // it does.
  std::optional<bool> double_size_lines;

  bool draws_double_size_lines() const { return double_size_lines.value_or(true); }

  std::optional<std::uint8_t> measured(ClusterKind kind) const { return advance[static_cast<std::size_t>(kind)]; }
  // Whether `c`, which the grapheme rules join to the cluster ending in
  // `previous`, starts a cell of its own on this terminal.
  bool splits(char32_t previous, char32_t c) const;
  // Whether `c`, which the grapheme rules start a cluster with, joins the
  // cell before on this terminal.
  bool joins(char32_t previous, char32_t c) const;
  // Columns of one cell's text: a cluster this terminal keeps together.
  std::size_t width(std::string_view cluster) const;
  // Columns of a code point that starts a cell.
  std::size_t char_width(char32_t c) const;

  // The widths of the terminal on standard input and output: the answer of
  // an earlier probe that asked for them (StartQueries::cluster_widths),
  // else an exchange of their own. Fails as a probe does.
  static std::expected<ClusterWidths, IoError> probe(std::chrono::nanoseconds timeout);
  // The same, with the states of `modes` asked in that exchange, for
  // ModeStates::take.
  static std::expected<ClusterWidths, IoError> probe(std::chrono::nanoseconds timeout,
                                                     std::span<const ModeQuery> modes);

  friend bool operator==(const ClusterWidths&, const ClusterWidths&) = default;

 private:
  // The kind's sample took more than the one cell the kind would make.
  bool drawn_apart(ClusterKind kind) const;
};

}  // namespace vantok::render
