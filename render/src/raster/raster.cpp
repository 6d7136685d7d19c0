/*
 * Stores images as shared pixel data with an optional mask and reads them back through a grid of
 * terminal cells. The factories check sizes before building a raster; later writes pass through
 * fill_range, which takes a new version and copies a store that is still shared. For reading, a
 * Placement fits the image into the area's pixels and maps a target pixel to an image pixel. A
 * lookup yields a colour, the background where the image does not reach, or nothing where the mask
 * hides the pixel.
 */
#include "vantok/render/raster.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <new>

#include "vantok/render/panic.hpp"

namespace vantok::render {
namespace {

// Identities and versions share this sequence, so a version taken by a write cannot equal another
// raster's identity. Starting at 1 keeps 0 from being handed out.
std::atomic<std::uint64_t> raster_counter{1};

// Terminal-pixel geometry of a placement: the image scaled by fit, offset or
// cropped by alignment, inside the area's target pixels.
struct Placement {
  std::uint64_t tw, th;          // target size
  std::uint64_t sw, sh;          // scaled size
  std::uint64_t off_x, off_y;    // where the scaled image starts
  std::uint64_t crop_x, crop_y;  // how much of it is cut off

  Placement(const RasterFragment& f, std::uint16_t cw, std::uint16_t ch) {
    const std::uint64_t w = f.raster.width(), h = f.raster.height();
    tw = std::uint64_t{f.grid_columns} * cw;
    th = std::uint64_t{f.grid_rows} * ch;
    // The image's own size unless the fit scales it: no path leaves it unset.
    sw = w;
    sh = h;
    switch (f.fit) {
      case RasterFit::Contain:
        // Compares th/h with tw/w without rounding; the smaller ratio sets the scale. A 200x100
        // image in a 100x100 area gives 20000 against 10000, so it becomes 100x50. The minimum of
        // 1 keeps a 1000x1 image from shrinking to height 0 and vanishing.
        if (th * w < tw * h) {
          sh = th;
          sw = std::max<std::uint64_t>(1, th * w / h);
        } else {
          sw = tw;
          sh = std::max<std::uint64_t>(1, tw * h / w);
        }
        break;
      case RasterFit::Stretch: sw = tw; sh = th; break;
      case RasterFit::Native: break;
    }
    // On one axis at most one of offset and crop is nonzero. Centred with tw = 100, a scaled width
    // of 60 gives off_x 20, and 160 gives crop_x 30.
    off_x = offset(f.align_x, tw, sw);
    crop_x = offset(f.align_x, sw, tw);
    off_y = offset(f.align_y, th, sh);
    crop_y = offset(f.align_y, sh, th);
  }

  // Where `outer` exceeds `inner`, how far the inner extent moves in.
  static std::uint64_t offset(RasterAlign align, std::uint64_t outer, std::uint64_t inner) {
    std::uint64_t slack = outer > inner ? outer - inner : 0;
    switch (align) {
      case RasterAlign::Start: return 0;
      case RasterAlign::Center: return slack / 2;
      case RasterAlign::End: return slack;
    }
    return 0;
  }

