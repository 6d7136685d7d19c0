#pragma once
// The voxel app's messages: what the input observer, the frame subscription,
// the view's mouse handling and the guide's button hand to the update.

#include <cstdint>
#include <variant>

#include <vantok/render/input_event.hpp>
#include <vantok/render/terminal_probe.hpp>
#include <vantok/tui/runtime/frame_clock.hpp>

namespace vantok::playground::voxel {

namespace msg {
struct Key { render::KeyEvent event; };
struct Capabilities { render::InputCapabilities caps; };
struct Focus { bool gained; };
struct Frame { tui::FrameTime time; };
struct Move { double forward; double strafe; };
struct MouseLook { double dyaw; double dpitch; };
struct Look { double yaw; double pitch; };
struct Jump {};
struct FlyDown {};
struct Mine {};
struct Place {};
struct SelectSlot { std::size_t slot; };
struct CycleSlot { std::int32_t delta; };
struct ToggleFlight {};
struct ToggleNight {};
struct Respawn {};
struct TogglePause {};
struct ToggleHelp {};
struct Escape {};
struct Quit {};
}  // namespace msg

// The variant index is the message's number; 3 (Frame) to 15 (Respawn) are
// the messages a frozen game drops.
using Msg = std::variant<msg::Key, msg::Capabilities, msg::Focus, msg::Frame, msg::Move, msg::MouseLook, msg::Look,
                         msg::Jump, msg::FlyDown, msg::Mine, msg::Place, msg::SelectSlot, msg::CycleSlot,
                         msg::ToggleFlight, msg::ToggleNight, msg::Respawn, msg::TogglePause, msg::ToggleHelp,
                         msg::Escape, msg::Quit>;

}  // namespace vantok::playground::voxel
