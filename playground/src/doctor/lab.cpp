/*
 * Draws the calibration lab and reacts to its keys. Events change the pattern, the pause state or
 * the quit and switch flags; update moves the clock and tells whether a new frame is due; draw
 * turns that state into a header, four panels and a footer. It also records the height drawn,
 * which the caller needs to erase the viewport. A protocol switch ends the run with both flags
 * set, and restart_with must clear them before the lab runs again.
 */
#include "doctor/lab.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "doctor/patterns.hpp"
#include "doctor/report.hpp"
#include "program/experience_table.hpp"
#include "vantok/render/text.hpp"
#include "vantok/tui/whole_pieces.hpp"

namespace vantok::playground::doctor {
namespace {

using render::Attribute;
using render::Color;
using render::Rect;
using render::Rgb;
using render::Style;

constexpr Rgb kHeaderBackground{15, 20, 34};

Style style(Rgb fg, Rgb bg) { return Style{}.fg(Color::rgb(fg)).bg(Color::rgb(bg)); }

// The first `count` characters of `text`.
std::string_view first_chars(std::string_view text, std::size_t count) {
  // Adds up the byte length of each decoded character, so the cut falls between characters. It
  // counts characters, not columns: "é1" with a count of 1 keeps two bytes.
  std::size_t offset = 0;
  for (std::size_t i = 0; i < count && offset < text.size(); ++i) offset += render::text::decode(text.substr(offset)).second;
  return text.substr(0, offset);
}

// The start of `line` that fits `room` columns and ends on a whole name:
// the names after "|" go first, then the parts after "·", then words.
std::string_view fitted_footer(std::string_view line, std::size_t room, const render::text::Metrics& metrics) {
  for (const std::string_view separator : {" | ", " · ", " "}) {
    // An empty result means that not even the first piece fits, and the next finer separator is
    // tried.
    if (const std::string_view fits = tui::text::whole_pieces(line, separator, room, metrics); !fits.empty()) return fits;
  }
  return {};
}

// " Note: " and the note, shortened with "…" where the row is too narrow,
// so that `hint` is always shown whole.
std::string fitted_note(std::string_view note, std::string_view hint, std::size_t width) {
  constexpr std::string_view prefix = " Note: ";
  const std::size_t fixed = render::text::display_width(prefix) + render::text::display_width(hint);
  // The text stays uncut when it fits, and also when prefix and hint leave no column for the "…";
  // the second test keeps the subtraction below from wrapping.
  if (fixed + render::text::display_width(note) <= width || fixed + 1 > width) {
    return fmt::format("{}{}{}", prefix, note, hint);
  }
  // One column is kept for the "…". At width 80 the prefix takes 7 and the --plain hint 25, which
  // leaves 80 - 32 - 1 = 47 columns for the note.
  const std::string_view shown = render::text::truncate_to_width(4, false, note, width - fixed - 1);
  return fmt::format("{}{}…{}", prefix, shown, hint);
}

// The commands of the experiences the doctor lists that match `pick`,
// joined by `separator`.
template <typename Pick>
std::string listed_commands(std::string_view separator, Pick pick) {
  std::string joined;
  for (const Experience& e : kExperiences) {
    // Entries without readiness are dropped before `pick` is called, so a pick may dereference it,
    // as all_ready_footer does.
    if (!e.readiness || !pick(e)) continue;
    if (!joined.empty()) joined += separator;
    joined += e.command();
  }
  return joined;
}

// Where nothing shows images: those that run anyway, then those that need them.
std::string ready_everywhere_footer() {
  return fmt::format(" Ready everywhere: {} ({} need Kitty/Sixel)",
                     listed_commands(" · ", [](const Experience& e) { return !e.needs_images(); }),
                     listed_commands("/", [](const Experience& e) { return e.needs_images(); }));
}

// Where images show: every listed experience runs, and a few are suggested.
std::string all_ready_footer(std::string_view backends) {
  const auto listed = std::ranges::count_if(kExperiences, [](const Experience& e) { return e.readiness.has_value(); });
  // The suggestions are joined with " | " because fitted_footer cuts there first: a narrow row
  // loses suggestions before anything else.
  return fmt::format(" All {} vantok experiences ready ({}) · try: vantok {}", listed, backends,
                     listed_commands(" | ", [](const Experience& e) { return e.readiness->suggested; }));
}

// Clamps instead of wrapping: -3 becomes 0 and 70000 becomes 65535.
std::uint16_t u16(int v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 0xFFFF)); }

