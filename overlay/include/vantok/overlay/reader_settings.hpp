#pragma once
// One terminal's reader's sink: what that terminal's reading of the child's
// output changed that the end puts back. It reads the escape sequences,
// CSIs and OSCs its reader finds, as that terminal acts on them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vantok/overlay/child_settings.hpp"
#include "vantok/overlay/csi_params.hpp"
#include "vantok/overlay/osc_colour_reader.hpp"
#include "vantok/overlay/settings_seen.hpp"
#include "vantok/overlay/terminal_reader.hpp"

namespace vantok::overlay {

class ReaderSettings {
 public:
  // Where what a byte does is nothing to it: text and the bodies of strings
  // but the OSC's.
  static constexpr bool skips(ReaderState s) {
    return s == ReaderState::Ground || s == ReaderState::Dcs || s == ReaderState::OtherString;
  }
  // The members of `ReaderEvents`.
  void print(std::string_view) {}
  void execute(unsigned char c) {
    if (c >= 0x80) act([&] { seen_.control(c); });
  }
  void begin(ReaderState s);
  void collect(unsigned char b);
  void dispatch(unsigned char b);
  void put(std::string_view text);
  void finish();
  void drop() { open_ = ReaderState::Ground; }
  // Inside an OSC, what a decoding terminal may keep stands for a character
  // past ASCII: no query.
  void invalid() {
    if (open_ == ReaderState::Osc) osc_.push_beyond_ascii();
  }

  const SettingsSeen& seen() const { return seen_; }
  // The colours of an OSC still open, which the ST the end begins with
  // applies.
  ChildSettingBits at_end() const;
  // Whether anything counted since the last call.
  bool take_acted() {
    const bool acted = acted_;
    acted_ = false;
    return acted;
  }

  // What it has found and where it stands (not the parameters half read).
  friend bool operator==(const ReaderSettings& a, const ReaderSettings& b) {
    return a.seen_ == b.seen_ && a.open_ == b.open_ && a.intermediate_ == b.intermediate_ && a.acted_ == b.acted_ &&
           a.kept_length_ == b.kept_length_ && a.reading_ == b.reading_;
  }

 private:
  // The kept bytes into `params_`.
  void read_kept();
  // Runs `f` on the settings; notes whether it changed them.
  template <class F>
  void act(F&& f) {
    const SettingsSeen before = seen_;
    f();
    acted_ = acted_ || !(seen_ == before);
  }

  SettingsSeen seen_;
  // A CSI's bytes are kept as they come and read only at a final byte that
  // may act; past the room kept, they are read as they come.
  static constexpr std::size_t kKept = 48;
  std::array<unsigned char, kKept> kept_{};
  std::uint8_t kept_length_ = 0;
  bool reading_ = false;
  CsiParams params_;
  OscColourReader osc_;
  // The sequence or string being read: Escape (with its intermediate), Csi,
  // Osc, or Ground for any other.
  ReaderState open_ = ReaderState::Ground;
  unsigned char intermediate_ = 0;
  bool acted_ = false;
};

}  // namespace vantok::overlay
