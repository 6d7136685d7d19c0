#pragma once
// What the pet says: its menu labels, its hint, and the pick of a reply line
// that never repeats the last one for the same situation.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "wavelorn_pet/pet/speech.hpp"

namespace vantok::playground::wavelorn_pet {

// Menu items in order; the index is the item's action.
enum class MenuAction : std::uint8_t { Feed = 0, Bubbles = 1, Nap = 2 };

inline constexpr std::array<std::string_view, 3> kMenuLabelsEnglish = {"Feed dried fish", "Blow bubbles", "Take a nap"};
inline constexpr std::array<std::string_view, 3> kMenuLabelsChinese = {"喂小鱼干", "吹泡泡", "让它打个盹"};

inline const std::array<std::string_view, 3>& menu_labels(bool chinese) {
  return chinese ? kMenuLabelsChinese : kMenuLabelsEnglish;
}

inline std::string_view hint_text(bool chinese) { return chinese ? "右键点我，一起玩" : "Right-click me to play"; }

// One of `lines` (never empty), uniformly at random among those other than
// the one last chosen for (kind, rule) when there are two or more.
std::string_view choose_line(Speech& speech, std::uint8_t kind, std::uint32_t rule,
                             std::span<const std::string> lines);

}  // namespace vantok::playground::wavelorn_pet
