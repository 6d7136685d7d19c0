#pragma once
// What kitty 0.26.5 keeps of the pictures a program sends it, as measured in
// it (send a picture under an id, write the bytes, place the id and read
// `OK` or `ENOENT`):
// - an erase of the whole display or of the scrollback (ED or DECSED with a
//   lone parameter 2 or 3, any marker or intermediate; `clear` writes both)
//   and RIS drop every picture, placed or not;
// - a delete with an upper-case `d` frees, besides the placements it names,
//   every picture left without a placement; a lower-case one frees none;
// - a picture sent under an id it already holds replaces it and loses its
//   placements.
// DECSTR, ED 0 and 1, line erases and edits, scrolling, DECALN, a screen
// switch and back, and a resize keep them; each screen keeps its own.
// A delete of a range of ids (`d=r`, `d=R`) it does not know: it drops the
// command whole, and its upper-case delete at a depth (`d=Z`) still frees
// every picture left without a placement.

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantok::test_support {

// Reads the text between graphics commands for the controls that drop every
// kept picture; a control may be split across calls.
class KittyPictureDrops {
 public:
  // True when `text` finished such a control.
  bool feed(std::string_view text) {
    bool dropped = false;
    for (const char c : text) {
      const auto b = static_cast<unsigned char>(c);
      if (b == 0x1B) {
        state_ = State::Escape;
        continue;
      }
      switch (state_) {
        case State::Ground: break;
        case State::Escape:
          state_ = State::Ground;
          if (b == '[') {
            state_ = State::Csi;
            params_.clear();
          }
          dropped = dropped || b == 'c';
          break;
        case State::Csi:
          if (b >= 0x30 && b <= 0x3F) {
            if (std::isdigit(b) || b == ';') params_ += c;
          } else if (b >= 0x40 && b <= 0x7E) {
            state_ = State::Ground;
            dropped = dropped || (b == 'J' && (params_ == "2" || params_ == "3"));
          }
          break;
      }
    }
    return dropped;
  }

 private:
  enum class State { Ground, Escape, Csi };
  State state_ = State::Ground;
  std::string params_;
};

// Which deletes a model follows: kitty 0.26.5's, as measured (above), or
// the protocol's own, which no terminal at hand follows: an upper-case
// delete frees only the pictures it names or took the last placement of,
// and `d=R` names the ids from `x` to `y`.
enum class KittyDeletes : std::uint8_t { Kitty0265, Protocol };

// A delete (`a=d`) whose `d` frees every picture left without a placement.
inline bool kitty_delete_frees_unplaced(std::string_view what) {
  return !what.empty() && std::isupper(static_cast<unsigned char>(what[0]));
}

}  // namespace vantok::test_support
