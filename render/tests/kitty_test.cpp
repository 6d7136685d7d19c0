/*
 * Checks the Kitty graphics output from the bottom up: Base64, the split into chunks, the PNG
 * pictures, the KittyImage handle and the allocator of image ids. Expected commands are spelled
 * out byte for byte, while compressed payloads are decoded and compared by pixels, with a few
 * checks of the PNG bytes themselves. KittyImage switches between two ids: a frame is uploaded and
 * placed under the one not in use, then the placement of the other is removed. A simulated
 * terminal shows what this leaves on the screen and in its store.
 */
#include "vantok/render/kitty.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <thread>

#include <zlib.h>

#include <gtest/gtest.h>

#include "raster/base64.hpp"
#include "raster_fixtures.hpp"
#include "vantok/test_support/kitty_payload.hpp"
#include "vantok/test_support/picture_screen.hpp"

namespace vantok::render {
namespace {

using testing::text;

std::string b64(std::string_view raw) {
  // The encoder writes into memory the caller provides, so the string gets its full length first.
  // A filler that is not in the Base64 alphabet would show up if the encoder wrote too little.
  std::string out(base64::encoded_length(raw.size()), '?');
  base64::encode({reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()}, out.data());
  return out;
}

TEST(Base64, StandardAlphabetWithPadding) {
  EXPECT_EQ(b64(""), "");
  EXPECT_EQ(b64("f"), "Zg==");
  EXPECT_EQ(b64("fo"), "Zm8=");
  EXPECT_EQ(b64("foo"), "Zm9v");
  EXPECT_EQ(b64("foobar"), "Zm9vYmFy");
  // These bytes split into the values 63, 63, 59 and 61, which reach the last character of the
  // alphabet, where the standard and URL forms differ.
  EXPECT_EQ(b64("\xff\xfe\xfd"), "//79");
  // The length is given because a string made from the literal alone would end at its first zero
  // byte.
  EXPECT_EQ(b64(std::string("\0\0\0", 3)), "AAAA");
}

TEST(KittyTransmission, ChunksAtThreeThousandSeventyTwoRawBytes) {
  struct Case {
    std::size_t raw;
    std::vector<std::pair<char, std::size_t>> chunks;  // m value, Base64 length
  } cases[] = {
      {0, {{'0', 0}}},
      {3072, {{'0', 4096}}},
      {3073, {{'1', 4096}, {'0', 4}}},
      {6144 + 1, {{'1', 4096}, {'1', 4096}, {'0', 4}}},
  };
  // 3072 is divisible by 3 and becomes 4096 characters without padding, so padding can occur only
  // in the last chunk and the payloads can simply be joined. One byte more opens a second chunk of
  // 4 characters. Empty data still sends one chunk, with m=0, to finish the command.
  for (const Case& c : cases) {
    std::vector<std::uint8_t> data(c.raw, 0x5a), out;
    ASSERT_TRUE(write_kitty_transmission(out, "H", data, "T"));
    std::string expected = "H";
    for (std::size_t i = 0; i < c.chunks.size(); ++i) {
      // The first chunk continues the caller's header; later ones have to open a command of their
      // own.
      if (i > 0) expected += "\x1b_G";
      expected += std::string("q=2,m=") + c.chunks[i].first + ";";
      // The last chunk takes what is left: for 3073 bytes and i = 1 that is 3073 - 3072 = 1.
      std::string payload = b64(std::string(std::min<std::size_t>(c.raw - i * 3072, 3072), '\x5a'));
      ASSERT_EQ(payload.size(), c.chunks[i].second);
      expected += payload + "\x1b\\";
    }
    expected += "T";
    EXPECT_EQ(text(out), expected) << c.raw;
  }
}

TEST(KittyTransmission, LimitsAreCheckedBeforeAnythingIsAppended) {
  std::vector<std::uint8_t> out;
  // One byte over the limit is refused by its raw size, with a message different from that for the
  // encoded size.
  std::vector<std::uint8_t> too_big(kKittyMaxBytes + 1);
  auto r = write_kitty_transmission(out, "", too_big, "");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), IoError::Kind::Unsupported);
  EXPECT_EQ(r.error().message(), "Kitty image exceeds 32 MiB");

