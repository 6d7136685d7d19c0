/*
 * Holds the animation tables and looks frames up in them. The tables are written as frame and step
 * count, then converted at compile time to running ends, so a lookup is a scan for the first end
 * above the wrapped time. frame_table picks the table for an action and table_frame reads it,
 * while bite_frame works without a table in finer sub-frames. The frame lists for rest and idle
 * are collected from the same tables, so they follow any edit to them.
 */
#include "wavelorn_pet/animation/frame_table.hpp"

#include <algorithm>
#include <array>

#include "vantok/render/panic.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

// Tables written as (frame, steps) and turned into running ends.
struct Shown {
  std::uint8_t frame;
  std::uint16_t steps;
};

// Sums the step counts into ends: swim's counts 2, 1, 2, 1 become 2, 3, 5, 6. The last end is the
// cycle length. The total must fit 16 bits, because the cast would wrap it silently.
template <std::size_t N>
constexpr std::array<FrameSpan, N> spans(const Shown (&shown)[N]) {
  std::array<FrameSpan, N> out{};
  std::uint16_t end = 0;
  for (std::size_t i = 0; i < N; ++i) {
    end = static_cast<std::uint16_t>(end + shown[i].steps);
    out[i] = {end, shown[i].frame};
  }
  return out;
}

// A cycle of 16 steps; PetAnimation::go_to wraps its counter at the same 16.
constexpr auto kBob = spans({{60, 4}, {61, 4}, {62, 4}, {63, 4}});
constexpr auto kDive = spans({{43, 1}, {35, 1}, {34, 1}, {33, 1}, {30, 1}});
// A cycle of 6 steps, matching action_duration and the wrap in go_to.
constexpr auto kSwim = spans({{30, 2}, {31, 1}, {32, 2}, {31, 1}});
constexpr auto kSurface = spans({{33, 1}, {34, 1}, {35, 1}, {43, 1}});
constexpr auto kLookUp = spans({{51, 2}, {52, 2}, {53, 2}, {54, 2}, {53, 2}, {52, 2}, {51, 4}});
constexpr auto kArrive = spans({{33, 1}, {34, 1}, {35, 1}, {36, 2}, {37, 2}, {38, 10}, {39, 2}});
constexpr auto kCheer = spans({{39, 2}, {36, 2}, {37, 8}, {40, 2}, {39, 2}});
constexpr auto kBubbles = spans({{0, 1},  {1, 2},  {2, 1},  {3, 2},  {4, 1},  {5, 1},  {6, 1},  {7, 1},
                                 {8, 1},  {9, 2},  {10, 1}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1},
                                 {16, 1}, {17, 1}, {18, 1}, {19, 1}});
constexpr auto kHearts = spans({{64, 2}, {65, 2}, {66, 2}, {67, 2}, {68, 2}, {69, 2}, {70, 2}, {71, 2}, {72, 2}, {73, 2}});
constexpr auto kStartle = spans({{57, 2}, {58, 6}, {59, 1}, {40, 1}, {39, 2}});
constexpr auto kPuzzledRight = spans({{55, 16}});
constexpr auto kPuzzledLeft = spans({{56, 16}});
// 16 steps long, so an action lasting 28 steps starts it over.
constexpr auto kEating = spans({{48, 4}, {42, 4}, {50, 4}, {49, 4}});
constexpr auto kBurpRight = spans({{20, 2}, {21, 2}, {22, 1}, {23, 2}, {24, 2}, {25, 1}, {26, 2}, {19, 2}});
constexpr auto kBurpLeft = spans({{20, 2}, {21, 2}, {27, 1}, {28, 2}, {29, 2}, {25, 1}, {26, 2}, {19, 2}});
constexpr auto kNap = spans({{44, 8}, {45, 8}, {46, 8}, {47, 8}, {46, 8}, {45, 8}});
// Both rest tables run 79 steps while a rest lasts 70 to 150, so a rest can be cut short or wrap
// around.
constexpr auto kRestEven = spans({{19, 32}, {41, 2}, {19, 45}});
constexpr auto kRestOdd = spans({{19, 32}, {41, 2}, {19, 26}, {42, 3}, {19, 16}});

}  // namespace

