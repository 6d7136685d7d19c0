#pragma once
// What the pet says: its menu items, its hint, and the pick of a reply line
// that never repeats the last one for the same situation.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "wavelorn_pet/pet/speech.hpp"

namespace vantok::playground::wavelorn_pet {

// What choosing a menu item does.
enum class MenuAction : std::uint8_t { Feed, Bubbles, Nap };

// One item of the right-click menu: its label in each language and its action.
struct MenuItem {
  std::string_view english;
  std::string_view chinese;
  MenuAction action;

  constexpr std::string_view label(bool in_chinese) const { return in_chinese ? chinese : english; }
};

// The menu's items, top to bottom; the menu's height and its hit test follow
// from this table.
inline constexpr std::array kMenuItems{
    MenuItem{"Feed dried fish", "喂小鱼干", MenuAction::Feed},
    MenuItem{"Blow bubbles", "吹泡泡", MenuAction::Bubbles},
    MenuItem{"Take a nap", "让它打个盹", MenuAction::Nap},
};

inline std::string_view hint_text(bool chinese) { return chinese ? "右键点我，一起玩" : "Right-click me to play"; }

// One of `lines` (never empty), uniformly at random among those other than
// the one last chosen for (kind, rule) when there are two or more.
std::string_view choose_line(Speech& speech, std::uint8_t kind, std::uint32_t rule,
                             std::span<const std::string> lines);

}  // namespace vantok::playground::wavelorn_pet