  too_big.pop_back();  // exactly 32 MiB raw: its Base64 alone is larger
  r = write_kitty_transmission(out, "", too_big, "");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "encoded Kitty frame exceeds 32 MiB");
  EXPECT_TRUE(out.empty());

  // The limit counts what the buffer already holds. Of the 10 bytes left, the 4 pixel bytes would
  // need 8 Base64 characters, 8 for the chunk's keys and 2 for the terminator, 18 in all.
  std::vector<std::uint8_t> almost_full(kKittyMaxBytes - 10, 'x');
  const std::uint8_t pixel[4] = {1, 2, 3, 4};
  r = write_kitty_transmission(almost_full, "", pixel, "");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "encoded Kitty frame exceeds 32 MiB");
  EXPECT_EQ(almost_full.size(), kKittyMaxBytes - 10);
}

// The rows of a PNG file as its IDAT chunks carry them: one filter byte,
// then the row's filtered bytes.
std::vector<std::uint8_t> png_rows(const std::vector<std::uint8_t>& file, std::size_t size) {
  std::vector<std::uint8_t> packed;
  // The chunks start after the 8 byte signature. Each has 12 bytes around its data: length, type
  // and checksum, 4 bytes each.
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::size_t length =
        (std::size_t{file[at]} << 24) | (std::size_t{file[at + 1]} << 16) | (std::size_t{file[at + 2]} << 8) | file[at + 3];
    if (std::string_view(reinterpret_cast<const char*>(file.data() + at + 4), 4) == "IDAT") {
      // The data of all IDAT chunks form one compressed stream, so they are joined before
      // inflating.
      packed.insert(packed.end(), file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                    file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    }
    at += 12 + length;
  }
  // A stream that does not inflate gives an empty result, which the caller's check of the size
  // turns into a failure.
  return test_support::inflated(packed, size).value_or(std::vector<std::uint8_t>{});
}

// The one transmission in `written`: the PNG file its chunks carry.
std::vector<std::uint8_t> sent_file(std::string_view written, std::string_view header) {
  std::string base64;
  // The header ends in "m=", so the first chunk starts with its digit and a semicolon, and is cut
  // at the semicolon like the later ones.
  for (std::size_t at = header.size(); at < written.size();) {
    const std::size_t end = written.find("\x1b\\", at);
    if (end == std::string_view::npos) break;
    const std::string_view chunk = written.substr(at, end - at);
    const std::size_t semicolon = chunk.find(';');
    base64 += semicolon == std::string_view::npos ? chunk : chunk.substr(semicolon + 1);
    // Two bytes of terminator and three of the next command's start are skipped. Anything else
    // after the terminator is the tail and ends the loop.
    at = written.substr(end + 2).starts_with("\x1b_G") ? end + 5 : written.size();
  }
  return test_support::base64_decoded(base64);
}

// A picture goes out as a PNG file (f=100) that decodes to its pixels: with
// its alpha when some pixel is not opaque, as RGB when all are; smooth rows
// are filtered (their filter byte is not 0) and pack to a fraction of the
// pixels.
TEST(KittyTransmission, APictureIsAPngFileOfItsPixels) {
  struct Case {
    std::string_view name;
    bool opaque;
    std::uint8_t colour_type;  // PNG: 2 RGB, 6 RGBA
  } cases[] = {{"translucent", false, 6}, {"opaque", true, 2}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> rgba(64 * 48 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) {
      const std::size_t x = i / 4 % 64, y = i / 4 / 64;
      // Neighbouring pixels differ by 3 in each colour, which a row filter turns into long runs of
      // equal bytes. The translucent alpha runs from 100 to 147, so no pixel of that picture is
      // opaque.
      rgba[i] = i % 4 == 3 ? static_cast<std::uint8_t>(c.opaque ? 255 : 100 + y)
                           : static_cast<std::uint8_t>(x * 3 + y * (i % 4) + 7);
    }
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(write_kitty_compressed_image(out, 9, 64, 48, rgba, "T")) << c.name;
    const std::string written = text(out);
    constexpr std::string_view kHeader = "\x1b_Ga=t,f=100,t=d,i=9,q=2,m=";
    ASSERT_TRUE(written.starts_with(kHeader)) << c.name << written.substr(0, 60);
    ASSERT_TRUE(written.ends_with("\x1b\\T")) << c.name;
    // The last character is the tail "T" and not part of the transmission.
    const std::vector<std::uint8_t> file = sent_file(std::string_view(written).substr(0, written.size() - 1), kHeader);
    // The raw pixels take 64 x 48 x 4 = 12288 bytes, so the file must stay below 1536.
    EXPECT_LT(file.size(), rgba.size() / 8) << c.name;
    const auto picture = test_support::png_decoded(file);
    ASSERT_TRUE(picture) << c.name;
    EXPECT_EQ(picture->width, 64u);
    EXPECT_EQ(picture->height, 48u);
    EXPECT_EQ(picture->rgba, rgba) << c.name;
    ASSERT_GT(file.size(), 25u);
    // The signature takes 8 bytes, the first chunk's length and type 8, width and height 8 and the
    // bit depth 1, which puts the colour type at offset 25.
    EXPECT_EQ(file[25], c.colour_type) << c.name;
    // A row is one filter byte and its pixels: 193 bytes for RGB and 257 for RGBA.
    const std::size_t stride = 64 * (c.opaque ? 3 : 4) + 1;
    const std::vector<std::uint8_t> rows = png_rows(file, stride * 48);
    ASSERT_EQ(rows.size(), stride * 48) << c.name;
    for (std::size_t y = 0; y < 48; ++y) EXPECT_NE(rows[y * stride], 0) << c.name << ": row " << y << " unfiltered";
  }

  // A byte is already in the buffer, so a refusal that cleared or extended it would be noticed.
  std::vector<std::uint8_t> untouched = {'x'};
  const std::vector<std::uint8_t> rgba(64 * 48 * 4);
  EXPECT_FALSE(write_kitty_compressed_image(untouched, 9, 64, 47, rgba, "T")) << "the wrong height";
  EXPECT_FALSE(write_kitty_compressed_image(untouched, 9, 0, 0, {}, "T")) << "an empty image";
  EXPECT_EQ(untouched, std::vector<std::uint8_t>{'x'});
}

