#pragma once
// What XTSAVE (CSI ? Pm s) keeps of the mouse and XTRESTORE (CSI ? Pm r)
// brings back, as kitty and xterm were seen to: one slot for the tracking
// modes and one for the encodings, whichever number names them; without a
// number kitty saves and brings back both (xterm neither, and xterm 379
// brings back no encoding): read as kitty does. A slot is unknown where
// terminals may hold different values: kitty empties both at a reset,
// xterm keeps them. The output scanner and the screen model share it.

#include <cstdint>
#include <optional>

#include "vantok/overlay/csi_params.hpp"

namespace vantok::overlay {

constexpr bool is_mouse_mode(unsigned m) { return m == 9 || (m >= 1000 && m <= 1003); }
constexpr bool is_mouse_encoding(unsigned m) { return m == 1005 || m == 1006 || m == 1015 || m == 1016; }

class SavedMouse {
 public:
  // XTSAVE. Where a number too long to keep may name the mouse, the slots
  // hold either value.
  void save(const CsiParams& params, std::uint16_t mode, std::uint16_t encoding) {
    const bool unknown = params.any_unknown();
    const Named named = unknown ? Named{true, true} : named_in(params);
    if (named.modes) keep(mode_, mode, !unknown);
    if (named.encodings) keep(encoding_, encoding, !unknown);
  }
  // XTRESTORE: what a known slot held comes back; true when it names the mouse.
  bool restore(const CsiParams& params, std::uint16_t& mode, std::uint16_t& encoding) const {
    const Named named = named_in(params);
    if (named.modes && mode_) mode = *mode_;
    if (named.encodings && encoding_) encoding = *encoding_;
    return named.modes || named.encodings;
  }
  // RIS.
  void reset() {
    if (mode_ != 0) mode_.reset();
    if (encoding_ != 0) encoding_.reset();
  }

 private:
  struct Named {
    bool modes = false;
    bool encodings = false;
  };
  static Named named_in(const CsiParams& params) {
    const bool every = params.size() == 0;
    Named named{every, every};
    for (const auto& p : params.params()) {
      named.modes |= p.present && is_mouse_mode(p.value);
      named.encodings |= p.present && is_mouse_encoding(p.value);
    }
    return named;
  }
  static void keep(std::optional<std::uint16_t>& slot, std::uint16_t now, bool surely) {
    if (surely) {
      slot = now;
    } else if (slot != now) {
      slot.reset();
    }
  }

  std::optional<std::uint16_t> mode_{0};
  std::optional<std::uint16_t> encoding_{0};
};

}  // namespace vantok::overlay
