// The mouse router and the report encoder on any terminal input: the router
// sends the same bytes to the child, makes the same calls and scrolls the
// same way however the input is split; an encoded report reads back as the
// report it came from.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "fuzz_check.hpp"
#include "fuzz_split.hpp"
#include "vantok/overlay/mouse_router.hpp"

namespace {

using namespace vantok::overlay;

// Eight entries, so a three-bit index always lands inside the table; 0 and 1003 fill the spare
// places, so 5 and 7 both give 1003.
constexpr std::uint16_t kModes[] = {0, 9, 1000, 1001, 1002, 1003, 0, 1003};
constexpr std::uint16_t kEncodings[] = {0, 1005, 1006, 1015, 1016, 0, 1006, 0};

// Claims reports by a rule of their position, and notes every call.
class Recorder : public OverlayHandler {
 public:
  explicit Recorder(std::uint8_t rule) : rule_(rule) {}
  // One line for each call in the order made, so comparing two logs compares the sequence of calls
  // as well as their reports.
  std::string calls;
  // Depends only on the report and the fixed rule, so both runs claim the same reports: with rule
  // 1, column 3 and row 2 sum to 6 and are claimed, column 4 gives 7 and is not.
  bool claims_mouse(const MouseReport& r) override { return (r.column + r.row + rule_) % 3 == 0; }
  void handle_mouse(const MouseReport& r, vantok::render::Instant) override { calls += "handle " + r.raw + "\n"; }
  void on_mouse_passthrough(const MouseReport& r) override { calls += "pass " + r.raw + "\n"; }
  void on_pointer_move(const MouseReport& r, vantok::render::Instant) override { calls += "move " + r.raw + "\n"; }

 private:
  std::uint8_t rule_;
};

struct Routed {
  std::string child;
  std::string calls;
  std::uint16_t owned = 0;
  bool scrolled = false;
  bool in_paste = false;
  friend bool operator==(const Routed&, const Routed&) = default;
};

// Bit 1 of flags asks for a mirror and the top four bits give the Recorder its rule. Router, queue
// and owned start fresh here and live across all the pieces, so a sequence cut between two pieces
// can be completed by the later one.
Routed route(const std::vector<std::string_view>& pieces, const ChildMouse& child, std::uint8_t flags) {
  Recorder app(flags >> 4);
  std::optional<ScreenMirror> mirror;
  if (flags & 2) {
    mirror = ScreenMirror::create(4, 10, false);
    if (mirror) mirror->feed("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8");
  }
  std::uint16_t owned = 0;
  MouseRouteContext context{child, (flags & 1) != 0, mirror ? &*mirror : nullptr, app, owned, {}};
  MouseRouter router;
  ChildInputQueue queue;
  for (std::string_view piece : pieces) {
    router.route(piece, queue, context);
    // Checked after each piece, since a later piece could hide a moment when too much was held
    // back.
    FUZZ_CHECK(router.pending().size() <= MouseRouter::kPendingCapacity);
  }
  // Taken before the flush, so calls, ownership, scrolling and paste state are as the last piece
  // left them; the flush gets only the queue, and what it adds counts among the child's bytes.
  Routed out{{}, app.calls, owned, mirror && mirror->is_scrolled_back(), router.in_paste()};
  router.flush(queue);
  out.child.assign(queue.begin(), queue.end());
  return out;
}

// The X10 and UTF-8 forms carry each value plus 32 in one character.
std::vector<unsigned> read_x10(std::string_view s, bool utf8) {
  std::vector<unsigned> values;
  for (std::size_t i = 3; i < s.size(); ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    unsigned v = b;
    if (utf8 && b >= 0xC0) {
      FUZZ_CHECK(i + 1 < s.size());
      // A two-byte character: C2 80 gives 2 << 6 = 128, which stands for the value 96.
      v = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(s[++i]) & 0x3Fu);
    }
    // Must come before the subtraction, which would wrap round on an unsigned value below 32.
    FUZZ_CHECK(v >= 32);
    values.push_back(v - 32);
  }
  return values;
}

// Reads seven bytes, d[0] to d[6]. The last holds the release flag in bit 0, the mode index in
// bits 1 to 3 and the encoding index in bits 4 to 6.
void check_encoding(const std::uint8_t* d) {
  const auto buttons = static_cast<std::uint16_t>(d[0] | (d[1] << 8));
  // Keeps the column in 1 to 3000: bytes FF FF give 65535 % 3000 + 1 = 2536.
  const auto column = static_cast<std::uint16_t>(1 + (d[2] | (d[3] << 8)) % 3000);
  const auto row = static_cast<std::uint16_t>(1 + (d[4] | (d[5] << 8)) % 3000);
  const bool release = d[6] & 1;
  const std::uint16_t mode = kModes[(d[6] >> 1) & 7];
  const std::uint16_t encoding = kEncodings[(d[6] >> 4) & 7];
  const MouseReport r =
      MouseReport::make(fmt::format("\x1b[<{};{};{}{}", buttons, column, row, release ? 'm' : 'M'), buttons, column,
                        row, release);
  ChildInputQueue queue;
  encode_mouse_report(r, mode, encoding, queue);
  const std::string out(queue.begin(), queue.end());
  // No output is accepted for any report. One byte carries at most 223 and the two-byte form at
  // most 2015, so a larger column or row has to end here in those encodings.
  if (out.empty()) return;
  FUZZ_CHECK(mode != 0);
  FUZZ_CHECK(out.starts_with("\x1b["));
  if (encoding == 1006 || encoding == 1016) {
    if (mode != 9) FUZZ_CHECK(out == r.raw);
    return;
  }
  if (encoding == 1015) {
    FUZZ_CHECK(out.ends_with(fmt::format(";{};{}M", column, row)));
    return;
  }
  FUZZ_CHECK(out.starts_with("\x1b[M"));
  const std::vector<unsigned> values = read_x10(out, encoding == 1005);
  FUZZ_CHECK(values.size() == 3 && values[1] == column && values[2] == row);
  // These forms end in no 'm', so a release shows as both low button bits set.
  if (release) FUZZ_CHECK((values[0] & 3) == 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Bytes 0 to 2 set up the child, the flags and the split, bytes 3 to 9 feed check_encoding, and
  // the rest is terminal input, which may be empty.
  if (size < 10) return 0;
  check_encoding(data + 3);
  ChildMouse child;
  child.mode = kModes[data[0] & 7];
  child.encoding = kEncodings[(data[0] >> 3) & 7];
  // On its alternate screen or tracking the mouse, the child is not at a prompt.
  child.alternate = (data[0] & 64) != 0;
  child.application_cursor_keys = (data[0] & 128) != 0;
  child.idle_at_prompt = !child.alternate && child.mode == 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 10, size - 10);
  const Routed whole = route({input}, child, data[1]);
  const Routed split = route(fuzz_pieces(input, data[2]), child, data[1]);
  FUZZ_CHECK(whole == split);
  return 0;
}
