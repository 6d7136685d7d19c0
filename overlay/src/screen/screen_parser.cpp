// The screen model's byte parser: the output scanner's states and strings,
// with the actions of a terminal attached.

#include <algorithm>
#include <string_view>
#include <utility>

#include "control_bytes.hpp"
#include "screen/screen.hpp"

namespace vantok::overlay::screen {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Escape sequences the model follows or that leave every cell where it is:
// the keypad modes, ST, the character set shifts and designations, the
// control transmission, the protected area's start and end.
bool keeps_cells_esc(unsigned char intermediate, unsigned char f) {
  const std::string_view kept = intermediate == 0 ? "7869DEMHVWc=>\\NOno|}~" : "()*+-./ ";
  return kept.find(static_cast<char>(intermediate == 0 ? f : intermediate)) != std::string_view::npos;
}

// Control sequences with a marker or an intermediate that leave every cell
// where it is: reports, keyboard and title modes, the cursor style, the
// protection attribute, the rendition stack; or whose cells the model marks
// itself: the renditions changed in an area, the column edits. The selective erases and a
// restore of private modes do not; nor the rectangle and column edits.
bool keeps_cells_marked(unsigned char marker, unsigned char intermediate, unsigned char f) {
  if (intermediate == 0) return f != 'J' && f != 'K' && f != 'r';
  if (marker != 0) return intermediate == '$' && f == 'p';
  switch (intermediate) {
    case ' ': return f == 'q' || f == 't' || f == 'u' || f == '@' || f == 'A';
    case '\'': return f == '}' || f == '~';
    case '$': return f == 'p' || f == 'w' || f == 'r' || f == 't';
    case '"': return f == 'q';
    case '!': return f == 'p';
    case '*': return f == 'x';
    case '#': return f == '{' || f == '}' || f == 'p' || f == 'q';
    default: return false;
  }
}

// Private modes under which the model no longer lays out cells as the
// terminal does: VT52, the column switch, reverse wrap, left and right
// margins, the column switch without clearing.
bool moves_layout(unsigned mode) { return mode == 2 || mode == 3 || mode == 45 || mode == 69 || mode == 95; }

}  // namespace

void Screen::feed(std::string_view bytes, ScreenEvents* events) {
  events_ = events;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    if (state_ == ScanState::Ground && utf8_pending_ == 0 && !vt52_ && readers_.between_sequences()) {
      const std::size_t j = render::text::printable_ascii_end(bytes, i);
      if (j > i) {
        print_ascii(p + i, j - i);
        i = j;
        continue;
      }
    }
    step(p[i++]);
  }
  events_ = nullptr;
}

void Screen::enter(ScanState s) {
  state_ = s;
  // REP repeats a character only right after it; a string comes between.
  if (s != ScanState::Escape && s != ScanState::Csi) last_char_ = 0;
  if (s == ScanState::Csi) params_.clear();
  if (s == ScanState::Osc) {
    osc_.clear();
    osc_overflow_ = false;
  }
  if (s == ScanState::Escape) intermediate_ = 0;
  // A device control or application string may draw over cells (images).
  if (s == ScanState::IgnoredString || s == ScanState::ApcStart) damage_.mark_all();
}

void Screen::step(unsigned char b) {
  read_byte(b);
  readers_.read(b);
}

