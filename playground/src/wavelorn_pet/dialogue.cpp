/*
 * Picks a reply line at random and remembers its index in speech.last_line under (kind, rule), so
 * that the next pick for that pair can avoid it.
 */
#include "wavelorn_pet/dialogue.hpp"

#include <random>

#include "vantok/render/panic.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

std::mt19937_64& generator() {
  thread_local std::mt19937_64 g{std::random_device{}()};
  return g;
}

std::size_t uniform(std::size_t low, std::size_t high) {
  return std::uniform_int_distribution<std::size_t>(low, high)(generator());
}

}  // namespace

std::string_view choose_line(Speech& speech, std::uint8_t kind, std::uint32_t rule,
                             std::span<const std::string> lines) {
  if (lines.empty()) panic("choose_line with no lines");
  const std::size_t n = lines.size();
  const auto [it, fresh] = speech.last_line.try_emplace({kind, rule}, 0);
  std::size_t& last = it->second;
  // Stepping 1 to n - 1 places on can't land on the last index: with n = 3 and last = 2, it gives
  // 0 or 1.
  last = !fresh && n >= 2 ? (last + uniform(1, n - 1)) % n : uniform(0, n - 1);
  return lines[last];
}

}  // namespace vantok::playground::wavelorn_pet
