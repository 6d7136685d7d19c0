// Every card of the experience table has a place in the launcher at every
// window size: the selected card always has a visible tab or row, and no card
// lies past the window or over another. Built and run by card_count.sh
// against the table and against a copy with one more card.
//
//   card_layouts_check [CARDS]    CARDS: the number of cards the table must have

#include <cstdio>
#include <cstdlib>
#include <string>

#include "launcher/screen.hpp"

namespace launcher = vantok::playground::launcher;

namespace {

bool inside(const vantok::render::Rect& r, int w, int h) { return r.x + r.width <= w && r.y + r.height <= h; }

bool overlap(const vantok::render::Rect& a, const vantok::render::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The first fault at `w` × `h` with `selected` chosen, or an empty text.
std::string fault(int w, int h, std::uint8_t selected) {
  const launcher::ScreenLayout layout = launcher::compute_layout(static_cast<std::uint16_t>(w),
                                                                 static_cast<std::uint16_t>(h), selected);
  const auto& cards = layout.hits.cards;
  bool any = false;
  for (std::uint8_t k = 0; k < launcher::kKindCount; ++k) {
    if (cards[k].is_empty()) continue;
    any = true;
    if (!inside(cards[k], w, h)) return "card " + std::to_string(k + 1) + " lies past the window";
    for (std::uint8_t j = 0; j < k; ++j) {
      if (!cards[j].is_empty() && overlap(cards[j], cards[k])) {
        return "cards " + std::to_string(j + 1) + " and " + std::to_string(k + 1) + " overlap";
      }
    }
  }
  // Tabs narrower than two columns and rows narrower than eight are not drawn.
  const int least = layout.compact ? 2 : 8;
  if (any && cards[selected].width < least) return "the selected card has no visible place";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::atoi(argv[1]) != launcher::kKindCount) {
    std::printf("FAIL: the table has %d cards, not %s\n", launcher::kKindCount, argv[1]);
    return 1;
  }
  int faults = 0;
  for (int w = 1; w <= 240; ++w) {
    for (int h = 1; h <= 80; ++h) {
      for (std::uint8_t selected = 0; selected < launcher::kKindCount; ++selected) {
        const std::string found = fault(w, h, selected);
        if (found.empty()) continue;
        if (++faults <= 10) std::printf("FAIL: %d cards at %dx%d, card %d selected: %s\n", launcher::kKindCount, w, h,
                                        selected + 1, found.c_str());
      }
    }
  }
  if (faults == 0) {
    std::printf("%d cards: every card has its place at every size\n", launcher::kKindCount);
  } else {
    std::printf("FAIL: %d cards: %d faults in all\n", launcher::kKindCount, faults);
  }
  return faults == 0 ? 0 : 1;
}