void Screen::read_byte(unsigned char b) {
  if (vt52_) [[unlikely]] return vt52_step(b);
  // UTF-8, as the scanner reads it.
  const std::uint8_t owed = utf8_pending_;
  const Utf8Reading::Byte read = utf8_reading_.read(b, utf8_pending_);
  if (b == ctl::kBel && state_ == ScanState::Ground) {
    end_osc_read_on(b);
    if (owed > 0) print(kReplacement);
    execute_c0(b);
    return;
  }
  if (read == Utf8Reading::Byte::EncodedC1) {
    if (state_ == ScanState::Osc && !osc_overflow_) osc_.pop_back();
    if (drop_c1_string(b, true)) return;
    end_osc_read_on(b);
    if (state_ == ScanState::Ground) {
      step_ground(b);
    } else {
      step_sequence(b);
    }
    return;
  }
  if (read == Utf8Reading::Byte::Continuation) {
    utf8_[utf8_length_++] = b;
    if (state_ == ScanState::Osc && !osc_.push(static_cast<char>(b))) osc_overflow_ = true;
    if (utf8_pending_ == 0 && state_ == ScanState::Ground) {
      std::string_view s(reinterpret_cast<const char*>(utf8_.data()), utf8_length_);
      auto [c, len] = render::text::decode(s);
      print(len == utf8_length_ ? c : kReplacement);
    }
    return;
  }
  if (owed > 0 && state_ == ScanState::Ground) print(kReplacement);
  if (utf8_pending_ > 0) {
    utf8_[0] = b;
    utf8_length_ = 1;
  }
  if (utf8_pending_ == 0 && b >= 0x80) {
    if (ctl_ends_sequence()) return;
  }
  if (drop_c1_string(b, false)) return;
  end_osc_read_on(b);
  if (state_ == ScanState::Ground) {
    step_ground(b);
  } else {
    step_sequence(b);
  }
}

void Screen::step_ground(unsigned char b) {
  if (b < 0x20) {
    if (b == ctl::kEsc) return enter(ScanState::Escape);
    return execute_c0(b);
  }
  if (b < 0x7F) {
    print_ascii(&b, 1);
    return;
  }
  if (ctl::is_c1(b)) {
    step_c1(b);
    return;
  }
  // A lead byte waits for its continuation; any other byte is not UTF-8.
  if (utf8_pending_ == 0 && b != 0x7F) print(kReplacement);
}

// As the scanner reads an OSC a terminal reads on past where the model
// ended it.
void Screen::end_osc_read_on(unsigned char b) {
  if (leaves_string_with_osc(state_, b, readers_)) state_ = ScanState::Ground;
}

// As the scanner reads a byte that is not UTF-8 inside an escape sequence or
// a CSI: the end of it.
bool Screen::ctl_ends_sequence() {
  if (state_ != ScanState::Csi && state_ != ScanState::Escape && state_ != ScanState::EscapeIntermediate) {
    return false;
  }
  state_ = ScanState::Ground;
  return true;
}

bool Screen::drop_c1_string(unsigned char b, bool encoded) {
  if (!ctl::is_c1(b)) return false;
  const bool string = ctl::opens_string(b);
  const bool skipping = readers_.some_in(ReaderState::Csi) || state_ == ScanState::Csi;
  if (state_ == ScanState::Csi && ctl::leaves_csi(b)) {
    // The CSI ends: no terminal here starts another there.
    if (b == ctl::kCsi) {
      state_ = ScanState::Ground;
      return true;
    }
  }
  const bool in_string =
      state_ == ScanState::IgnoredString || state_ == ScanState::Osc || state_ == ScanState::ApcStart;
  if (!(ctl::may_open_nothing(b, encoded) || (skipping && string)) || in_string) return false;
  state_ = ScanState::Ground;
  return true;
}

// The C1 controls that open strings and sequences, from ground, an escape's
// intermediate, a CSI or the Kitty control keys; plus IND, NEL, HTS and RI
// from ground.
bool Screen::step_c1(unsigned char b) {
  switch (b) {
    case ctl::kDcs:
    case ctl::kSos:
    case ctl::kPm: enter(ScanState::IgnoredString); return true;
    case ctl::kCsi: enter(ScanState::Csi); return true;
    case ctl::kOsc: enter(ScanState::Osc); return true;
    case ctl::kApc: enter(ScanState::ApcStart); return true;
    default: break;
  }
  if (state_ != ScanState::Ground) return false;
  join_.valid = false;
  last_char_ = 0;
  switch (b) {
    case ctl::kInd: line_feed(); break;
    case ctl::kNel:
      cursor_.col = static_cast<std::uint16_t>(line_start());
      cursor_.pending_wrap = false;
      line_feed();
      break;
    case ctl::kHts: tab_stops_[cursor_.col] = true; break;
    case ctl::kRi: reverse_index(); break;
    default: break;
  }
  return true;
}

