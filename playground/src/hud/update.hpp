#pragma once
// How each message changes the HUD's model, and the lines it types into the
// shell through the injection channel.

#include <optional>
#include <string>
#include <string_view>

#include "hud/message.hpp"
#include "hud/state.hpp"
#include "vantok/render/channel.hpp"
#include "vantok/tui/runtime/update_context.hpp"

namespace vantok::playground::hud {

// Text typed into the shell, one complete line per item.
using InjectionSender = render::ChannelSender<std::string>;
using InjectionReceiver = render::ChannelReceiver<std::string>;

// The flash of a sent macro ends this long after it was sent.
inline constexpr std::string_view kFlashTimer = "hud-flash";
inline constexpr tui::Duration kFlashDelay = std::chrono::milliseconds(700);

// A node id as the tree reports it: decimal, one leading "+" allowed.
std::optional<std::size_t> parse_node_id(std::string_view id);

// Only a running command's spinner shows the tick.
bool spinner_turns(const HudState& state);

// `shell`: the program the session runs; cd lines are quoted for it.
void hud_update(const InjectionSender& injection, std::string_view shell, HudState& state, HudMessage message,
                tui::UpdateContext& context);

}  // namespace vantok::playground::hud
