#pragma once
// The desk's headless verification: two scripted runs of real desk runtimes.

#include "common/error.hpp"

namespace vantok::playground::desk {

// The pages, flows, modals, notes and effects, then `verify_desk_windows`.
Result verify_desk_pages();
// The spatial desk page and its floating windows, on a runtime of its own.
Result verify_desk_windows();

}  // namespace vantok::playground::desk
