#include "vantok/render/cluster_widths.hpp"

#include <algorithm>

#include "text/code_points.hpp"
#include "vantok/render/text.hpp"

namespace vantok::render {
namespace {

constexpr char32_t kJoiner = 0x200D;
constexpr char32_t kEmojiSelector = 0xFE0F;
constexpr char32_t kTextSelector = 0xFE0E;
constexpr char32_t kKeycap = 0x20E3;

bool is_regional_indicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
bool is_skin_tone(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }

bool contains(std::string_view text, char32_t wanted) {
  for (std::size_t pos = 0; pos < text.size();) {
    const auto [c, n] = text::decode(text.substr(pos));
    if (c == wanted) return true;
    pos += n;
  }
  return false;
}

// In ClusterKind order.
constexpr auto kClusterSamples = std::to_array<std::string_view>({
    "\u2764\uFE0F",                                // EmojiSelector
    "\u231A\uFE0E",                                // TextSelector
    "\U0001F44D\U0001F3FD",                        // Modifier
    "\U0001F468\u200D\U0001F469\u200D\U0001F467",  // Joiner
    "1\uFE0F\u20E3",                               // Keycap
    "\U0001F1EB\U0001F1F7",                        // FlagPair
    "\u1100\u1161",                                // Jamo
});
static_assert(kClusterSamples.size() == kClusterKinds, "each cluster kind needs a sample in kClusterSamples");

}  // namespace

std::string_view cluster_sample(ClusterKind kind) {
  const auto k = static_cast<std::size_t>(kind);
  return k < kClusterSamples.size() ? kClusterSamples[k] : std::string_view{};
}

// A sample wider than the one cell its kind would make was drawn as cells of
// their own: a modifier or a flag's second half in two more columns, a
// joined pictograph in four more, a vowel jamo in one more.
bool ClusterWidths::drawn_apart(ClusterKind kind) const {
  const auto a = measured(kind);
  return a && *a > 2;
}

bool ClusterWidths::splits(char32_t previous, char32_t c) const {
  if (is_skin_tone(c)) return drawn_apart(ClusterKind::Modifier);
  if (previous == kJoiner) return drawn_apart(ClusterKind::Joiner);
  if (is_regional_indicator(previous) && is_regional_indicator(c)) return drawn_apart(ClusterKind::FlagPair);
  // xterm, kitty and tmux all draw a second leading consonant as a syllable
  // block of its own.
  if (text::is_hangul_leading(c)) return true;
  if (text::is_hangul_medial(c)) return drawn_apart(ClusterKind::Jamo);
  return false;
}

// A terminal that keeps joined pictographs in one cell (tmux) joins a wide
// character to any joiner, also one after a character that is not a
// pictograph.
bool ClusterWidths::joins(char32_t previous, char32_t c) const {
  const auto joined = measured(ClusterKind::Joiner);
  return previous == kJoiner && joined && *joined <= 2 && text::char_width(c, false) == 2;
}

std::size_t ClusterWidths::width(std::string_view cluster) const {
  const std::size_t plain = text::grapheme_width(4, false, cluster, 0);
  const auto [base, n] = text::decode(cluster);
  const std::string_view rest = cluster.substr(n);
  // A cell is one or two columns wide.
  const auto learned = [&](ClusterKind kind) { return std::min<std::size_t>(measured(kind).value_or(0), 2); };
  const std::size_t base_width = text::char_width(base, false);
  // The selector makes a keycap or a narrow pictograph an emoji; on any
  // other base, or without it, the terminals draw the base and its marks.
  const bool emoji = text::takes_emoji_presentation(base) && contains(rest, kEmojiSelector);
  if (learned(ClusterKind::Keycap) != 0 && emoji && contains(rest, kKeycap)) return learned(ClusterKind::Keycap);
  if (is_regional_indicator(base)) return std::max(plain, char_width(base));
  if (learned(ClusterKind::EmojiSelector) != 0 && base_width == 1 && emoji) return learned(ClusterKind::EmojiSelector);
  if (learned(ClusterKind::TextSelector) != 0 && base_width == 2 && contains(rest, kTextSelector)) {
    return learned(ClusterKind::TextSelector);
  }
  return plain;
}

// Each half of a flag the terminal splits takes half the pair's width; a
// vowel or final jamo it draws apart is narrow, one it joins shows nothing
// on its own.
std::size_t ClusterWidths::char_width(char32_t c) const {
  if (const auto pair = measured(ClusterKind::FlagPair); pair && *pair > 2 && is_regional_indicator(c)) {
    return std::min<std::size_t>(*pair / 2u, 2);
  }
  if (text::is_hangul_medial(c) && measured(ClusterKind::Jamo)) return drawn_apart(ClusterKind::Jamo) ? 1 : 0;
  return text::char_width(c, false);
}

}  // namespace vantok::render
