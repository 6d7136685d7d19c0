#pragma once
// A pane as tmux's `capture-pane -p -e` writes it, read back into cells of
// text and rendition, so that two panes compare cell by cell whatever SGR
// spelling tmux chose for each (it writes only what changed since the cell
// before, so the same cell reads differently after different neighbours).
// A cell of the line-drawing set (between SO and SI in the capture) reads as
// the glyph tmux draws for it.

#include <locale.h>

#include <algorithm>
#include <cwchar>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vantok::test_support {

// A cell's rendition: colours as tmux spelled them ("" is the default),
// the 16 named colours as their 256-colour indices (the same colour on the
// screen, which tmux keeps apart), and every other attribute as its SGR
// parameter ("1", "4:3", "5", …).
struct CellStyle {
  std::string foreground;
  std::string background;
  std::string underline_colour;
  std::set<std::string> attributes;

  bool operator==(const CellStyle&) const = default;

  std::string describe() const {
    std::string out;
    const auto add = [&](std::string_view part) { out += (out.empty() ? "" : " ") + std::string(part); };
    if (!foreground.empty()) add("fg=" + foreground);
    if (!background.empty()) add("bg=" + background);
    if (!underline_colour.empty()) add("ul=" + underline_colour);
    for (const std::string& a : attributes) add("sgr" + a);
    return out.empty() ? "plain" : out;
  }

  // Applies the parameters of one `CSI … m`.
  void apply(std::string_view parameters) {
    std::vector<std::string> p;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= parameters.size(); ++i) {
      if (i == parameters.size() || parameters[i] == ';') {
        p.emplace_back(parameters.substr(start, i - start));
        start = i + 1;
      }
    }
    for (std::size_t i = 0; i < p.size(); ++i) {
      // tmux 3.3 writes overline (53) as "5:3".
      const std::string token = p[i] == "5:3" ? "53" : p[i];
      // A colour in the ';' form takes the parameters after it.
      const auto colour = [&](std::string& into) {
        if (token.find(':') != std::string::npos) {
          into = token;
          return;
        }
        const std::size_t more = i + 1 < p.size() && p[i + 1] == "5" ? 2 : i + 1 < p.size() && p[i + 1] == "2" ? 4 : 0;
        into = token;
        for (std::size_t k = 1; k <= more && i + 1 < p.size(); ++k) into += ";" + p[++i];
      };
      const int n = token.empty() ? 0 : token.find(':') == std::string::npos ? std::stoi(token) : -1;
      if (n == 0) {
        *this = {};
      } else if (token.starts_with("38")) {
        colour(foreground);
      } else if (token.starts_with("48")) {
        colour(background);
      } else if (token.starts_with("58")) {
        colour(underline_colour);
      } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
        foreground = "38;5;" + std::to_string(n % 10 + (n >= 90 ? 8 : 0));
      } else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) {
        background = "48;5;" + std::to_string(n % 10 + (n >= 100 ? 8 : 0));
      } else if (n == 39) {
        foreground.clear();
      } else if (n == 49) {
        background.clear();
      } else if (n == 59) {
        underline_colour.clear();
      } else if (n == 22) {
        attributes.erase("1");
        attributes.erase("2");
      } else if (n == 24) {
        std::erase_if(attributes, [](const std::string& a) { return a == "21" || a.starts_with("4"); });
      } else if (n >= 23 && n <= 29) {
        attributes.erase(std::to_string(n - 20));
      } else if (n == 55) {
        attributes.erase("53");
      } else {
        // One underline at a time: a new style replaces the one before.
        if (token == "21" || token.starts_with("4")) {
          std::erase_if(attributes, [](const std::string& a) { return a == "21" || a.starts_with("4"); });
        }
        attributes.insert(token);
      }
    }
  }
};

struct CapturedCell {
  std::string text = " ";
  CellStyle style;
  // 0 for the right half of a wide character.
  int width = 1;

  bool operator==(const CapturedCell&) const = default;
};

using CapturedRow = std::vector<CapturedCell>;