// A thread keeps its deflate state from picture to picture: each picture,
// whatever came before it on that thread (other sizes, with and without
// alpha, a refused one), goes out as the bytes a thread that sends nothing
// else makes of it, and decodes to its pixels.
TEST(KittyTransmission, AKeptEncoderSendsWhatAFreshOneSends) {
  struct Picture {
    std::uint16_t width, height;
    bool opaque;
  };
  // The first picture comes back in sixth place, after other sizes and the refused one, so
  // anything left over from them would change its bytes. The 0 x 0 entry stands for the refused
  // picture.
  const Picture pictures[] = {{64, 48, true}, {3, 200, false}, {0, 0, true}, {300, 7, true}, {1, 1, false},
                              {64, 48, true}, {127, 33, false}};
  const auto pixels = [](const Picture& p) {
    std::vector<std::uint8_t> rgba(std::size_t{p.width} * p.height * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) {
      const std::size_t x = i / 4 % p.width, y = i / 4 / p.width;
      rgba[i] = i % 4 == 3 ? static_cast<std::uint8_t>(p.opaque ? 255 : 40 + x % 200)
                           : static_cast<std::uint8_t>((x * x + y * 5 + i % 4 * 60) ^ (y * x % 7));
    }
    return rgba;
  };
  const auto sent = [&](const Picture& p) -> std::optional<std::vector<std::uint8_t>> {
    std::vector<std::uint8_t> out;
    // The refused picture: its pixels do not match its size.
    const std::vector<std::uint8_t> rgba = p.width == 0 ? std::vector<std::uint8_t>(12) : pixels(p);
    // The refused picture claims 2 x 2 pixels, which need 16 bytes, but brings 12.
    if (!write_kitty_compressed_image(out, 5, p.width == 0 ? 2 : p.width, p.height == 0 ? 2 : p.height, rgba, "")) {
      return std::nullopt;
    }
    return out;
  };
  std::vector<std::optional<std::vector<std::uint8_t>>> kept;
  // One thread sends the whole list, as the kept state belongs to the thread. Joining it at once
  // means the results are complete before they are read.
  std::thread([&] {
    for (const Picture& p : pictures) kept.push_back(sent(p));
  }).join();
  ASSERT_EQ(kept.size(), std::size(pictures));
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const Picture& p = pictures[i];
    std::optional<std::vector<std::uint8_t>> fresh;
    // A new thread for each picture starts without kept state and gives the bytes to compare with.
    std::thread([&] { fresh = sent(p); }).join();
    ASSERT_EQ(kept[i].has_value(), p.width != 0) << "picture " << i;
    ASSERT_EQ(fresh.has_value(), p.width != 0) << "picture " << i;
    if (!fresh) continue;
    // Equal pixels would not be enough here: leftover state could change the compression and still
    // decode correctly.
    EXPECT_EQ(*kept[i], *fresh) << "picture " << i;
    constexpr std::string_view kHeader = "\x1b_Ga=t,f=100,t=d,i=5,q=2,m=";
    const auto picture = test_support::png_decoded(sent_file(text(*kept[i]), kHeader));
    ASSERT_TRUE(picture) << "picture " << i;
    EXPECT_EQ(picture->width, p.width) << "picture " << i;
    EXPECT_EQ(picture->rgba, pixels(p)) << "picture " << i;
  }
}

