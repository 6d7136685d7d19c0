#pragma once
// The C0 and C1 control bytes that the output scanner and the screen model
// both read; one table so the two cannot drift apart.

namespace vantok::overlay::ctl {

inline constexpr unsigned char kBel = 0x07;
inline constexpr unsigned char kCan = 0x18;
inline constexpr unsigned char kSub = 0x1A;
inline constexpr unsigned char kEsc = 0x1B;
inline constexpr unsigned char kInd = 0x84;
inline constexpr unsigned char kNel = 0x85;
inline constexpr unsigned char kHts = 0x88;
inline constexpr unsigned char kRi = 0x8D;
inline constexpr unsigned char kDcs = 0x90;
inline constexpr unsigned char kSos = 0x98;
inline constexpr unsigned char kCsi = 0x9B;
inline constexpr unsigned char kSt = 0x9C;
inline constexpr unsigned char kOsc = 0x9D;
inline constexpr unsigned char kPm = 0x9E;
inline constexpr unsigned char kApc = 0x9F;

inline constexpr bool is_c1(unsigned char b) { return b >= 0x80 && b <= kApc; }

}  // namespace vantok::overlay::ctl
