// Reference frames of the overlays over a shell: the HUD's box in each tab
// and the pet's whale (its cells, and its picture reduced), on terminals of
// two sizes.

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <vantok/tui/runtime/clock.hpp>

#include "hud/overlay.hpp"
#include "hud/runtime.hpp"
#include "reference_check.hpp"
#include "reference_screen.hpp"
#include "wavelorn_pet/pet/pet.hpp"

namespace vantok::playground {
namespace {

using reference::encode_cells;
using reference::encode_picture;
using reference::expect_reference;
using reference::FrameSize;
using reference::size_name;
using reference::terminal_after;

constexpr FrameSize kTerminalSizes[] = {{80, 24}, {120, 36}};
// What the shell printed before the overlay drew.
constexpr std::string_view kShellText = "$ ls\r\nnotes.txt  src  tests\r\n$ ";

class ReferenceOverlay : public ::testing::TestWithParam<FrameSize> {};

TEST_P(ReferenceOverlay, HudTabs) {
  const auto [columns, rows] = GetParam();
  for (const auto& [tab, name] : {std::pair{hud::HudTab::Files, "files"}, std::pair{hud::HudTab::Tasks, "tasks"},
                                  std::pair{hud::HudTab::Quick, "quick"}}) {
    tui::ManualClock clock;
    auto [sender, receiver] = render::make_channel<std::string>();
    hud::HudOverlay box(hud::build_hud_runtime(hud::HudState("/", tab, {}), std::move(sender), "/bin/sh", clock),
                        hud::HudAnchor::TopRight);
    overlay::OverlayFrame at;
    at.now = at.start = render::SystemClock().now();
    at.cols = columns;
    at.rows = rows;
    std::string out;
    ASSERT_TRUE(box.tick(at, out).has_value());
    expect_reference(fmt::format("hud-{}-{}", name, size_name(GetParam())),
                     encode_cells(terminal_after(columns, rows, kShellText, out)));
  }
}

// Three seconds in, drawn with Sixel on cells of 8 × 16 pixels: the cells
// the pet wrote over the shell, where the whale is, and the whale.
TEST_P(ReferenceOverlay, Pet) {
  const auto [columns, rows] = GetParam();
  static const wavelorn_pet::Pack pack;
  wavelorn_pet::FeatureSet features;
  for (const auto& feature : wavelorn_pet::kPetFeatures) features.insert(feature.value);
  wavelorn_pet::Pet pet = wavelorn_pet::Pet::create(pack, features, false);
  // The pet seeds its moves from the machine; the reference needs one seed.
  pet.animation = wavelorn_pet::PetAnimation::create(7, features);
  std::string out;
  for (std::uint64_t frame = 0; frame <= 90; ++frame) {
    ASSERT_TRUE(pet.update(frame, columns, rows, 8, 16, tui::Instant{} + std::chrono::milliseconds(frame * 100 / 3), out));
  }
  ASSERT_TRUE(pet.drawn_sprite.has_value());
  const wavelorn_pet::DrawnSprite& sprite = *pet.drawn_sprite;
  const std::vector<std::uint8_t>& rgba = *sprite.pixels;
  // The sprite over black, as its premultiplied-free RGBA would show there.
  const reference::Picture whale{sprite.size, sprite.size, [&](std::uint32_t x, std::uint32_t y) {
                                 const std::uint8_t* p = &rgba[(std::size_t{y} * sprite.size + x) * 4];
                                 const auto over_black = [&](std::uint8_t c) {
                                   return static_cast<std::uint8_t>(c * p[3] / 255);
                                 };
                                 return render::Rgb{over_black(p[0]), over_black(p[1]), over_black(p[2])};
                               }};
  expect_reference(fmt::format("pet-{}", size_name(GetParam())),
                   encode_cells(terminal_after(columns, rows, kShellText, out)) +
                       fmt::format("whale at column {} row {}, {} pixels square, offset {} {}\n", sprite.col,
                                   sprite.row, sprite.size, sprite.x_offset, sprite.y_offset) +
                       encode_picture(whale, 32, 32));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReferenceOverlay, ::testing::ValuesIn(kTerminalSizes),
                         [](const auto& info) { return size_name(info.param); });

}  // namespace
}  // namespace vantok::playground
