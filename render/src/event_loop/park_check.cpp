#include "vantok/render/park_check.hpp"

#include <algorithm>

namespace vantok::render {

std::optional<ParkCorrection> ParkCheck::answered(std::span<const std::uint16_t> rows) {
  if (asked_.empty()) return std::nullopt;
  const std::optional<std::uint16_t> moves = asked_.front();
  asked_.pop_front();
  // The frame's own reports are the last two: a frame given up after its
  // first one left that one before them.
  if (!moves || !asked_.empty() || rows.size() < 2) return std::nullopt;
  const std::uint32_t top = rows[rows.size() - 2];
  const std::uint32_t bottom = rows[rows.size() - 1];
  // Nearer together, the terminal got lower and kept the cursor on its last
  // row: the saved position is the better one.
  if (bottom <= top + *moves) return std::nullopt;
  return ParkCorrection{static_cast<std::uint16_t>(bottom - top - *moves), static_cast<std::uint16_t>(bottom - *moves)};
}

bool ParkCheck::waiting() const {
  return std::ranges::any_of(asked_, [](const std::optional<std::uint16_t>& moves) { return moves.has_value(); });
}

}  // namespace vantok::render
