#pragma once
// libsixel's encoder in-process as the peer of ours: the same fixed 3-3-2
// palette of 256 colours, no diffusion, the output appended to memory as
// ours is.

#include <sixel.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vantok::bench {

class LibsixelPeer {
 public:
  // `pixel_format`: a libsixel pixel format of the images to encode;
  // `transparent`: a palette index left undrawn, as ours leaves transparent
  // pixels.
  LibsixelPeer(int pixel_format, std::optional<int> transparent) : pixel_format_(pixel_format) {
    if (SIXEL_FAILED(sixel_dither_new(&dither_, 256, nullptr))) return;
    if (!open_output()) return;
    for (unsigned i = 0; i < 256; ++i) {
      palette_[i * 3] = static_cast<unsigned char>((i >> 5) * 255 / 7);
      palette_[i * 3 + 1] = static_cast<unsigned char>(((i >> 2) & 7) * 255 / 7);
      palette_[i * 3 + 2] = static_cast<unsigned char>((i & 3) * 255 / 3);
    }
    sixel_dither_set_palette(dither_, palette_.data());
    sixel_dither_set_diffusion_type(dither_, SIXEL_DIFFUSE_NONE);
    // Only the colours the image uses are defined, as ours does (measured:
    // the same decoded pixels, fewer bytes).
    sixel_dither_set_optimize_palette(dither_, 1);
    if (transparent) sixel_dither_set_transparent(dither_, *transparent);
  }
  // libsixel's own xterm 256-colour palette instead of ours: its fastest
  // fixed-palette path, the one its command line takes for that palette.
  struct Xterm256 {};
  LibsixelPeer(int pixel_format, Xterm256) : pixel_format_(pixel_format) {
    dither_ = sixel_dither_get(SIXEL_BUILTIN_XTERM256);
    if (dither_ == nullptr || !open_output()) return;
    sixel_dither_set_diffusion_type(dither_, SIXEL_DIFFUSE_NONE);
  }
  LibsixelPeer(const LibsixelPeer&) = delete;
  LibsixelPeer& operator=(const LibsixelPeer&) = delete;
  ~LibsixelPeer() {
    if (output_) sixel_output_unref(output_);
    if (dither_) sixel_dither_unref(dither_);
  }

  // One image, replacing the previous output; false when libsixel failed.
  bool encode(std::span<const std::uint8_t> pixels, int width, int height) {
    bytes_.clear();
    if (!dither_ || !output_) return false;
    // An encode leaves the dither set to the format it converted to.
    sixel_dither_set_pixelformat(dither_, pixel_format_);
    // libsixel takes a non-const pointer but only reads the pixels.
    return SIXEL_SUCCEEDED(
        sixel_encode(const_cast<unsigned char*>(pixels.data()), width, height, 0, dither_, output_));
  }
  const std::string& bytes() const { return bytes_; }

 private:
  bool open_output() { return SIXEL_SUCCEEDED(sixel_output_new(&output_, &LibsixelPeer::collect, this, nullptr)); }
  static int collect(char* data, int size, void* self) {
    static_cast<LibsixelPeer*>(self)->bytes_.append(data, static_cast<std::size_t>(size));
    return size;
  }

  int pixel_format_;
  sixel_dither_t* dither_ = nullptr;
  sixel_output_t* output_ = nullptr;
  std::array<unsigned char, 256 * 3> palette_{};
  std::string bytes_;
};

}  // namespace vantok::bench