  // The source coordinate of target pixel t on one axis, if it shows the image.
  static std::optional<std::uint64_t> source(std::uint64_t t, std::uint64_t crop, std::uint64_t off,
                                             std::uint64_t scaled, std::uint64_t extent) {
    std::uint64_t pos = t + crop;
    // Must precede the unsigned subtraction below. A scaled size of 0 also ends here, before the
    // division by it.
    if (pos < off || pos >= off + scaled) return std::nullopt;
    // Nearest sampling at the centre of the scaled pixel: with extent 4 and scaled 2, pixel 0
    // reads 4 / 4 = 1 and pixel 1 reads 12 / 4 = 3.
    return ((pos - off) * 2 + 1) * extent / (2 * scaled);
  }
};

}  // namespace

std::string_view message(RasterError e) {
  switch (e) {
    case RasterError::EmptyDimensions: return "raster dimensions must be nonzero";
    case RasterError::TooManyPixels: return "raster dimensions exceed the pixel resource limit";
    case RasterError::AllocationFailed: return "could not allocate raster pixels";
    case RasterError::InvalidPixelLength: return "raster pixel length does not match dimensions";
  }
  return "";
}

std::uint64_t next_raster_id() {
  std::uint64_t value = raster_counter.load(std::memory_order_relaxed);
  do {
    // A failed exchange reloads value, so this test sees the current counter. Relaxed order is
    // enough because callers need distinct numbers, not ordering of other memory.
    if (value == std::numeric_limits<std::uint64_t>::max()) panic("raster identity/version space exhausted");
  } while (!raster_counter.compare_exchange_weak(value, value + 1, std::memory_order_relaxed));
  return value;
}

std::expected<Raster, RasterError> Raster::from_pixels(std::uint32_t width, std::uint32_t height, Rgb background,
                                                       std::vector<Rgb> pixels) {
  if (width == 0 || height == 0) return std::unexpected(RasterError::EmptyDimensions);
  // Widened before multiplying: 65536 x 65536 would be 0 in 32 bits and pass the limit.
  const std::uint64_t count = std::uint64_t{width} * height;
  if (count > kMaxRasterPixels) return std::unexpected(RasterError::TooManyPixels);
  if (pixels.size() != count) return std::unexpected(RasterError::InvalidPixelLength);
  Raster r;
  r.pixels_ = std::make_shared<std::vector<Rgb>>(std::move(pixels));
  r.identity_ = next_raster_id();
  r.width_ = width;
  r.height_ = height;
  r.background_ = background;
  return r;
}

// Repeats the size checks of from_pixels so that an oversized request is refused before memory is
// asked for.
std::expected<Raster, RasterError> Raster::create(std::uint32_t width, std::uint32_t height, Rgb background) {
  if (width == 0 || height == 0) return std::unexpected(RasterError::EmptyDimensions);
  const std::uint64_t count = std::uint64_t{width} * height;
  if (count > kMaxRasterPixels) return std::unexpected(RasterError::TooManyPixels);
  std::vector<Rgb> pixels;
  try {
    pixels.assign(count, background);
  } catch (const std::bad_alloc&) {
    return std::unexpected(RasterError::AllocationFailed);
  }
  return from_pixels(width, height, background, std::move(pixels));
}

std::expected<Raster, RasterError> Raster::transparent(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return std::unexpected(RasterError::EmptyDimensions);
  const std::uint64_t count = std::uint64_t{width} * height;
  if (count > kMaxRasterPixels) return std::unexpected(RasterError::TooManyPixels);
  std::vector<Rgb> pixels;
  std::shared_ptr<std::vector<std::uint8_t>> mask;
  try {
    pixels.assign(count, Rgb{});
    mask = std::make_shared<std::vector<std::uint8_t>>(count, std::uint8_t{0});
  } catch (const std::bad_alloc&) {
    return std::unexpected(RasterError::AllocationFailed);
  }
  std::expected<Raster, RasterError> raster = from_pixels(width, height, Rgb{}, std::move(pixels));
  // Mask bytes are 0 for hidden and 1 for painted, one per pixel in the same order. A raster
  // without a mask reads as fully opaque.
  if (raster) raster->mask_ = std::move(mask);
  return raster;
}

// Ignores coordinates outside the image, where fill_range would panic. Larger edits should share
// one writer, as the version advances per writer.
void Raster::set_pixel(std::int32_t x, std::int32_t y, Rgb color) {
  if (x < 0 || y < 0 || static_cast<std::uint32_t>(x) >= width_ || static_cast<std::uint32_t>(y) >= height_) return;
  RasterWriter writer(*this);
  std::size_t index = static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x);
  fill_range(writer, index, index + 1, color);
}

// Paints the half-open range start..end. An empty range passes the bounds test and changes
// nothing.
void Raster::fill_range(RasterWriter& writer, std::size_t start, std::size_t end, Rgb color) {
  Raster& r = writer.raster_;
  if (start > end || end > r.pixels_->size()) {
    panic("raster range {}..{} out of bounds for {} pixels", start, end, r.pixels_->size());
  }
  // Colour and mask are judged apart: painting a hidden pixel in the colour it already stores
  // changes no colour, yet must reveal it.
  const bool unchanged = std::all_of(r.pixels_->begin() + static_cast<std::ptrdiff_t>(start),
                                     r.pixels_->begin() + static_cast<std::ptrdiff_t>(end),
                                     [&](const Rgb& p) { return p == color; });
  bool mask_update = false;
  if (r.mask_) {
    if (end > r.mask_->size()) panic("raster mask range {}..{} out of bounds", start, end);
    mask_update = std::any_of(r.mask_->begin() + static_cast<std::ptrdiff_t>(start),
                              r.mask_->begin() + static_cast<std::ptrdiff_t>(end), [](std::uint8_t m) { return m == 0; });
  }
  if (unchanged && !mask_update) return;
  // One writer takes at most one new version, at its first fill that changes something.
  if (!writer.version_advanced_) {
    r.version_ = next_raster_id();
    writer.version_advanced_ = true;
  }
  // Copy-on-write: a store another clone still shares is copied first.
  if (!unchanged) {
    // Replacing the pointer leaves other holders on the old store. The mask is detached separately
    // below, so revealing pixels alone does not copy the colours.
    if (r.pixels_.use_count() != 1) r.pixels_ = std::make_shared<std::vector<Rgb>>(*r.pixels_);
    std::fill(r.pixels_->begin() + static_cast<std::ptrdiff_t>(start),
              r.pixels_->begin() + static_cast<std::ptrdiff_t>(end), color);
  }
  if (mask_update) {
    if (r.mask_.use_count() != 1) r.mask_ = std::make_shared<std::vector<std::uint8_t>>(*r.mask_);
    std::fill(r.mask_->begin() + static_cast<std::ptrdiff_t>(start),
              r.mask_->begin() + static_cast<std::ptrdiff_t>(end), std::uint8_t{1});
  }
}