bool is_sixel(const std::optional<RasterSupport>& r) { return r && r->kind == RasterSupport::Kind::Sixel; }
bool is_kitty(const std::optional<RasterSupport>& r) { return r && r->kind == RasterSupport::Kind::Kitty; }

// A protocol whose probe gave up is unknown, not missing.
std::string protocol_badge(std::string_view name, bool found, bool timed_out) {
  // A protocol that was found shows ✓ even if its probe is also marked as timed out.
  return fmt::format("{} {}", name, found ? "✓" : timed_out ? "?" : "✗");
}

// Each badge brings its own leading separator, so an empty one leaves no stray dot in the header.
std::string_view sync_badge(SyncUpdate s) {
  switch (s) {
    case SyncUpdate::Unconfirmed: return "";
    case SyncUpdate::SyncSupported: return " · Sync ✓";
    case SyncUpdate::SyncUnsupported: return " · Sync ✗";
    case SyncUpdate::NotAdvertised: return " · Sync ?";
  }
  return "";
}

std::string_view width_badge(AmbiguousWidth w) {
  switch (w) {
    case AmbiguousWidth::Unconfirmed: return "";
    case AmbiguousWidth::OneCell: return " · BoxW 1c";
    case AmbiguousWidth::TwoCells: return " · BoxW 2c!";
  }
  return "";
}

}  // namespace

std::string_view pattern_name(int pattern) {
  static constexpr auto kNames =
      std::to_array<std::string_view>({"Spectrum Orb", "Precision Lines", "Neon Torus", "Chroma Swatches"});
  static_assert(kNames.size() == kPatternCount, "each calibration pattern needs a name in kNames");
  // Out-of-range numbers get the nearest name: -1 gives "Spectrum Orb" and 9 gives "Chroma
  // Swatches".
  return kNames[static_cast<std::size_t>(std::clamp(pattern, 0, kPatternCount - 1))];
}

DoctorLab::DoctorLab(TerminalProfile profile, std::optional<RasterSupport> selected)
    : profile_(std::move(profile)), selected_(selected) {}

bool DoctorLab::can_switch() const {
  const auto& p = profile_;
  if (!p.kitty_raster && !is_kitty(p.preferred_raster)) return false;
  if (!p.sixel_raster && !is_sixel(p.preferred_raster)) return false;
  return true;
}

void DoctorLab::request_switch() {
  if (!can_switch()) return;
  // The switch itself happens in run_lab once the loop has ended; `switch_` is what tells it apart
  // from an ordinary quit.
  quit_ = true;
  switch_ = true;
}

// Used both by the event loop's quit keys and by `handle`, so the two agree. In raw mode Ctrl+C
// arrives as a key and not as a signal, so it has to be recognised here; a plain "c" does not
// quit.
bool is_lab_quit_key(const render::KeyEvent& key) {
  if (key.kind != render::KeyEventKind::Press) return false;
  if (key.code.is(render::KeyCode::Kind::Esc)) return true;
  if (!key.code.is(render::KeyCode::Kind::Char)) return false;
  const char32_t c = key.code.character();
  return c == U'q' || c == U'Q' || (c == U'c' && key.modifiers.contains(render::KeyModifiers::CONTROL));
}

void DoctorLab::handle(const render::Event& event) {
  const auto* key = std::get_if<render::KeyEvent>(&event);
  if (!key || key->kind != render::KeyEventKind::Press) return;
  if (is_lab_quit_key(*key)) return request_quit();
  using K = render::KeyCode::Kind;
  switch (key->code.kind()) {
    case K::Left: previous_pattern(); return;
    case K::Right:
    case K::Tab: next_pattern(); return;
    // Only character keys go on, because the switch below reads the character.
    case K::Char: break;
    default: return;
  }
  switch (key->code.character()) {
    case U'h': previous_pattern(); break;
    case U'l': next_pattern(); break;
    case U'1':
    case U'2':
    case U'3':
    // Keys count from 1 and patterns from 0, so "3" selects pattern 2.
    case U'4': pattern_ = static_cast<int>(key->code.character() - U'1'); break;
    case U' ':
    case U'p': toggle_pause(); break;
    case U'b':
    case U'B': request_switch(); break;
    default: break;
  }
}