void Screen::step_sequence(unsigned char b) {
  if (b == ctl::kCan || b == ctl::kSub || b == ctl::kSt) {
    if (b == ctl::kSt && state_ == ScanState::Osc) osc_dispatch();
    state_ = ScanState::Ground;
    last_char_ = 0;
    return;
  }
  switch (state_) {
    case ScanState::IgnoredString:
    case ScanState::Osc:
      // Any ESC ends a string, as the scanner reads it; ESC \ is then a
      // sequence of its own that does nothing.
      if (state_ == ScanState::Osc && (b == ctl::kBel || b == ctl::kEsc)) osc_dispatch();
      if (b == ctl::kEsc) {
        enter(ScanState::Escape);
      } else if (state_ == ScanState::Osc && b == ctl::kBel) {
        state_ = ScanState::Ground;
      } else if (state_ == ScanState::Osc && !osc_.push(static_cast<char>(b))) {
        osc_overflow_ = true;
      }
      return;
    case ScanState::ApcStart:
      if (b == ctl::kEsc) return enter(ScanState::Escape);
      state_ = b == 'G' ? ScanState::KittyApc : ScanState::IgnoredString;
      return;
    case ScanState::KittyApc:
      if (b == ctl::kEsc) return enter(ScanState::Escape);
      if (b == ';') {
        state_ = ScanState::IgnoredString;
      } else if (b >= 0x80) {
        step_c1(b);
      }
      return;
    case ScanState::Escape:
      if (b == ctl::kEsc) return enter(ScanState::Escape);
      // A string introducer some terminal reads as text: read as nothing,
      // as the scanner reads it.
      if ((b == 'P' || b == '^' || b == ']' || b == '_') && readers_.some_prints(b)) {
        state_ = ScanState::Ground;
        return;
      }
      // SOS opens a string in one terminal and nothing in another: read as
      // nothing, as the scanner reads it.
      if (b == 'P' || b == '^' || b == ctl::kDcs || b == ctl::kSos || b == ctl::kPm) {
        return enter(ScanState::IgnoredString);
      }
      if (b == '[' || b == ctl::kCsi) return enter(ScanState::Csi);
      if (b == ']' || b == ctl::kOsc) return enter(ScanState::Osc);
      if (b == '_' || b == ctl::kApc) return enter(ScanState::ApcStart);
      if (b >= 0x20 && b <= 0x2F) {
        intermediate_ = b;
        state_ = ScanState::EscapeIntermediate;
      } else if (b >= 0x30 && b <= 0x7E) {
        state_ = ScanState::Ground;
        esc_dispatch(b);
      } else if (b < 0x20) {
        execute_c0(b);
      }
      return;
    case ScanState::EscapeIntermediate:
    case ScanState::Csi:
      if (ctl::is_c1(b) && step_c1(b)) return;
      if (b == ctl::kEsc) return enter(ScanState::Escape);
      if (state_ == ScanState::EscapeIntermediate) {
        if (b >= 0x20 && b <= 0x2F) {
          intermediate_ = 0xFF;  // two intermediates: nothing this model knows
        } else if (b >= 0x30 && b <= 0x7E) {
          state_ = ScanState::Ground;
          esc_dispatch(b);
        } else if (b < 0x20) {
          execute_c0(b);
        }
        return;
      }
      if (b < 0x40 || b >= 0x7F) {
        params_.push(b);
        if (b < 0x20) execute_c0(b);
      } else {
        state_ = ScanState::Ground;
        csi_dispatch(b);
      }
      return;
    default: return;
  }
}

void Screen::execute_c0(unsigned char b) {
  join_.valid = false;
  last_char_ = 0;
  switch (b) {
    case 0x08:
      // Not past the left margin from inside it; from past the last column
      // onto it.
      if (cursor_.col > line_start() && !past_last_column()) --cursor_.col;
      cursor_.pending_wrap = false;
      break;
    case 0x09: tab(1); break;
    case 0x0A:
    case 0x0B:
    case 0x0C: line_feed(); break;
    case 0x0D:
      cursor_.col = static_cast<std::uint16_t>(line_start());
      cursor_.pending_wrap = false;
      break;
    case 0x0E: cursor_.gl = 1; break;
    case 0x0F: cursor_.gl = 0; break;
    default: break;
  }
}