namespace styled_capture_detail {

inline char32_t decode(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(k < s.size() ? s[k] : 0); };
  const unsigned char lead = byte(i);
  int more = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t cp = more == 0 ? lead : more == 1 ? lead & 0x1F : more == 2 ? lead & 0x0F : lead & 0x07;
  ++i;
  for (; more > 0 && (byte(i) & 0xC0) == 0x80; --more) cp = (cp << 6) | (byte(i++) & 0x3F);
  return cp;
}

// How a cell of the line-drawing set is drawn on a UTF-8 terminal: a cell
// holding the glyph itself looks the same, so both compare as the glyph.
// Other characters stay themselves, as in xterm (tmux draws + , - . 0 as
// arrows and a block).
inline std::string_view line_drawing_glyph(char c) {
  static constexpr std::string_view kFrom = "`abcdefghijklmnopqrstuvwxyz{|}~";
  static constexpr std::string_view kTo[] = {
      "◆", "▒", "␉", "␌", "␍", "␊", "°", "±", "␤", "␋", "┘", "┐", "┌",
      "└", "┼", "⎺", "⎻", "─", "⎼", "⎽", "├", "┤", "┴", "┬", "│", "≤", "≥", "π", "≠", "£", "·",
  };
  static_assert(std::size(kTo) == kFrom.size());
  const std::size_t at = kFrom.find(c);
  return at == std::string_view::npos ? std::string_view() : kTo[at];
}

}  // namespace styled_capture_detail

// The rows of a capture, each `columns` cells long (tmux leaves off the
// blank end of a row). Widths are the C library's in a UTF-8 locale, as
// tmux takes them (set for this thread only while it reads); a character
// after a zero-width joiner joins the cell before, as in tmux.
inline std::vector<CapturedRow> parse_capture(std::string_view capture, int columns) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  const locale_t before = uselocale(utf8);
  std::vector<CapturedRow> rows;
  CellStyle style;
  bool line_drawing = false;
  CapturedRow row;
  const auto end_row = [&] {
    row.resize(std::max<std::size_t>(row.size(), static_cast<std::size_t>(columns)));
    rows.push_back(std::move(row));
    row.clear();
  };
  for (std::size_t i = 0; i < capture.size();) {
    const char c = capture[i];
    if (c == '\n') {
      end_row();
      ++i;
    } else if (c == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < capture.size() && (capture[j] < 0x40 || capture[j] > 0x7E)) ++j;
      if (j < capture.size() && capture[j] == 'm') style.apply(capture.substr(i + 2, j - i - 2));
      i = j + 1;
    } else if (c == '\x0e' || c == '\x0f') {
      line_drawing = c == '\x0e';
      ++i;
    } else if (line_drawing && static_cast<unsigned char>(c) < 0x80) {
      const std::string_view glyph = styled_capture_detail::line_drawing_glyph(c);
      row.push_back({glyph.empty() ? std::string(1, c) : std::string(glyph), style, 1});
      ++i;
    } else if (c == '\x1b') {
      // Anything else tmux writes (an OSC 8 of a later tmux): kept as text.
      row.push_back({std::string(1, c), style, 1});
      ++i;
    } else {
      const std::size_t begin = i;
      const char32_t cp = styled_capture_detail::decode(capture, i);
      const int width = ::wcwidth(static_cast<wchar_t>(cp));
      const std::string text(capture.substr(begin, i - begin));
      // The cell a zero-width character joins (the left half of a wide one);
      // tmux also joins what follows a zero-width joiner to it.
      std::size_t owner = row.size();
      while (owner > 0 && row[owner - 1].width == 0) --owner;
      if (owner > 0 && (width == 0 || row[owner - 1].text.ends_with("\u200D"))) {
        row[owner - 1].text += text;
      } else {
        row.push_back({text, style, std::max(width, 1)});
        if (width == 2) row.push_back({"", style, 0});
      }
    }
  }
  if (!row.empty()) end_row();
  uselocale(before);
  return rows;
}

}  // namespace vantok::test_support