render::RenderResult<void> DoctorLab::dispatch_event(std::span<const render::Event> batch) {
  // The batch is handled to its end, so keys that follow a quit key in it still take effect.
  for (const render::Event& e : batch) handle(e);
  return {};
}

std::optional<render::Size> DoctorLab::inline_height(std::uint16_t width, std::uint16_t height) {
  // A terminal no taller than the viewport gets no inline height; a taller one gets exactly
  // VIEWPORT_ROWS.
  if (height <= VIEWPORT_ROWS) return std::nullopt;
  return render::Size{width, VIEWPORT_ROWS};
}

// Only a moving picture needs a new frame: a paused lab draws and sends
// nothing until a key changes something.
render::RenderResult<bool> DoctorLab::update(render::Instant now) {
  // Returns without touching `last_instant_`, so short gaps add up until the minimum is reached.
  if (last_instant_ && now - *last_instant_ < MIN_FRAME_GAP) return false;
  const float before = time_;
  advance(now);
  return time_ != before;
}

void DoctorLab::advance(render::Instant now) {
  // The instant is stored even while paused, so resuming does not add the time spent in the pause.
  if (last_instant_ && !paused_) {
    const std::chrono::duration<float> elapsed = now - *last_instant_;
    // Caps one step at a tenth of a second: after a stall of 3 seconds the picture moves on by
    // 0.1, not by 3.
    time_ += std::min(elapsed.count(), 0.1f);
  }
  last_instant_ = now;
}

// Pattern, clock and pause state are kept. Forgetting the last instant makes the next advance only
// record the time, so the time spent switching is not added to the clock.
void DoctorLab::restart_with(std::optional<RasterSupport> selected) {
  selected_ = selected;
  quit_ = false;
  switch_ = false;
  last_instant_.reset();
}

render::RenderResult<render::Size> DoctorLab::draw(render::Chunk& chunk) {
  const std::uint16_t w = chunk.area().width;
  const std::uint16_t h = chunk.area().height;
  // Stored before the early returns, so the height is known for clearing even when nothing was
  // drawn.
  last_height_ = h;
  // The minimum width also keeps the `w - 2u` in the header from wrapping.
  if (w < 12 || h < 6) return render::Size{w, h};
  draw_header(chunk, w, h);
  // Five rows are not for panels: three of header, one blank and the footer. Height 8 leaves 3 and
  // shows the header only; height 9 is the first with panels.
  if (h - 5 < 4) return render::Size{w, h};
  if (auto drawn = draw_panels(chunk, w, h); !drawn) return std::unexpected(std::move(drawn.error()));
  draw_footer(chunk, w, h);
  return render::Size{w, h};
}

void DoctorLab::draw_header(render::Chunk& chunk, std::uint16_t w, std::uint16_t h) const {
  const Rgb text{230, 238, 252};
  // Paints the whole area, so the header must be drawn before the panels and the footer.
  chunk.fill(0, 0, w, h, U' ', style(text, kPanelBackground));
  chunk.fill(0, 0, w, 3, U' ', style(text, kHeaderBackground));
  (void)chunk.set_string(1, 0, "VANTOK DOCTOR · Terminal Graphics & Backend Lab",
                         style({108, 232, 255}, kHeaderBackground).with_attribute(Attribute::Bold));

  const auto& p = profile_;
  const auto status = p.raster_status;
  // The flags for a protocol without a cell size count as found, so its badge can show ✓ even when
  // the raster status does not name it.
  const bool kitty = status == RasterStatus::Kitty || status == RasterStatus::KittyAndSixel || p.kitty_without_cell;
  const bool sixel = status == RasterStatus::Sixel || status == RasterStatus::KittyAndSixel || p.sixel_without_cell;
  const std::string cell = p.cell_pixels ? fmt::format("{}×{}px", p.cell_pixels->width, p.cell_pixels->height) : "n/a";
  const std::string caps = fmt::format("{} · {}×{} · Cell {} · {} · {} · TrueColor {}{}{}", p.terminal_name, w, h, cell,
                                       protocol_badge("Kitty", kitty, p.kitty_timed_out),
                                       protocol_badge("Sixel", sixel, p.sixel_timed_out),
                                       p.truecolor ? "✓" : "?", sync_badge(p.sync_update), width_badge(p.ambiguous_width));
  (void)chunk.set_string(1, 1, first_chars(caps, w - 2u), style({182, 198, 224}, kHeaderBackground));

  const std::string_view pause = paused_ ? "resume" : "pause";
  std::string keys;
  // The b key is offered only when request_switch would accept it.
  if (can_switch()) {
    const bool sixel_selected = is_sixel(selected_);
    keys = fmt::format("Pattern: {} · Raster: {}   [1-4 / ←→ pattern · b → {} · Space {} · q quit]",
                       pattern_name(pattern_), sixel_selected ? "Sixel" : "Kitty", sixel_selected ? "Kitty" : "Sixel",
                       pause);
  } else {
    keys = fmt::format("Pattern: {}   [1-4 / ←→ switch · Space {} · q quit]", pattern_name(pattern_), pause);
  }
  (void)chunk.set_string(1, 2, first_chars(keys, w - 2u), style({138, 156, 188}, kHeaderBackground));
}

