// What a batch of child output may have changed on the terminal, read back
// from the mirror it was fed to: a drawing in the top right corner of a
// 10 x 20 screen, the prompt on the last row.

#include <string>

#include <gtest/gtest.h>

#include "vantok/overlay/screen_mirror.hpp"

namespace vantok::overlay {
namespace {

// Rows 0 to 3, columns 12 to 19.
constexpr render::Rect kDamageBox{12, 0, 8, 4};
// The screen full of lines, the cursor after a prompt on the last row.
constexpr std::string_view kPrompt = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n$ ";

struct DamageCase {
  const char* name;
  std::string batch;
  bool touches_box;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class ScreenDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(ScreenDamage, TellsWhetherTheBatchReachedTheBox) {
  const DamageCase& c = GetParam();
  for (const bool restore : {false, true}) {
    std::optional<ScreenMirror> mirror =
        restore ? ScreenMirror::new_restore(10, 20, 1, 1) : ScreenMirror::create(10, 20, false);
    ASSERT_TRUE(mirror);
    mirror->feed(kPrompt);
    mirror->reset_damage();
    mirror->feed(c.batch);
    EXPECT_EQ(mirror->damaged(kDamageBox), c.touches_box) << (restore ? "restore mirror" : "scrollback mirror");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Batches, ScreenDamage,
    ::testing::Values(
        // At the prompt below the box.
        DamageCase{"echo", "a", false},
        DamageCase{"echoed_line_and_rendition", "\x1b[1mls -l\x1b[0m", false},
        DamageCase{"backspace_space_backspace", "\b \b", false},
        DamageCase{"backspace_erase_to_end", "\b\x1b[K", false},
        DamageCase{"delete_and_insert_characters", "\x1b[3D\x1b[P\x1b[2@", false},
        DamageCase{"wide_character", "\xe7\x95\x8c", false},
        DamageCase{"repeat", "a\x1b[5b", false},
        DamageCase{"erase_below", "\x1b[J", false},
        DamageCase{"title_and_marks", "\x1b]0;title\x07\x1b]133;A\x1b\\", false},
        DamageCase{"modes_and_cursor", "\x1b[?2004h\x1b[?25l\x1b[5;1H\x1b[?25h\x1b[10;3H", false},
        DamageCase{"tab", "\tx", false},
        // A line inserted or deleted below the box moves only what is below.
        DamageCase{"insert_line_below", "\x1b[6;1H\x1b[L", false},
        DamageCase{"delete_line_below", "\x1b[6;1H\x1b[2M", false},
        // A scroll region below the box.
        DamageCase{"scroll_in_region_below", "\x1b[6;10r\x1b[10;1H\n\n", false},
        // On the box's rows, left of it.
        DamageCase{"write_left_of_box", "\x1b[2;1Habcdefghij", false},
        DamageCase{"erase_line_start", "\x1b[2;6H\x1b[1K", false},
        DamageCase{"erase_characters_short", "\x1b[2;3H\x1b[5X", false},
        DamageCase{"tab_left_of_box", "\x1b[2;1H\tx", false},
        // Column edits, sideways scrolls and renditions changed in an area
        // below it, a protected area's erase.
        DamageCase{"insert_columns_below", "\x1b[6;10r\x1b[7;3H\x1b[2'}", false},
        DamageCase{"scroll_left_below", "\x1b[6;10r\x1b[7;3H\x1b[2 @", false},
        DamageCase{"back_and_forward_index", "\x1b" "6\x1b" "9", false},
        DamageCase{"renditions_below", "\x1b[6;1;9;20;7$r", false},
        DamageCase{"protected_area_erase", "\x1bVx\x1bW\x1b[K", false},

        // Into the box.
        DamageCase{"write_into_box", "\x1b[2;15Hx", true},
        DamageCase{"write_up_into_box", "\x1b[2;1Habcdefghijklm", true},
        DamageCase{"wide_character_into_box", "\x1b[2;12H\xe7\x95\x8c", true},
        DamageCase{"emoji_left_of_box", "\x1b[2;8H\xe2\x9d\xa4\xef\xb8\x8f", true},
        DamageCase{"tabs_into_box", "\x1b[2;1H\t\tx", true},
        DamageCase{"autowrap_through_box", "\x1b[4;1H" + std::string(25, 'x'), true},
        DamageCase{"repeat_into_box", "\x1b[3;1Hx\x1b[14b", true},
        DamageCase{"erase_line", "\x1b[2;1H\x1b[K", true},
        DamageCase{"erase_whole_line", "\x1b[3;1H\x1b[2K", true},
        DamageCase{"erase_characters_into_box", "\x1b[2;3H\x1b[12X", true},
        DamageCase{"delete_column_through_box", "\x1b[2;3H\x1b['~", true},
        DamageCase{"renditions_over_box", "\x1b[1;13;2;14;1$r", true},
        DamageCase{"renditions_along_the_text_into_box", "\x1b[1;1;2;2;1$r", true},
        DamageCase{"delete_character_shifts_box_row", "\x1b[2;3H\x1b[P", true},
        DamageCase{"insert_character_shifts_box_row", "\x1b[2;3H\x1b[@", true},
        DamageCase{"insert_line_on_box_row", "\x1b[3;1H\x1b[L", true},
        DamageCase{"delete_line_above_box_bottom", "\x1b[2;1H\x1b[M", true},
        DamageCase{"erase_above", "\x1b[1J", true},
        DamageCase{"clear_screen", "\x1b[2J", true},
        // A scroll moves the box's rows up.
        DamageCase{"line_feed_at_bottom", "\r\n", true},
        DamageCase{"autowrap_at_bottom", std::string(25, 'x'), true},
        DamageCase{"index", "\x1b" "D", true},
        DamageCase{"reverse_index_at_top", "\x1b[1;1H\x1bM", true},
        DamageCase{"scroll_up", "\x1b[S", true},
        DamageCase{"scroll_region_holding_box", "\x1b[1;5r\x1b[5;1H\n", true},
        // What the model cannot follow counts as everywhere.
        DamageCase{"alternate_screen", "\x1b[?1049h", true},
        DamageCase{"alternate_screen_and_back", "\x1b[?1049hx\x1b[?1049l", true},
        DamageCase{"reset", "\x1b" "c", true},
        DamageCase{"screen_alignment", "\x1b#8", true},
        DamageCase{"double_width_line", "\x1b[2;1H\x1b#6", true},
        DamageCase{"sixel_image", "\x1bPq#0~~\x1b\\", true},
        DamageCase{"kitty_image", "\x1b_Ga=T,f=24,s=1,v=1;AAAA\x1b\\", true},
        DamageCase{"scroll_left", "\x1b[1 @", true},
        DamageCase{"rectangle_fill", "\x1b[88;1;1;4;20$x", true},
        DamageCase{"left_right_margins", "\x1b[?69h", true},
        DamageCase{"selective_erase", "\x1b[?2J", true},
        DamageCase{"new_line_mode", "\x1b[20h", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenDamageReset, ForgetsEarlierBatchesAndAResizeCountsAsEverywhere) {
  std::optional<ScreenMirror> mirror = ScreenMirror::new_restore(10, 20, 1, 1);
  ASSERT_TRUE(mirror);
  mirror->feed("\x1b[2;15Hx");
  mirror->reset_damage();
  mirror->feed("\x1b[10;1Hy");
  EXPECT_FALSE(mirror->damaged(kDamageBox));
  ASSERT_TRUE(mirror->resize(12, 20));
  EXPECT_TRUE(mirror->damaged(kDamageBox));
}

}  // namespace
}  // namespace vantok::overlay
