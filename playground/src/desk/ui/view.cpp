/*
 * Builds the widget tree for one pass from the desk's state and keeps nothing between passes.
 * desk_view stacks it from the back: the workspace, the spatial desk over it, the toast, and a
 * portal in front while a modal is set. Inside the workspace, main_area chooses the navigation by
 * width and wraps page_content in a scroll view, with the status bar below. The width limits are
 * read from app.viewport, so a resize has to reach the state before it shows here.
 */
#include "desk/ui/view.hpp"

#include <algorithm>
#include <chrono>
#include <string_view>

#include <fmt/format.h>
#include <vantok/tui/cell_math.hpp>
#include <vantok/tui/layout/overlay.hpp>
#include <vantok/tui/text.hpp>
#include <vantok/tui/whole_pieces.hpp>
#include <vantok/tui/widgets/scroll_view.hpp>

#include "desk/msg.hpp"
#include "desk/ui/flows_page.hpp"
#include "desk/ui/home_card.hpp"
#include "desk/ui/modal.hpp"
#include "desk/ui/motion_page.hpp"
#include "desk/ui/navigation.hpp"
#include "desk/ui/notes_page.hpp"
#include "desk/ui/overview_page.hpp"
#include "desk/ui/spatial_layer.hpp"

namespace vantok::playground::desk {
namespace {

// An upper limit, as narrow screens get a narrower toast. check_toast_shows in the harness reads a
// box of the same 48 columns, so the two numbers change together.
constexpr std::uint16_t kToastWidth = 48;
constexpr std::uint16_t kModalWidth = 60;

// The key contains the page id, so the viewports of two pages never share a key.
tui::ScrollView page_viewport(const DeskApp& app, const DeskPalette& palette) {
  // At 84 columns the workspace padding leaves 80 for the page, so no minimum is needed; below
  // that the content is held at 78 and the view scrolls sideways when it has less room.
  const std::optional<std::uint16_t> min_width =
      app.viewport.width < kNarrowPageBelow ? std::optional<std::uint16_t>(78) : std::nullopt;
  return tui::ScrollView(page_content(app, palette))
      .key(fmt::format("viewport-{}", app.page))
      .scroll_axis(tui::ScrollAxis::Both)
      .bars(tui::ScrollbarMode::Auto)
      .step_by(3)
      .content_size(min_width, 35)
      .focusable_view(true);
}

tui::Grid main_area(const DeskApp& app, const DeskPalette& palette) {
  tui::Grid content =
      tui::Grid().columns("1fr").rows("3 auto").gap(1).child(desk_header(app, palette)).child(page_viewport(app, palette));
  // The comparison is strict: 107 columns still show the tabs. At 108 the padding takes 4, the
  // sidebar 22 and the gap 2, which leaves the page 80 columns, as many as it has at 84 without
  // the sidebar.
  if (app.viewport.width > kSidebarAbove) {
    return tui::Grid().columns("22 1fr").rows("auto").gap(2).child(desk_sidebar(app, palette)).child(std::move(content));
  }
  return tui::Grid().columns("1fr").rows("3 auto").gap(0).child(desk_nav_tabs(app)).child(std::move(content));
}

// The key hints, each led by two spaces; those that do not fit go, the last first.
constexpr std::string_view kStatusHints = "  F1 commands  F2 palette  F3 motion  F4 explore  F5 float";
// The workspace's left and right padding, and the least gap between the hints and the mode.
constexpr std::uint16_t kStatusPadding = 4;
constexpr std::uint16_t kStatusGap = 2;

// The mode text is measured first and the hints get what remains. At 80 columns in motion that is
// 80 - 4 - 2 - 18 = 56; the five hints need 58, so F5 is dropped. From 82 columns all five fit.
tui::Container status_bar(const DeskApp& app, const DeskPalette& palette) {
  std::string mode = app.quiet ? "STILL  ·  Esc exit " : "LIVE  ·  Esc exit ";
  const std::size_t mode_width = tui::text::measure(mode, std::nullopt, tui::text::TextMetrics{}).width;
  const std::size_t room = tui::cells::sub(tui::cells::sub(app.viewport.width, kStatusPadding), kStatusGap);
  // The sizes are unsigned, so the comparison keeps a mode text wider than the room from wrapping
  // round to a huge width; the hints then get no room at all.
  const std::string_view hints =
      tui::text::whole_pieces(kStatusHints, "  ", room > mode_width ? room - mode_width : 0, tui::text::TextMetrics{});
  return tui::Container(tui::FlexDirection::Row)
      .child(text_label(std::string(hints), palette.muted))
      .child(growing_spacer())
      .child(text_label(std::move(mode), palette.accent));
}

// The left and right padding of 2 each is what kStatusPadding counts as 4. Change one without the
// other and the status bar misjudges its room.
tui::Overlay workspace(const DeskApp& app, const DeskPalette& palette) {
  tui::Grid screen = tui::Grid()
                         .columns("1fr")
                         .rows("auto 1")
                         .gap(1)
                         .padding(0, 2, 0, 2)
                         .style(tui::ThemeStyle{palette.ink, palette.background, 0})
                         .child(main_area(app, palette))
                         .child(status_bar(app, palette));
  return tui::Overlay(std::move(screen)).key("workspace");
}

// The key is made from the toast's id, so a toast that replaces another gets a key of its own even
// when the text is the same.
tui::AnimatedBox toast_box(const DeskApp& app, const DeskPalette& palette, const Toast& toast) {
  tui::Panel panel = tui::Panel()
                         .title("  ✓  A LITTLE UPDATE")
                         .title_style(tui::ThemeStyle{palette.muted, std::nullopt, 0})
                         .border(tui::BorderKind::Rounded)
                         .padding(0, 2, 0, 2)
                         .gap(0)
                         .style(tui::ThemeStyle{palette.ink, palette.surface, 0})
                         .hover_style(tui::ThemeStyle{palette.accent, std::nullopt, 0})
                         .child(tui::Label(toast.text).wrap(tui::text::WrapMode::Word))
                         .child(text_label("Saved in this session", palette.muted));
  return desk_card(app.quiet, fmt::format("toast-{}", toast.id), Millis{0}, std::move(panel));
}

// Quiet keeps the same timeline but gives it a duration of zero, so callers need no separate path
// without motion.
tui::Timeline modal_scale(bool quiet) {
  const tui::Animation animation{quiet ? tui::Duration{0} : tui::Duration{Millis{220}}, tui::Duration{0},
                                 tui::Easing::cubic_bezier(0.22, 1, 0.36, 1)};
  return tui::Timeline::step(animation, tui::StepEffect::code(3));
}

// Two nested boxes carry the animation: the inner one scales the content while the outer one plays
// the shared entrance. Each uses the same timeline for entering and leaving. Any modal other than
// Commands is drawn as the new-flow dialog.
tui::Portal modal_portal(const DeskApp& app, const DeskPalette& palette, DeskModal modal) {
  const bool palette_open = modal == DeskModal::Commands;
  WidgetBox content = palette_open ? tui::box_widget(command_palette()) : tui::box_widget(new_flow_dialog(app, palette));
  const std::uint16_t rows = palette_open ? kPaletteRows : kDialogRows;
  tui::AnimatedBox scaling = tui::AnimatedBox(std::move(content)).enter(modal_scale(app.quiet)).exit(modal_scale(app.quiet));
  tui::AnimatedBox outer =
      tui::AnimatedBox(std::move(scaling)).key("modal").enter(entrance(app.quiet, Millis{0})).exit(entrance(app.quiet, Millis{0}));
  // Dismissing only sends CloseModal; the portal goes away once the update has cleared app.modal
  // and the next pass leaves it out. The size gives way on small screens: 50 columns give a width
  // of 48 instead of 60.
  return tui::Portal(std::move(outer))
      .key("nimbra-modal")
      .modal(true)
      .dismiss_on_outside_press(false)
      .on_dismiss([] { return DeskMsg{msg::CloseModal{}}; })
      .size(std::min(tui::cells::sub(app.viewport.width, 2), kModalWidth), std::min(rows, app.viewport.height));
}

// The layer container: the toast, when there is one, over the desk.
tui::Overlay with_toast(tui::Overlay layers, const DeskApp& app, const DeskPalette& palette) {
  if (!app.toast) return layers;
  // A 40-column screen gives a toast of 36 columns; from 52 columns on it has its full 48.
  const std::uint16_t width = std::min(tui::cells::sub(app.viewport.width, 4), kToastWidth);
  return std::move(layers).layer(
      toast_box(app, palette, *app.toast),
      tui::LayerPlacement::anchored({width, 5, -3, -2, tui::LayerAnchor::BottomRight, tui::LayerAnchor::BottomRight}), 0);
}

}  // namespace

// ShowPage stores only ids that page_position knows. A page added to that list without a branch
// here would therefore open, but show the overview.
WidgetBox page_content(const DeskApp& app, const DeskPalette& palette) {
  if (app.page == "desk") return tui::box_widget(desk_home_card(app, palette));
  if (app.page == "flows") return tui::box_widget(flows_page(app, palette));
  if (app.page == "notes") return tui::box_widget(notes_page(app, palette));
  if (app.page == "motion") return tui::box_widget(motion_page(app, palette));
  return tui::box_widget(overview_page(app, palette));
}

tui::PortalHost desk_view(const DeskApp& app) {
  const DeskPalette palette = desk_palette(app.theme);
  // Boxed, so that the spatial desk becomes the base of a new layer
  // container: an overlay made from an overlay would be that same overlay,
  // and the toast would join the dock's layers below it.
  tui::Overlay layers(tui::box_widget(spatial_desk_layer(tui::box_widget(workspace(app, palette)), app, palette)));
  // The toast goes into the host's base content and the modal into a portal, which keeps an open
  // modal apart from the toast's layer.
  tui::PortalHost root(with_toast(std::move(layers), app, palette));
  if (!app.modal) return root;
  return std::move(root).portal(modal_portal(app, palette, *app.modal));
}

}  // namespace vantok::playground::desk