void Screen::esc_dispatch(unsigned char f) {
  join_.valid = false;
  last_char_ = 0;
  if (!keeps_cells_esc(intermediate_, f)) damage_.mark_all();
  // G0 to G3 by a 94-character set's intermediate, G1 to G3 by a 96's.
  if (intermediate_ >= '(' && intermediate_ <= '/' && intermediate_ != ',') {
    const unsigned set = intermediate_ <= '+' ? intermediate_ - '(' : intermediate_ - ',';
    cursor_.charsets[set] = Designation{intermediate_, f};
    return;
  }
  if (intermediate_ == '#' && f == '8') return alignment_fill();
  if (intermediate_ == '#' && f >= '3' && f <= '6') {
    // A terminal that keeps every line single width shows such a line as any other.
    if (!widths_.draws_double_size_lines()) return;
    row(cursor_.row).line_size = f == '5' ? 0 : f;
    // xterm keeps the cursor no further than the column right after the
    // half the line shows.
    cursor_.col = static_cast<std::uint16_t>(
        std::min({std::size_t{cursor_.col}, row_width(row(cursor_.row)), std::size_t{cols_} - 1u}));
    return;
  }
  if (intermediate_ != 0) return;
  switch (f) {
    case '7': save_cursor(alternate_active()); break;
    case '8': restore_cursor(alternate_active()); break;
    case 'D': line_feed(); break;
    case 'E':
      cursor_.col = static_cast<std::uint16_t>(line_start());
      cursor_.pending_wrap = false;
      line_feed();
      break;
    case 'M': reverse_index(); break;
    // SPA, EPA: protection as DECSCA gives it, spared by more erases.
    case 'V':
      if (edit_rules_.protection) {
        cursor_.protect = true;
        protect_mode_ = Protection::Area;
      }
      break;
    case 'W':
      if (edit_rules_.protection) cursor_.protect = false;
      break;
    case '6': back_index(); break;
    case '9': forward_index(); break;
    case 'H': tab_stops_[cursor_.col] = true; break;
    case 'c': full_reset(); break;
    case 'n': cursor_.gl = 2; break;
    case 'o': cursor_.gl = 3; break;
    case '~': cursor_.gr = 1; break;
    case '}': cursor_.gr = 2; break;
    case '|': cursor_.gr = 3; break;
    case 'N': single_shift_ = 2; break;
    case 'O': single_shift_ = 3; break;
    default: break;
  }
}

void Screen::osc_dispatch() {
  const std::string_view payload = osc_.view();
  if (payload.starts_with("8;")) set_link(payload.substr(2), osc_overflow_);
  if (payload.starts_with("133;") && !osc_overflow_) prompt_mark(payload.substr(4));
  if (events_ != nullptr && !osc_overflow_) events_->on_osc(payload);
}

// OSC 133 as kitty reads it: A marks the cursor's line as a prompt, C as
// the start of output. A shell that asks for no redraw turns kitty's
// blanking on a resize off, for every line.
void Screen::prompt_mark(std::string_view mark) {
  const char kind = mark.empty() ? '\0' : mark.front();
  if (kind == 'A' || kind == 'C') row(cursor_.row).prompt = kind == 'A' ? PromptMark::Prompt : PromptMark::Output;
  if (mark.find("redraw=0") != std::string_view::npos) prompt_redraw_off_ = true;
}