TEST(KittyImage, PresentsOneFrameAsThreeCommands) {
  // The handle starts on 11, so its first frame goes to 22 and the next one back to 11.
  KittyImage image(11, 22);  // ids A = 11, B = 22
  std::vector<std::uint8_t> out;
  const std::uint8_t pixel[4] = {255, 0, 0, 255};
  ASSERT_TRUE(image.present(out, 1, 1, pixel, 5));
  const std::string frame = text(out);
  constexpr std::string_view kStart = "\x1b_Ga=t,f=100,t=d,i=22,q=2,m=0;";
  // The new picture is placed before the old placement goes, so the screen is not empty in
  // between. The lower case d=i keeps the old picture's data.
  constexpr std::string_view kEnd =
      "\x1b\\\x1b_Ga=p,i=22,p=1,z=5,X=0,Y=0,C=1,q=2\x1b\\\x1b_Ga=d,d=i,i=11,p=1,q=2\x1b\\";
  ASSERT_TRUE(frame.starts_with(kStart)) << frame;
  ASSERT_TRUE(frame.ends_with(kEnd)) << frame;
  const auto packed = std::string_view(frame).substr(kStart.size(), frame.size() - kStart.size() - kEnd.size());
  const auto picture = test_support::png_decoded(test_support::base64_decoded(packed));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->rgba, (std::vector<std::uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(image.id(), 22u);

  out.clear();
  ASSERT_TRUE(image.present_cells(out, 1, 1, pixel, -1, {3, 2}));
  EXPECT_TRUE(text(out).ends_with("\x1b_Ga=p,i=11,p=1,z=-1,c=3,r=2,X=0,Y=0,C=1,q=2\x1b\\\x1b_Ga=d,d=i,i=22,p=1,q=2\x1b\\"))
      << text(out);
  EXPECT_EQ(image.id(), 11u);

  out.clear();
  // Nothing is uploaded: the current picture is placed again under the same placement number, with
  // 7 as its z value and 3 and 4 as its pixel offsets.
  image.place(out, 7, 3, 4);
  EXPECT_EQ(text(out), "\x1b_Ga=p,i=11,p=1,z=7,X=3,Y=4,C=1,q=2\x1b\\");

  out.clear();
  image.hide(out);
  EXPECT_EQ(text(out), "\x1b_Ga=d,d=i,i=11,p=1,q=2\x1b\\");

  out.clear();
  // Only here are data freed, and for both ids, since either may still hold a frame.
  image.destroy(out);
  EXPECT_EQ(text(out), "\x1b_Ga=d,d=I,i=11,q=2\x1b\\\x1b_Ga=d,d=I,i=22,q=2\x1b\\");
}

// kitty frees every picture left without a placement on a delete that frees
// data; a program that keeps pictures sent once (placed again later by id)
// loses them unless the handle only ever deletes placements.
TEST(KittyImage, ItsFramesAndHidingKeepEveryOtherPicture) {
  test_support::PictureScreen terminal(6, 10, 4, 8);
  constexpr std::uint32_t kKeptElsewhere = 7;
  std::vector<std::uint8_t> kept;
  const std::uint8_t pixel[4] = {0, 0, 255, 255};
  // This picture is sent but not placed, the state in which a delete that frees data would take it
  // away.
  ASSERT_TRUE(write_kitty_compressed_image(kept, kKeptElsewhere, 1, 1, pixel, {}));
  terminal.feed(text(kept));

  KittyImage image(11, 22);
  const auto step = [&](auto&& write, std::string_view what, bool placed) {
    std::vector<std::uint8_t> out;
    write(out);
    terminal.feed(text(out));
    EXPECT_TRUE(terminal.kept().contains(kKeptElsewhere)) << what;
    // The id is read after the write, so it is that of the new frame; a placement left under the
    // old id would fail the next check, which counts them all.
    EXPECT_EQ(std::ranges::count_if(terminal.pictures(), [&](const auto& p) { return p.image == image.id(); }),
              placed ? 1 : 0)
        << what;
    EXPECT_EQ(terminal.pictures().size(), placed ? 1u : 0u) << what << ": the old frame's placement is gone";
  };
  const auto frame = [&](std::vector<std::uint8_t>& out) { ASSERT_TRUE(image.present(out, 1, 1, pixel, 0)); };
  step(frame, "the first frame", true);
  step(frame, "the second frame", true);
  step([&](std::vector<std::uint8_t>& out) { image.hide(out); }, "hidden", false);
  step([&](std::vector<std::uint8_t>& out) { image.place(out, 0, 0, 0); }, "placed again", true);
  step(frame, "the third frame", true);
  // The frames used 22, 11 and 22 again, and neither replacing nor hiding one freed its data.
  EXPECT_TRUE(terminal.kept().contains(11) && terminal.kept().contains(22));
}

TEST(KittyImage, RefusesBadFramesWithoutChangingAnything) {
  KittyImage image(1, 2);
  std::vector<std::uint8_t> out;
  const std::uint8_t pixel[4] = {0, 0, 0, 0};
  struct Case {
    std::uint16_t w, h;
    std::size_t bytes;
    std::optional<KittyCells> cells;
    std::string_view message;
  } cases[] = {
      {0, 1, 0, std::nullopt, "Kitty RGBA dimensions do not match"},
      {1, 1, 3, std::nullopt, "Kitty RGBA dimensions do not match"},
      {2, 1, 4, std::nullopt, "Kitty RGBA dimensions do not match"},
      {1, 1, 4, KittyCells{1, 0}, "empty Kitty placement"},
  };
  for (const Case& c : cases) {
    // The first case has a byte count that matches, 0 x 1 x 4 = 0, and is refused for being empty.
    // The third needs 8 bytes and gets 4. In the last the pixels fit, but the placement has no
    // rows.
    auto r = image.write_frame(out, c.w, c.h, std::span(pixel, c.bytes), 0, c.cells, 0, 0);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), IoError::Kind::InvalidInput);
    EXPECT_EQ(r.error().message(), c.message);
  }
  EXPECT_FALSE(image.place_cells(out, 0, {0, 3}));
  EXPECT_TRUE(out.empty());
  // The id must not switch on a refusal, or the next frame would remove the placement of the wrong
  // picture.
  EXPECT_EQ(image.id(), 1u);
}