std::array<render::Rect, 4> lab_panels(std::uint16_t w, std::uint16_t h) {
  const int area_h = h - 5;
  std::array<Rect, 4> panels;
  if (w >= 84) {
    // Five columns go to the margins and gaps. Width 110 gives panels of 26 at columns 1, 28, 55
    // and 82; the remainder of the division stays empty on the right.
    const int p = (w - 5) / 4;
    for (int i = 0; i < 4; ++i) panels[i] = {u16(1 + i * (p + 1)), 4, u16(p), u16(area_h)};
  } else {
    const int p = (w - 3) / 2;
    // An odd row goes to the lower pair. At 72x20 there are 15 rows: 7 above, in rows 4 to 10, and
    // 8 below, in rows 11 to 18, with the footer in row 19.
    const int top = area_h / 2;
    panels[0] = {1, 4, u16(p), u16(top)};
    panels[1] = {u16(p + 2), 4, u16(p), u16(top)};
    panels[2] = {1, u16(4 + top), u16(p), u16(area_h - top)};
    panels[3] = {u16(p + 2), u16(4 + top), u16(p), u16(area_h - top)};
  }
  return panels;
}

render::RenderResult<void> DoctorLab::draw_panels(render::Chunk& chunk, std::uint16_t w, std::uint16_t h) {
  const std::array<Rect, 4> panels = lab_panels(w, h);
  struct UnicodePanel {
    const char* title;
    Rgb color;
    canvas::Canvas* canvas;
  };
  // The order must match lab_panels and `unicode_grids_`, as one index runs through all three.
  const std::array<UnicodePanel, 3> unicode = {{
      {"Braille 2×4", {168, 128, 255}, &braille_},
      {"HalfBlock 1×2", {72, 224, 255}, &half_block_},
      {"Quadrant 2×2", {106, 232, 198}, &quadrant_},
  }};
  for (std::size_t i = 0; i < unicode.size(); ++i) {
    // The frame blanks the whole panel, so it has to come before the pattern.
    if (auto r = draw_panel_frame(chunk, panels[i], unicode[i].title, unicode[i].color); !r) return r;
    if (auto r = paint_unicode_pattern(*unicode[i].canvas, pattern_, time_, panels[i], chunk, &unicode_grids_[i]); !r) {
      return r;
    }
  }

  // This title stays when no raster is selected, and the headless check looks for it by name.
  std::string title = "Native Raster";
  if (is_kitty(selected_)) title = can_switch() ? "Kitty Pixel [b:Sixel]" : "Kitty Pixel";
  if (is_sixel(selected_)) title = can_switch() ? "Sixel Pixel [b:Kitty]" : "Sixel Pixel";
  if (auto r = draw_panel_frame(chunk, panels[3], title, {255, 184, 96}); !r) return r;
  if (selected_) return paint_pixel_pattern(pattern_, time_, selected_, panels[3], chunk, &pixel_cache_);
  draw_raster_help(chunk, panels[3]);
  return {};
}

