#pragma once
// The voxel app's update: how terminal input, capability reports and frame
// ticks become messages, and what each message does to the world.

#include <optional>

#include <vantok/render/input_event.hpp>
#include <vantok/tui/runtime/runtime_input.hpp>
#include <vantok/tui/runtime/update_context.hpp>

#include "voxel/msg.hpp"
#include "voxel/world.hpp"

namespace vantok::playground::voxel {

using tui::RuntimeInput;

// The input observer: keys, focus changes and the capability report become
// messages; mouse input reaches the app through the view only.
std::optional<Msg> map_input(const RuntimeInput& input);
// The frame subscription.
Msg frame_message(const tui::FrameTime& time);
// The key's message for the current input mode, if it has one; records the
// key in the world's key tracking.
std::optional<Msg> translate_key(World& world, const render::KeyEvent& event);
// Ctrl+C, or a press of the key that quits in both input modes.
bool is_quit_key(const render::KeyEvent& event);

void voxel_update(World& world, Msg message, tui::UpdateContext& ctx);

}  // namespace vantok::playground::voxel
