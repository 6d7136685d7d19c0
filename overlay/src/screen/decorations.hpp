#pragma once
// The renditions few cells carry (underline style and colour, overline, the
// OSC 8 link), kept once per screen: a cell holds a 16-bit id, 0 for none.
// A child can ask for any number of distinct links, so the table is bounded;
// ids no cell uses any more are collected, and what does not fit is dropped.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "screen/cell.hpp"

namespace vantok::overlay::screen {

struct Decoration {
  // The n of SGR 4:n while the cell is underlined: 0 single, 2 double,
  // 3 curly, 4 dotted, 5 dashed.
  std::uint8_t underline_style = 0;
  bool overline = false;
  PackedColor underline_color = kDefaultColor;
  // OSC 8 "params;URI", empty outside a link.
  std::string link;

  bool is_plain() const {
    return underline_style == 0 && !overline && underline_color == kDefaultColor && link.empty();
  }
  friend bool operator==(const Decoration&, const Decoration&) = default;
};

class Decorations {
 public:
  static constexpr std::size_t kCapacity = 4096;
  // Ids links cannot take, so a screen full of links keeps the other
  // renditions of the links it drops.
  static constexpr std::size_t kLinklessReserve = 256;
  static constexpr std::size_t kLinkBytes = 256 * 1024;

  // The entry of an id; a plain one for 0 or an id not in use.
  const Decoration& at(std::uint16_t id) const;
  std::optional<std::uint16_t> find(const Decoration& d) const;
  // A new id for `d` (not yet present), or none when the table is full.
  std::optional<std::uint16_t> add(Decoration d);
  // Enough ids asked for since the last collection to pay for another walk
  // over the cells.
  bool wants_collection() const;
  // Frees every id `used` does not mark; ids in use keep their entries.
  void collect(const std::vector<bool>& used);
  std::size_t size() const { return index_.size(); }

 private:
  struct Hash {
    std::size_t operator()(const Decoration& d) const;
  };
  bool full(const Decoration& d) const;

  std::vector<Decoration> entries_{1};  // id 0: plain
  std::vector<std::uint16_t> free_;
  std::unordered_map<Decoration, std::uint16_t, Hash> index_;
  std::size_t link_bytes_ = 0;
  std::size_t added_since_collection_ = kCapacity;
};

}  // namespace vantok::overlay::screen
