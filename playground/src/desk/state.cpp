/*
 * Supplies the desk's starting content and looks up pages by id. The result of page_position is an
 * index into kPages, so it follows the order of that table.
 */
#include "desk/state.hpp"

namespace vantok::playground::desk {

// Escapes keep the combining accent and the zero-width joiner visible here.
const std::string_view kDemoNotes =
    "# A little room for ideas\n"
    "\n"
    "Make useful things feel delightful.\n"
    "Keep the motion soft.\n"
    "Let the details feel intentional.\n"
    "\n"
    "- Try the orbit with your mouse\n"
    "- Run a flow, then explore\n"
    "  while it works in the background.\n"
    "- Open the command palette with F1\n"
    "\n"
    "\u4e2d\u6587\u3001e\u0301 \u548c \U0001F469\U0001F3FD\u200D\U0001F4BB "
    "\u90fd\u53ef\u4ee5\u5728\u8fd9\u91cc\u7f16\u8f91\u3002";

std::optional<std::size_t> page_position(std::string_view id) {
  for (std::size_t i = 0; i < kPages.size(); ++i) {
    if (kPages[i].id == id) return i;
  }
  return std::nullopt;
}

DeskApp desk_demo_data() {
  DeskApp app;
  // The list must not be empty, because inspected_flow falls back to its first entry. The id
  // "orbit" is also DeskApp's default selection, so the inspector and the table agree from the
  // first frame.
  app.flows = {
      {"orbit", "Orbit / daily digest", "Every morning", 128},
      {"prism", "Prism / design sync", "On demand", 84},
      {"bloom", "Bloom / release notes", "On demand", 56},
      {"tide", "Tide / inbox sweep", "Every hour", 213},
  };
  app.notes = std::string(kDemoNotes);
  app.activity.push_back({"Workspace ready. Everything here runs locally.", 2});
  return app;
}

}  // namespace vantok::playground::desk
