#pragma once
// Where kitty's reading of escape sequences and CSIs parts from xterm's,
// which the scanner and the screen model follow: kitty drops a sequence at
// an ESC or a DEL inside it, ends an escape sequence at a C0 control inside
// it, and reads what follows as text, and reads a CSI
// on past a byte that is not UTF-8 where xterm ends it. One reading for both
// the scanner and the model, so the two cannot part on it.

namespace vantok::overlay {

class KittyCsiReading {
 public:
  // Where xterm reads a sequence, kitty may read text.
  bool sequence_text() const { return text_; }
  // kitty reads a CSI on that xterm has left.
  bool reads_csi_on() const { return on_; }

  // xterm is back between sequences: so is kitty, or in a CSI it reads on.
  void between_sequences() { text_ = false; }
  // An ESC inside xterm's sequence: xterm starts a new one there; kitty
  // drops its own with the ESC, or starts one where it read text.
  void escape_in_sequence() { text_ = !text_; }
  // An ESC that ends a string kitty held open starts a sequence both read.
  void escape_after_string() { text_ = false; }
  // A DEL inside xterm's sequence: kitty drops the sequence and reads on as
  // text.
  void del_in_sequence() { text_ = true; }
  // A C0 control (not ESC, CAN or SUB) inside xterm's escape sequence, not
  // a CSI: both act on it, xterm reads the sequence on, kitty ends it there
  // and reads on as text; in a CSI kitty reads on it reads on too.
  void control_in_escape() { text_ = text_ || !on_; }
  // A byte below 0x80, in `ground`, while a CSI left by a skipped byte is
  // read on; `still` when some reading is inside that CSI after it.
  void plain_byte(unsigned char b, bool ground, bool still);
  // A run of printable ASCII in ground, likewise.
  void plain_run(bool still) { on_ = on_ && still; }
  // A C1 control in either form, or a byte that is not UTF-8 (`raw`),
  // where xterm stands: in a CSI, in ground, and whether a CSI left by a
  // skipped byte is read on (`skipping`).
  void c1_or_raw(unsigned char b, bool encoded, bool raw, bool in_csi, bool ground, bool skipping);

  friend bool operator==(const KittyCsiReading&, const KittyCsiReading&) = default;

 private:
  bool text_ = false;
  bool on_ = false;
};

}  // namespace vantok::overlay
