/*
 * Gives desk_update a single input type by joining small data-only structs in one variant. An
 * empty struct is a bare command, while the others carry the id, text, version or pointer that the
 * change needs.
 */
#pragma once
// The desk's messages: what its bindings, tick, event mapper, controls,
// timers and background task hand to `desk_update`. Declaration order is
// the variant order.

#include <cstdint>
#include <string>
#include <variant>

#include <vantok/tui/widgets/canvas_pointer.hpp>

#include "desk/desktop.hpp"
#include "desk/state.hpp"

namespace vantok::playground::desk {

namespace msg {
struct Tick {};
struct Resized { std::uint16_t width = 0; std::uint16_t height = 0; };
struct ShowPage { std::string id; };
struct CycleTheme {};
struct SetQuiet { bool value = false; };
struct OpenModal { DeskModal modal = DeskModal::Commands; };
struct CloseModal {};
struct Escape {};
// Keys and palette commands share this route by name: desk_builder sends "quiet", "next" and
// "quit" through it.
struct RunCommand { std::string id; };
struct RunFlow {};
struct SetFilter { std::string text; };
struct SelectFlow { std::string id; };
struct ToggleSort {};
struct SetFlowName { std::string text; };
struct CreateFlow {};
struct EditNotes { std::string text; };
struct SaveNotes { std::uint64_t version = 0; };
// Carries the text along with its version, so what was saved can be recorded as a pair even if the
// notes have been edited since.
struct NotesSaved { std::uint64_t version = 0; std::string text; };
struct SelectMotion { std::uint64_t index = 0; };
struct ReplayMotion {};
struct ToggleExpanded {};
struct OrbitPointer { tui::CanvasPointer pointer; };
struct Notify { std::string text; };
// DeskApp holds one toast at a time, so the id tells a late dismissal apart from a newer toast.
struct DismissToast { std::uint64_t id = 0; };
// Wraps the desktop's own variant, so Desktop::update can take the inner message whole; F5 sends
// ToggleDesk this way.
struct Desk { DesktopMsg message; };
}  // namespace msg

using DeskMsg = std::variant<msg::Tick, msg::Resized, msg::ShowPage, msg::CycleTheme, msg::SetQuiet, msg::OpenModal,
                             msg::CloseModal, msg::Escape, msg::RunCommand, msg::RunFlow, msg::SetFilter,
                             msg::SelectFlow, msg::ToggleSort, msg::SetFlowName, msg::CreateFlow, msg::EditNotes,
                             msg::SaveNotes, msg::NotesSaved, msg::SelectMotion, msg::ReplayMotion,
                             msg::ToggleExpanded, msg::OrbitPointer, msg::Notify, msg::DismissToast, msg::Desk>;

}  // namespace vantok::playground::desk