// The returned span points at static tables and stays valid for the whole program.
std::span<const FrameSpan> frame_table(PetAction action, std::uint32_t action_dice, bool facing_left) {
  switch (action) {
    case PetAction::Dive: return kDive;
    case PetAction::Swim: return kSwim;
    case PetAction::Surface: return kSurface;
    case PetAction::LookUp: return kLookUp;
    case PetAction::Arrive: return kArrive;
    case PetAction::Cheer: return kCheer;
    case PetAction::Bubbles: return kBubbles;
    case PetAction::Hearts: return kHearts;
    case PetAction::Startle: return kStartle;
    case PetAction::Puzzled: return facing_left ? std::span<const FrameSpan>(kPuzzledLeft) : kPuzzledRight;
    case PetAction::Bite:
    case PetAction::EatTreat: return kEating;
    case PetAction::Burp: return facing_left ? std::span<const FrameSpan>(kBurpLeft) : kBurpRight;
    case PetAction::Nap: return kNap;
    // The two arrays differ in length and so in type; making one arm a span gives the conditional
    // a common type.
    case PetAction::Rest: return (action_dice & 1) != 0 ? std::span<const FrameSpan>(kRestOdd) : kRestEven;
    case PetAction::Bob:
    case PetAction::Leap: break;
  }
  return kBob;
}

std::span<const std::uint8_t> rest_frames() {
  struct Frames {
    // Room for every entry of both tables, even if no frame repeated.
    std::array<std::uint8_t, kRestEven.size() + kRestOdd.size()> frames{};
    std::size_t count = 0;
  };
  static constexpr Frames kFrames = [] {
    Frames out;
    for (const auto& table : {std::span<const FrameSpan>(kRestEven), std::span<const FrameSpan>(kRestOdd)}) {
      for (const FrameSpan& span : table) {
        const auto end = out.frames.begin() + static_cast<std::ptrdiff_t>(out.count);
        // Looks only at the part already filled, as the zeros behind it would pass for frame 0.
        // The result is 19, 41, 42.
        if (std::find(out.frames.begin(), end, span.frame) == end) out.frames[out.count++] = span.frame;
      }
    }
    return out;
  }();
  // Cuts off the unused tail, which would otherwise read as frame 0.
  return std::span(kFrames.frames).first(kFrames.count);
}

std::span<const std::uint8_t> idle_frames() {
  // Bob and leap share a table.
  static constexpr std::array kTables = {std::span<const FrameSpan>(kRestEven), std::span<const FrameSpan>(kRestOdd),
                                         std::span<const FrameSpan>(kBob),      std::span<const FrameSpan>(kLookUp),
                                         std::span<const FrameSpan>(kCheer),    std::span<const FrameSpan>(kBubbles),
                                         std::span<const FrameSpan>(kNap)};
  struct Frames {
    // Frame numbers are 8 bits wide and stored once each, so 256 places cannot overflow.
    std::array<std::uint8_t, 256> frames{};
    std::size_t count = 0;
  };
  static constexpr Frames kFrames = [] {
    Frames out;
    for (const auto& table : kTables) {
      for (const FrameSpan& span : table) {
        const auto end = out.frames.begin() + static_cast<std::ptrdiff_t>(out.count);
        if (std::find(out.frames.begin(), end, span.frame) == end) out.frames[out.count++] = span.frame;
      }
    }
    return out;
  }();
  return std::span(kFrames.frames).first(kFrames.count);
}

// The table must not be empty. For swim, t = 8 wraps to 2; the first end above 2 is 3, which gives
// frame 31.
std::uint8_t table_frame(std::span<const FrameSpan> table, std::uint32_t t) {
  const std::uint32_t at = t % table.back().end;
  for (const FrameSpan& span : table) {
    if (span.end > at) return span.frame;
  }
  vantok::panic("frame table without an entry for {}", at);
}

// Three sub-frames for each dive frame, a long hold while the mouth passes the bite, then the same
// frames backwards at two sub-frames each.
std::uint8_t bite_frame(std::uint32_t sub) {
  if (sub <= 2) return 43;
  if (sub <= 5) return 35;
  if (sub <= 8) return 34;
  if (sub <= 11) return 33;
  if (sub <= 74) return 31;
  if (sub <= 76) return 33;
  if (sub <= 78) return 34;
  if (sub <= 80) return 35;
  return 43;
}

}  // namespace vantok::playground::wavelorn_pet