std::optional<Rgb> RasterFragment::sample(std::uint32_t px, std::uint32_t py, std::uint16_t cw,
                                          std::uint16_t ch) const {
  // Zero cell sizes return before a Placement is computed from them. Positions outside the grid
  // count as background, not as transparent.
  if (cw == 0 || ch == 0 || column >= grid_columns || row >= grid_rows || px >= cw || py >= ch) return background;
  Placement p(*this, cw, ch);
  const std::uint64_t w = raster.width(), h = raster.height();
  auto sx = Placement::source(std::uint64_t{column} * cw + px, p.crop_x, p.off_x, p.sw, w);
  auto sy = Placement::source(std::uint64_t{row} * ch + py, p.crop_y, p.off_y, p.sh, h);
  if (!sx || !sy) return background;
  if (*sx >= w || *sy >= h) return std::nullopt;
  std::size_t index = static_cast<std::size_t>(*sy * w + *sx);
  if (const auto* mask = raster.mask(); mask && (*mask)[index] == 0) return std::nullopt;
  return raster.pixels()[index];
}

// Gives the same answers as sample for each pixel, in row-major order, but computes the placement
// and column mapping once. Entries past cw * ch are left alone.
void RasterFragment::sample_cell(std::uint16_t cw, std::uint16_t ch, std::span<std::optional<Rgb>> out) const {
  const std::size_t count = std::size_t{cw} * ch;
  if (out.size() < count) panic("cell of {} pixels sampled into {} entries", count, out.size());
  if (count == 0) return;
  if (column >= grid_columns || row >= grid_rows) {
    std::fill_n(out.begin(), count, std::optional<Rgb>(background));
    return;
  }
  const Placement p(*this, cw, ch);
  const std::uint64_t w = raster.width(), h = raster.height();
  // Source column of each pixel column, or kOutside where the image does not reach.
  constexpr std::uint64_t kOutside = std::numeric_limits<std::uint64_t>::max();
  // Spares a heap allocation for cells up to 256 pixels wide. Left uninitialised, so the first cw
  // entries must be filled before use.
  std::array<std::uint64_t, 256> near;
  std::vector<std::uint64_t> far;
  std::span<std::uint64_t> xs = near;
  if (cw > near.size()) {
    far.resize(cw);
    xs = far;
  }
  for (std::uint16_t x = 0; x < cw; ++x) {
    xs[x] = Placement::source(std::uint64_t{column} * cw + x, p.crop_x, p.off_x, p.sw, w).value_or(kOutside);
  }
  const auto* mask = raster.mask();
  const std::vector<Rgb>& pixels = raster.pixels();
  for (std::uint16_t y = 0; y < ch; ++y) {
    const std::span<std::optional<Rgb>> line = out.subspan(std::size_t{y} * cw, cw);
    const auto sy = Placement::source(std::uint64_t{row} * ch + y, p.crop_y, p.off_y, p.sh, h);
    if (!sy) {
      std::fill(line.begin(), line.end(), std::optional<Rgb>(background));
      continue;
    }
    const bool beyond = *sy >= h;
    const std::size_t base = beyond ? 0 : static_cast<std::size_t>(*sy * w);
    for (std::uint16_t x = 0; x < cw; ++x) {
      // Has to come before the xs[x] >= w test, which kOutside also satisfies, or background would
      // turn transparent.
      if (xs[x] == kOutside) {
        line[x] = background;
      } else if (beyond || xs[x] >= w || (mask != nullptr && (*mask)[base + xs[x]] == 0)) {
        line[x] = std::nullopt;
      } else {
        line[x] = pixels[base + xs[x]];
      }
    }
  }
}

