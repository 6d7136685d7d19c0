/*
 * Shows one text twice, in an editor and in a viewer, both built from app.notes. Typing comes back
 * as EditNotes with the whole text, and the preview follows when the page is next built. The
 * status line rests on two version numbers and never compares the text itself.
 */
#include "desk/ui/notes_page.hpp"

#include <vantok/tui/widgets/content_viewer.hpp>
#include <vantok/tui/widgets/textarea.hpp>

#include "desk/msg.hpp"

namespace vantok::playground::desk {

std::string_view notes_status(const DeskApp& app) {
  // Any difference counts as unsaved: versions 7 and 6 show the saving line, 7 and 7 the saved
  // one. Both texts are literals, so the returned view stays valid after the call.
  return app.notes_version != app.saved_version ? "◌  Saving after a little pause..."
                                                : "✓  All changes saved in memory";
}

tui::Grid notes_page(const DeskApp& app, const DeskPalette& palette) {
  // 21 rows inside each panel: the 19-row editor, a spacer and the status.
  tui::Panel editor =
      desk_panel(palette, "  YOUR WORDS")
          .child(tui::Grid().columns("1fr").rows("1fr").gap(0).child(
              tui::TextArea(app.notes).key("notes-editor").rows(19).on_change([](std::string text) {
                return DeskMsg{msg::EditNotes{std::move(text)}};
              })))
          .child(spacer_line())
          .child(text_label(std::string(notes_status(app)), palette.accent));
  // The viewer's 21 rows match the left panel's 19 + 1 + 1, so both panels end level.
  tui::Panel preview =
      desk_panel(palette, "  A DIFFERENT VIEW").child(tui::ContentViewer(app.notes, 21).key("notes-preview"));
  // The 450 ms here is plain text and does not follow the real delay if that changes.
  tui::Panel details = desk_panel(palette, "  LITTLE DETAILS")
                           .child(spacer_line())
                           .child(text_label("450 ms debounce → background task → versioned result", palette.muted))
                           .child(text_label(
                               "Edit, switch pages, come back. Your words stay with you during this session.",
                               palette.muted));
  // The 23-row track is the 21 inner rows plus 2 for the frame. Changing the editor's height means
  // changing this and the preview too.
  return tui::Grid()
      .columns("1fr")
      .rows("4 23 6")
      .gap(1)
      .child(page_heading(palette, "Catch a thought before it drifts.",
                          "A Unicode editor, a live preview, and a quiet place for your ideas."))
      .child(tui::Grid()
                 .columns("1fr 1fr")
                 .rows("1fr")
                 .gap(1)
                 .child(desk_card(app.quiet, "editor", Millis{0}, std::move(editor)))
                 .child(desk_card(app.quiet, "preview", Millis{120}, std::move(preview))))
      .child(std::move(details));
}

}  // namespace vantok::playground::desk
