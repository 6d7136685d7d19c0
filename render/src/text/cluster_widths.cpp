#include "vantok/render/cluster_widths.hpp"

#include <algorithm>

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

}  // namespace

std::string_view cluster_sample(ClusterKind kind) {
  switch (kind) {
    case ClusterKind::EmojiSelector: return "\u2764\uFE0F";
    case ClusterKind::TextSelector: return "\u231A\uFE0E";
    case ClusterKind::Modifier: return "\U0001F44D\U0001F3FD";
    case ClusterKind::Joiner: return "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    case ClusterKind::Keycap: return "1\uFE0F\u20E3";
    case ClusterKind::FlagPair: return "\U0001F1EB\U0001F1F7";
  }
  return {};
}

// A sample wider than the one cell its kind would make was drawn as cells of
// their own: a modifier or a flag's second half in two more columns, a
// joined pictograph in four more.
bool ClusterWidths::splits(char32_t previous, char32_t c) const {
  const auto split = [&](ClusterKind kind) {
    const auto a = measured(kind);
    return a && *a > 2;
  };
  if (is_skin_tone(c)) return split(ClusterKind::Modifier);
  if (previous == kJoiner) return split(ClusterKind::Joiner);
  if (is_regional_indicator(previous) && is_regional_indicator(c)) return split(ClusterKind::FlagPair);
  return false;
}

std::size_t ClusterWidths::width(std::string_view cluster) const {
  const std::size_t plain = text::grapheme_width(4, false, cluster, 0);
  const auto [base, n] = text::decode(cluster);
  const std::string_view rest = cluster.substr(n);
  // A cell is one or two columns wide.
  const auto learned = [&](ClusterKind kind) { return std::min<std::size_t>(measured(kind).value_or(0), 2); };
  const std::size_t base_width = text::char_width(base, false);
  if (learned(ClusterKind::Keycap) != 0 && contains(rest, kKeycap)) return learned(ClusterKind::Keycap);
  if (is_regional_indicator(base)) return std::max(plain, char_width(base));
  if (learned(ClusterKind::EmojiSelector) != 0 && base_width == 1 && contains(rest, kEmojiSelector)) {
    return learned(ClusterKind::EmojiSelector);
  }
  if (learned(ClusterKind::TextSelector) != 0 && base_width == 2 && contains(rest, kTextSelector)) {
    return learned(ClusterKind::TextSelector);
  }
  return plain;
}

// Each half of a flag the terminal splits takes half the pair's width.
std::size_t ClusterWidths::char_width(char32_t c) const {
  if (const auto pair = measured(ClusterKind::FlagPair); pair && *pair > 2 && is_regional_indicator(c)) {
    return std::min<std::size_t>(*pair / 2u, 2);
  }
  return text::char_width(c, false);
}

}  // namespace vantok::render