// Passes the area's own size as the image size, so scaling has no effect: at target 80, pixel 5
// maps to 11 * 80 / 160 = 5.
void RasterFragment::write_rgba(std::uint16_t column0, std::uint16_t row0, std::uint16_t columns, std::uint16_t rows,
                                std::uint16_t cw, std::uint16_t ch, std::vector<std::uint8_t>& out) const {
  write_image_rgba(std::uint64_t{column0} * cw, std::uint64_t{row0} * ch, std::uint64_t{columns} * cw,
                   std::uint64_t{rows} * ch,
                   {std::uint64_t{grid_columns} * cw, std::uint64_t{grid_rows} * ch}, cw, ch, out);
}

// An enlarged axis gets about the source's resolution, since scaling up adds no detail. Source
// width 20 scaled to 80 in a 100-pixel area gives (2000 + 79) / 80 = 25. The cell count is the
// lower bound, the target the upper.
RasterFragment::ImageSize RasterFragment::image_size(std::uint16_t cw, std::uint16_t ch) const {
  const Placement p(*this, cw, ch);
  const auto axis = [](std::uint64_t target, std::uint64_t scaled, std::uint64_t extent, std::uint64_t cells) {
    if (scaled <= extent) return target;
    return std::min(target, std::max(cells, (target * extent + scaled - 1) / scaled));
  };
  return {axis(p.tw, p.sw, raster.width(), grid_columns), axis(p.th, p.sh, raster.height(), grid_rows)};
}

// Appends to out a window at x0, y0 of the image as scaled to size. Empty input returns before the
// division by that size.
void RasterFragment::write_image_rgba(std::uint64_t x0, std::uint64_t y0, std::uint64_t width, std::uint64_t height,
                                      ImageSize size, std::uint16_t cw, std::uint16_t ch,
                                      std::vector<std::uint8_t>& out) const {
  if (width == 0 || height == 0 || size.width == 0 || size.height == 0) return;
  out.reserve(out.size() + width * height * 4);
  Placement p(*this, cw, ch);
  const std::uint64_t w = raster.width(), h = raster.height();

  // Source coordinate per output column and row, computed once: image pixel
  // i shows the terminal pixel at its centre, itself at the area's size.
  // kBackground where the background shows instead.
  constexpr std::uint64_t kBackground = std::numeric_limits<std::uint64_t>::max();
  auto table = [&](std::uint64_t n, std::uint64_t start, std::uint64_t image, std::uint64_t target,
                   std::uint64_t crop, std::uint64_t off, std::uint64_t scaled, std::uint64_t extent) {
    std::vector<std::uint64_t> t(n, kBackground);
    for (std::uint64_t i = 0; i < n; ++i) {
      // Takes the centre of what output pixel i covers: with 25 image pixels for 100 target
      // pixels, i = 0 gives 100 / 50 = 2 and i = 1 gives 300 / 50 = 6.
      const std::uint64_t pos = ((start + i) * 2 + 1) * target / (2 * image);
      if (pos >= target) continue;
      if (const auto source = Placement::source(pos, crop, off, scaled, extent); source && *source < extent) {
        t[i] = *source;
      }
    }
    return t;
  };
  const auto xs = table(width, x0, size.width, p.tw, p.crop_x, p.off_x, p.sw, w);
  const auto ys = table(height, y0, size.height, p.th, p.crop_y, p.off_y, p.sh, h);

  const auto* mask = raster.mask();
  const auto& pixels = raster.pixels();
  // Written through a pointer: a per-pixel insert costs a call for 4 bytes.
  const std::size_t start = out.size();
  // Growth ends here, so dst stays valid in the loops below. Each pixel must pass through put
  // once, since that is what advances dst.
  out.resize(start + static_cast<std::size_t>(width * height * 4));
  std::uint8_t* dst = out.data() + start;
  const auto put = [&dst](std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    dst[0] = r;
    dst[1] = g;
    dst[2] = b;
    dst[3] = a;
    dst += 4;
  };
  const auto put_background = [&] { put(background.r, background.g, background.b, 255); };
  for (const std::uint64_t sy : ys) {
    if (sy == kBackground) {
      for (std::size_t x = 0; x < width; ++x) put_background();
      continue;
    }
    const Rgb* line = pixels.data() + sy * w;
    const std::uint8_t* line_mask = mask ? mask->data() + sy * w : nullptr;
    for (const std::uint64_t sx : xs) {
      if (sx == kBackground) {
        put_background();
      } else if (line_mask && line_mask[sx] == 0) {
        put(0, 0, 0, 0);
      } else {
        put(line[sx].r, line[sx].g, line[sx].b, 255);
      }
    }
  }
}

}  // namespace vantok::render