void DoctorLab::draw_raster_help(render::Chunk& chunk, const Rect& panel) const {
  static constexpr std::array<std::string_view, 8> kLines = {
      "Not detected here.", "", "Unicode Canvas works", "in ANY terminal!", "", "For Kitty / Sixel:", "Ghostty, Kitty,",
      "WezTerm, WT 1.22+"};
  // The last row above the bottom border. At 72x20 the panel starts at row 11 and is 8 high, so
  // rows 13 to 17 take the first five lines and the rest are left out.
  const int last_row = panel.y + panel.height - 2;
  // Two columns are kept free on each side; the test stops the unsigned subtraction from wrapping
  // in a very narrow panel.
  const std::size_t max_chars = panel.width > 4 ? panel.width - 4u : 0u;
  int row = panel.y + 2;
  for (std::string_view line : kLines) {
    if (row > last_row) break;
    const Rgb fg = line.starts_with("Unicode") ? Rgb{110, 232, 165} : Rgb{156, 170, 198};
    (void)chunk.set_string(u16(panel.x + 2), u16(row), first_chars(line, max_chars), style(fg, kPanelBackground));
    ++row;
  }
}

void DoctorLab::draw_footer(render::Chunk& chunk, std::uint16_t w, std::uint16_t h) const {
  const auto notes = terminal_notes(profile_);
  std::string footer;
  Rgb fg{150, 168, 198};
  if (!notes.empty()) {
    const std::string* shown = &notes.front();
    // With Sixel selected, the decoder note is shown in place of the first one, unless ambiguous
    // characters take two cells. It is found by its words, so rewording it in terminal_notes would
    // end this choice.
    if (is_sixel(selected_) && profile_.ambiguous_width != AmbiguousWidth::TwoCells) {
      const auto it = std::ranges::find_if(notes, [](const std::string& n) { return n.find("Sixel decoder") != std::string::npos; });
      if (it != notes.end()) shown = &*it;
    }
    footer = fitted_note(*shown, notes.size() >= 2 ? "  (--plain for all notes)" : "", w);
    fg = {255, 198, 108};
  } else if (profile_.raster_status == RasterStatus::Unprobed || profile_.raster_status == RasterStatus::UnicodeOnly) {
    footer = ready_everywhere_footer();
  } else {
    footer = all_ready_footer(display_name(profile_.raster_status));
  }
  // A note was already shortened to the width, so it is only cut by characters; the readiness
  // lines are cut at whole names.
  const std::string_view shown = notes.empty() ? fitted_footer(footer, w, chunk.buffer().metrics()) : first_chars(footer, w);
  (void)chunk.set_string(0, u16(h - 1), shown, style(fg, kPanelBackground));
}

render::RenderResult<void> draw_panel_frame(render::Chunk& chunk, const Rect& panel, std::string_view title, Rgb color) {
  // A smaller panel is left untouched, and the sizes that remain give the frame distinct corners
  // and some room inside.
  if (panel.width < 4 || panel.height < 3) return {};
  chunk.fill(panel.x, panel.y, panel.width, panel.height, U' ', style({220, 230, 248}, kPanelBackground));
  const Style border = style(color, kPanelBackground);
  const std::uint16_t right = panel.x + panel.width - 1;
  const std::uint16_t bottom = panel.y + panel.height - 1;
  (void)chunk.set_char(panel.x, panel.y, U'╭', border);
  (void)chunk.set_char(right, panel.y, U'╮', border);
  (void)chunk.set_char(panel.x, bottom, U'╰', border);
  (void)chunk.set_char(right, bottom, U'╯', border);
  // Starts and stops one cell short, so the corners stay.
  for (std::uint16_t x = panel.x + 1; x < right; ++x) {
    (void)chunk.set_char(x, panel.y, U'─', border);
    (void)chunk.set_char(x, bottom, U'─', border);
  }
  for (std::uint16_t y = panel.y + 1; y < bottom; ++y) {
    (void)chunk.set_char(panel.x, y, U'│', border);
    (void)chunk.set_char(right, y, U'│', border);
  }
  const std::string label = fmt::format(" {} ", title);
  // The label starts two cells in, after the corner and one dash. Its length is in bytes, so "×"
  // counts twice and a title may be left out a little early: " HalfBlock 1×2 " has 16 bytes and
  // needs a width of 19. The headless check repeats this condition, so the two must change
  // together.
  if (panel.width > label.size() + 2) {
    (void)chunk.set_string(panel.x + 2, panel.y, label,
                           style({240, 246, 255}, kPanelBackground).with_attribute(Attribute::Bold));
  }
  return {};
}

}  // namespace vantok::playground::doctor