// OSC 8 "params;URI": text from here on links to URI, none for an empty
// one. A link too long to keep, or one that could not be written back as it
// came, ends the current link rather than extend it.
void Screen::set_link(std::string_view payload, bool overflow) {
  const auto semi = payload.find(';');
  if (semi == std::string_view::npos && !overflow) return;
  const bool writable = std::ranges::none_of(payload, [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
  Decoration d = decoration(cursor_.pen.decoration);
  d.link = overflow || !writable || semi + 1 == payload.size() ? std::string() : std::string(payload);
  cursor_.pen.decoration = intern(std::move(d));
}

void Screen::csi_dispatch(unsigned char f) {
  join_.valid = false;
  // Any sequence, REP too, ends what REP may repeat.
  const char32_t repeated = std::exchange(last_char_, 0);
  // C0 bytes inside were executed already.
  params_.finish();
  if (params_.malformed()) {
    damage_.mark_all();  // some terminal may still act on it
    return;
  }
  if (params_.marker() != 0 || params_.intermediate() != 0) {
    csi_marked(f);
    return;
  }
  const int n = static_cast<int>(arg(0, 1));
  switch (f) {
    case 'e':
    case 'a':
    case 'I':
      // A sequence the terminal ignores leaves the character to repeat.
      if (f == 'I' ? edit_rules_.forward_tab_sequence : edit_rules_.relative_moves) {
        csi_move(f, n);
      } else {
        last_char_ = repeated;
      }
      break;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'E':
    case 'F':
    case 'G':
    case '`':
    case 'H':
    case 'f':
    case 'Z':
    case 'd': csi_move(f, n); break;
    case 'J':
    case 'K':
    case 'X': csi_erase(f, n); break;
    case '@':
    case 'P':
    case 'L':
    case 'M':
    case 'S':
    case 'T': csi_edit(f, n); break;
    case 'b':
      // Only the character printed right before, and once, but where the
      // terminal keeps the last one printed.
      if (edit_rules_.repeat_outlives_sequences) {
        if (last_printed_ != 0) repeat(last_printed_, n);
      } else if (repeated != 0) {
        repeat(repeated, n);
      }
      break;
    case 'g':
    case 'h':
    case 'l':
    case 'm':
    case 'r':
    case 's':
    case 'u': csi_settings(f); break;
    // Reports, window operations, the keyboard LEDs: no cell moves.
    case 'c':
    case 'n':
    case 't':
    case 'q':
    case 'x': break;
    default: damage_.mark_all(); break;
  }
}

// With a private marker or an intermediate byte only the soft reset and the
// private modes are read.
void Screen::csi_marked(unsigned char f) {
  const unsigned char marker = params_.marker();
  const unsigned char inter = params_.intermediate();
  if (!keeps_cells_marked(marker, inter, f)) damage_.mark_all();
  if (inter == '!' && f == 'p' && marker == 0 && params_.size() == 0) {
    reset_modes();
    return;
  }
  if (inter == 0 && marker == '?' && (f == 'h' || f == 'l')) set_modes(true, f == 'h');
  csi_page_edit(f);
  if (inter == 0 && marker == '?' && f == 's') saved_mouse_.save(params_, mouse_mode_, mouse_encoding_);
  if (inter == 0 && marker == '?' && f == 'r') saved_mouse_.restore(params_, mouse_mode_, mouse_encoding_);
}

// Cursor motion: relative, absolute and by tab stops.
void Screen::csi_move(unsigned char f, int n) {
  const int here_row = cursor_.row;
  const int here_col = cursor_.col;
  const int origin_top = cursor_.origin ? region_top_ : 0;
  // Under origin mode columns count from the left margin and stop at the
  // right one.
  const int origin_left = cursor_.origin ? static_cast<int>(margin_left()) : 0;
  const auto column = [&](int c) {
    return cursor_.origin ? std::min(c + origin_left, static_cast<int>(margin_right())) : c;
  };
  switch (f) {
    case 'A': move_rows(-n); break;
    case 'B':
    case 'e': move_rows(n); break;
    // A forward move stops at the last column the line shows (or the right
    // margin, from inside it), HPR does not; a backward one at the left
    // margin from inside it.
    case 'C':
      move_to(here_row, std::min(here_col + n, static_cast<int>(line_end(row(cursor_.row))) - 1));
      break;
    case 'a': move_to(here_row, here_col + n); break;
    case 'D': {
      const int from = past_last_column() ? here_col + 1 : here_col;
      move_to(here_row, std::max(from - n, static_cast<int>(line_start())));
      break;
    }
    case 'E':
      move_rows(n);
      cursor_.col = 0;
      break;
    case 'F':
      move_rows(-n);
      cursor_.col = 0;
      break;
    case 'G':
    case '`': move_to(here_row, column(n - 1)); break;
    case 'H':
    case 'f': {
      int r = static_cast<int>(arg(0, 1)) - 1 + origin_top;
      if (cursor_.origin) r = std::min(r, static_cast<int>(region_bottom_));
      move_to(r, column(static_cast<int>(arg(1, 1)) - 1));
      break;
    }
    case 'I': tab(n); break;
    case 'Z': tab(-n); break;
    case 'd': {
      int r = n - 1 + origin_top;
      if (cursor_.origin) r = std::min(r, static_cast<int>(region_bottom_));
      const bool wrap = past_last_column();
      move_to(r, here_col);
      cursor_.pending_wrap = wrap;
      break;
    }
    default: break;
  }
}

// Erasing in the display, in the line and of characters; after an SPA,
// protected cells are spared.
void Screen::csi_erase(unsigned char f, int n) {
  if (protect_mode_ == Protection::Area && (f == 'J' || f == 'K') && arg_or_zero(0) <= 2) {
    return erase_sparing(f, arg_or_zero(0), true);
  }
  if (protect_mode_ == Protection::Area && f == 'X') {
    fill_span(cursor_.row, cursor_.col, std::min<std::size_t>(cols_, cursor_.col + std::size_t(n)),
              Cell::blank(cursor_.pen.bg), true);
    cursor_.pending_wrap = false;
    return;
  }
  switch (f) {
    case 'J':
      switch (arg_or_zero(0)) {
        case 0:
          erase_cells(row(cursor_.row), edit_column(), cols_);
          erase_rows(cursor_.row + 1u, rows_);
          break;
        case 1:
          erase_rows(0, cursor_.row);
          erase_cells(row(cursor_.row), 0, cursor_.col + 1u);
          break;
        case 2:
          if (resize_rules_.erase_scrolls_into_history && !alternate_active()) scroll_into_history();
          erase_rows(0, rows_);
          break;
        case 3:
          scrollback_.clear();
          alternate_pushed_.clear();
          if (pullable_ != SIZE_MAX) pullable_ = 0;
          offset_ = 0;
          break;
        default: break;
      }
      break;
    case 'K': {
      Row& r = row(cursor_.row);
      switch (arg_or_zero(0)) {
        case 0: erase_cells(r, edit_column(), cols_); break;
        case 1: erase_cells(r, 0, cursor_.col + 1u); break;
        case 2: erase_cells(r, 0, cols_); break;
        default: break;
      }
      break;
    }
    case 'X':
      erase_cells(row(cursor_.row), edit_column(), std::min<std::size_t>(cols_, cursor_.col + std::size_t(n)));
      break;
    default: return;
  }
  cursor_.pending_wrap = past_last_column();
}

// Inserting and deleting characters, inserting and deleting lines,
// scrolling.
void Screen::csi_edit(unsigned char f, int n) {
  switch (f) {
    // Outside the left and right margins they do nothing.
    case '@':
      if (within_margins(cursor_.col) && !past_last_column()) insert_cells(n);
      break;
    case 'P':
      if (within_margins(cursor_.col) && !past_last_column()) delete_cells(n);
      break;
    case 'L':
    case 'M':
      if (cursor_.row < region_top_ || cursor_.row > region_bottom_) {
        if (edit_rules_.line_edits_outside_region) edit_lines_outside_region(f == 'L', n);
        break;
      }
      if (!within_margins(cursor_.col)) break;
      if (f == 'L') {
        scroll_down(cursor_.row, region_bottom_, n);
      } else {
        scroll_up(cursor_.row, region_bottom_, n, false);
      }
      if (edit_rules_.wrap_outlives_edits) break;
      cursor_.col = static_cast<std::uint16_t>(margin_left());
      cursor_.pending_wrap = false;
      break;
    case 'S':
      if (zero_given() && !edit_rules_.zero_scrolls_up) break;
      scroll_up(region_top_, region_bottom_, n, region_scrolls_off());
      break;
    case 'T':
      if (zero_given() && !edit_rules_.zero_scrolls_down) break;
      scroll_down(region_top_, region_bottom_, n);
      break;
    default: break;
  }
}

// Tab stops, modes, the rendition, the scrolling region and the saved cursor.
void Screen::csi_settings(unsigned char f) {
  switch (f) {
    case 'g':
      if (arg_or_zero(0) == 0) tab_stops_[cursor_.col] = false;
      if (arg_or_zero(0) == 3) std::fill(tab_stops_.begin(), tab_stops_.end(), false);
      break;
    case 'h':
    case 'l': set_modes(false, f == 'h'); break;
    case 'm': apply_sgr(); break;
    case 'r': {
      unsigned top = arg(0, 1), bottom = arg(1, rows_);
      bottom = std::min<unsigned>(bottom, rows_);
      if (top < bottom) {
        region_top_ = static_cast<std::uint16_t>(top - 1);
        region_bottom_ = static_cast<std::uint16_t>(bottom - 1);
        const bool in_region = cursor_.origin && !edit_rules_.margins_home_to_corner;
        move_to(in_region ? region_top_ : 0, in_region ? static_cast<int>(margin_left()) : 0);
      }
      break;
    }
    // With left and right margins on, CSI s sets them (DECSLRM).
    case 's':
      if (lr_mode_) {
        set_left_right_margins();
      } else {
        save_cursor(alternate_active());
      }
      break;
    case 'u': restore_cursor(alternate_active()); break;
    default: break;
  }
}

void Screen::set_modes(bool private_modes, bool set) {
  for (const auto& p : params_.params()) {
    if (!p.present) continue;
    if (private_modes) {
      set_private_mode(p.value, set);
    } else if (p.value == 4) {
      insert_ = set;
    } else if (p.value == 20) {
      damage_.mark_all();  // a line feed that also returns: not modelled
    }
  }
}

void Screen::set_private_mode(unsigned mode, bool set) {
  if (moves_layout(mode)) damage_.mark_all();
  switch (mode) {
    case 6:
      cursor_.origin = set;
      move_to(set ? region_top_ : 0, set ? static_cast<int>(margin_left()) : 0);
      break;
    case 69:
      // Leaving the mode drops the margins.
      if (!edit_rules_.margins) break;
      lr_mode_ = set;
      if (!set) reset_left_right_margins();
      break;
    case 7:
      autowrap_ = set;
      if (!set) cursor_.pending_wrap = false;
      break;
    case 25: cursor_hidden_ = !set; break;
    case 9:
    case 1000:
    case 1001:
    case 1002:
    case 1003: mouse_mode_ = set ? static_cast<std::uint16_t>(mode) : 0; break;
    case 1005:
    case 1006:
    case 1015:
    case 1016: mouse_encoding_ = set ? static_cast<std::uint16_t>(mode) : 0; break;
    case 2:
      // Set, it is read only outside VT52 mode, where it changes nothing.
      if (!set && edit_rules_.vt52) enter_vt52();
      break;
    case 2026: synchronized_ = set; break;
    case 40: column_mode_allowed_ = set; break;
    case 3:
      if (edit_rules_.column_mode && column_mode_allowed_) {
        set_column_mode(set);
      } else if (edit_rules_.column_mode_clears) {
        clear_for_column_mode();
      }
      break;
    case 47: switch_screen(set, false); break;
    case 1047:
      // Leaving clears the alternate screen, so the next entry starts blank.
      if (!set && alternate_active()) erase_rows(0, rows_);
      switch_screen(set, false);
      break;
    case 1049:
      if (set) {
        save_cursor(0, false);
        switch_screen(true, true);
      } else {
        switch_screen(false, false);
        restore_cursor(0);
      }
      break;
    case 1048:
      if (set) {
        save_cursor(alternate_active());
      } else {
        restore_cursor(alternate_active());
      }
      break;
    default: break;
  }
}

void Screen::apply_sgr() {
  const auto args = params_.params();
  const std::size_t count = args.size();
  Pen& p = cursor_.pen;
  // The rarer renditions, interned again once the whole SGR is read; a link
  // is not a rendition and outlives SGR 0.
  Decoration d = decoration(p.decoration);
  auto plain = [&] {
    p = Pen{};
    d = Decoration{.link = std::move(d.link)};
  };
  auto underline = [&](unsigned style) {
    p.attrs = static_cast<std::uint8_t>(style == 0 ? p.attrs & ~Underline : p.attrs | Underline);
    d.underline_style = static_cast<std::uint8_t>(style >= 2 && style <= 5 ? style : 0);
  };
  if (count == 0) plain();
  // A colour given as 5;n / 2;r;g;b after 38 or 48, with ';' or ':'.
  auto extended = [&](std::size_t& i) -> std::optional<PackedColor> {
    const bool colon = i + 1 < count && args[i + 1].sub;
    auto at = [&](std::size_t k) { return k < count ? args[k].value : 0u; };
    const unsigned kind = at(i + 1);
    if (kind == 5 && i + 2 < count) {
      i += 2;
      return indexed_color(at(i));
    }
    if (kind == 2) {
      // The colon form may carry a colour-space id before r:g:b.
      std::size_t first = i + 2;
      if (colon) {
        std::size_t subs = 0;
        while (i + 2 + subs < count && args[i + 2 + subs].sub) ++subs;
        if (subs >= 4) first = i + 3;
      }
      if (first + 2 < count) {
        auto c = rgb_color(at(first), at(first + 1), at(first + 2));
        i = first + 2;
        return c;
      }
    }
    i = count;
    return std::nullopt;
  };
  for (std::size_t i = 0; i < count; ++i) {
    if (args[i].sub) continue;  // sub-parameters of a code this model ignores
    const unsigned v = args[i].present ? args[i].value : 0;
    switch (v) {
      case 0: plain(); break;
      case 1: p.attrs |= Bold; break;
      case 2: p.attrs |= Dim; break;
      case 3: p.attrs |= Italic; break;
      case 4:
        // 4:n picks a style (0 off, 1 single, 2 double, 3 curly, 4 dotted,
        // 5 dashed); styles not known here draw single.
        underline(i + 1 < count && args[i + 1].sub ? args[i + 1].value : 1);
        break;
      case 5:
      case 6: p.attrs |= Blink; break;
      case 7: p.attrs |= Inverse; break;
      case 8: p.attrs |= Conceal; break;
      case 9: p.attrs |= Strike; break;
      case 21: underline(2); break;
      case 22: p.attrs &= ~(Bold | Dim); break;
      case 23: p.attrs &= ~Italic; break;
      case 24: underline(0); break;
      case 25: p.attrs &= ~Blink; break;
      case 27: p.attrs &= ~Inverse; break;
      case 28: p.attrs &= ~Conceal; break;
      case 29: p.attrs &= ~Strike; break;
      case 53: d.overline = true; break;
      case 55: d.overline = false; break;
      case 58:
        if (auto c = extended(i)) d.underline_color = *c;
        break;
      case 59: d.underline_color = kDefaultColor; break;
      case 38:
        if (auto c = extended(i)) p.fg = *c;
        break;
      case 39: p.fg = kDefaultColor; break;
      case 48:
        if (auto c = extended(i)) p.bg = *c;
        break;
      case 49: p.bg = kDefaultColor; break;
      default:
        if (v >= 30 && v <= 37) p.fg = indexed_color(v - 30);
        if (v >= 40 && v <= 47) p.bg = indexed_color(v - 40);
        if (v >= 90 && v <= 97) p.fg = indexed_color(v - 90 + 8);
        if (v >= 100 && v <= 107) p.bg = indexed_color(v - 100 + 8);
        break;
    }
  }
  if (d != decoration(p.decoration)) p.decoration = intern(std::move(d));
}

}  // namespace vantok::overlay::screen
