#include "vantok/overlay/kitty_csi_reading.hpp"

#include "control_bytes.hpp"

namespace vantok::overlay {

void KittyCsiReading::plain_byte(unsigned char b, bool ground, bool still) {
  // kitty drops the CSI it read on at an ESC, and the ESC with it: what
  // follows is text there.
  if (b == ctl::kEsc && on_ && ground) text_ = true;
  // It drops it at a DEL too, where xterm reads on.
  if (!still || b == 0x7F) on_ = false;
}

void KittyCsiReading::c1_or_raw(unsigned char b, bool encoded, bool raw, bool in_csi, bool ground, bool skipping) {
  // kitty drops the CSI it read on at such a control, encoded, and stands
  // outside any sequence; a CSI control opens one only in xterm.
  const bool csi_ends = encoded && ctl::leaves_csi(b) && on_;
  if (csi_ends) on_ = false;
  if (csi_ends && b == ctl::kCsi && ground && skipping) text_ = true;
  // A byte not UTF-8, or a control that leaves the CSI, ends xterm's CSI;
  // kitty reads it on, or where it read the sequence as text, takes an
  // encoded CSI control as opening one.
  const bool ends_csi = in_csi && (raw || ctl::leaves_csi(b));
  if (ends_csi && (raw ? !text_ : b == ctl::kCsi && text_)) on_ = true;
  // A raw CSI control opens a CSI only where 8-bit controls are read; kitty
  // skips it and reads on outside any sequence, or in the CSI it reads on.
  if (raw && b == ctl::kCsi && ground && !on_) text_ = true;
}

}  // namespace vantok::overlay
