#pragma once
// The C0 and C1 control bytes that the output scanner and the screen model
// both read, and the one way both read the C1 controls, so that the two
// cannot drift apart (UTF-8: `Utf8Reading`).

namespace vantok::overlay::ctl {

inline constexpr unsigned char kBel = 0x07;
inline constexpr unsigned char kCan = 0x18;
inline constexpr unsigned char kSub = 0x1A;
inline constexpr unsigned char kEsc = 0x1B;
inline constexpr unsigned char kInd = 0x84;
inline constexpr unsigned char kNel = 0x85;
inline constexpr unsigned char kHts = 0x88;
inline constexpr unsigned char kRi = 0x8D;
inline constexpr unsigned char kSs2 = 0x8E;
inline constexpr unsigned char kSs3 = 0x8F;
inline constexpr unsigned char kDcs = 0x90;
inline constexpr unsigned char kSos = 0x98;
inline constexpr unsigned char kCsi = 0x9B;
inline constexpr unsigned char kSt = 0x9C;
inline constexpr unsigned char kOsc = 0x9D;
inline constexpr unsigned char kPm = 0x9E;
inline constexpr unsigned char kApc = 0x9F;
inline constexpr bool is_c1(unsigned char b) { return b >= 0x80 && b <= kApc; }
// The C1 controls that open a string.
inline constexpr bool opens_string(unsigned char b) {
  return b == kDcs || b == kSos || b == kOsc || b == kPm || b == kApc;
}
// The C1 controls that end a CSI where a terminal takes them.
inline constexpr bool leaves_csi(unsigned char b) { return b == kSt || b == kCsi || opens_string(b); }
// The string introducers some terminal may read as opening no string: SOS,
// as ESC X, and any raw one.
inline constexpr bool may_open_nothing(unsigned char b, bool encoded) {
  return opens_string(b) && (!encoded || b == kSos);
}
// IND, NEL and RI: the C1 controls that move lines.
inline constexpr bool moves_lines(unsigned char b) { return b == kInd || b == kNel || b == kRi; }

}  // namespace vantok::overlay::ctl