TEST(KittyIds, UniqueNonZeroAndBelowTwoToTheThirtyOne) {
  std::set<std::uint32_t> ids;
  for (int i = 0; i < 100; ++i) {
    auto image = KittyImage::create();
    ASSERT_TRUE(image);
    std::vector<std::uint8_t> out;
    const std::uint8_t pixel[4] = {};
    // The handle shows only its current id. Reading it before and after one frame gives both, so
    // 100 handles yield 200 ids to compare.
    const std::uint32_t first = image->id();
    ASSERT_TRUE(image->present(out, 1, 1, pixel, 0));
    for (std::uint32_t id : {first, image->id()}) {
      EXPECT_NE(id, 0u);
      EXPECT_LT(id, 1u << 31);
      ASSERT_TRUE(ids.insert(id).second);
    }
  }
}

TEST(KittyIds, SkipsTheSeedAndRunsOutWithoutOverflow) {
  // An id is the counter combined with the seed by exclusive or. With seed 5 the counter 4 gives
  // 1, 5 would give 0 and is skipped, and 6 gives 3.
  KittyIdAllocator allocator(5, 4);
  EXPECT_EQ(*allocator.next(), 5u ^ 4u);
  EXPECT_EQ(*allocator.next(), 5u ^ 6u);  // 5 would make id 0

  // A seed of 0 leaves the counter unchanged, so these are the last two ids below 2^31.
  KittyIdAllocator last(0, 0x7FFF'FFFE);
  EXPECT_EQ(*last.next(), 0x7FFF'FFFEu);
  EXPECT_EQ(*last.next(), 0x7FFF'FFFFu);
  // Asking again after the end must keep failing; a counter that wrapped round would hand out ids
  // already in use.
  for (int i = 0; i < 3; ++i) {
    auto r = last.next();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), IoError::Kind::Unsupported);
    EXPECT_EQ(r.error().message(), "Kitty image IDs exhausted");
  }
}

}  // namespace
}  // namespace vantok::render
