/*
 * Keeps each distinct decoration once and gives it a small id, looked up by value through the
 * index and by id through the entries. Callers try `find` before `add`, and pass `collect` the ids
 * still in use so that the others can be given out again.
 */
#include "screen/decorations.hpp"

#include <functional>
#include <string_view>

namespace vantok::overlay::screen {

std::size_t Decorations::Hash::operator()(const Decoration& d) const {
  const std::size_t h = std::hash<std::string_view>{}(d.link);
  const std::size_t rest = std::size_t{d.underline_color} << 9 | std::size_t{d.underline_style} << 1 | d.overline;
  return h ^ rest * 0x9E3779B97F4A7C15u;
}

const Decoration& Decorations::at(std::uint16_t id) const { return id < entries_.size() ? entries_[id] : entries_[0]; }

std::optional<std::uint16_t> Decorations::find(const Decoration& d) const {
  if (d.is_plain()) return 0;
  const auto it = index_.find(d);
  if (it == index_.end()) return std::nullopt;
  return it->second;
}

bool Decorations::full(const Decoration& d) const {
  // The added 1 stands for id 0, which the index never holds. Links are refused from 3839 entries
  // on, other decorations from 4095.
  if (d.link.empty()) return index_.size() + 1 >= kCapacity;
  return index_.size() + 1 >= kCapacity - kLinklessReserve || link_bytes_ + d.link.size() > kLinkBytes;
}

std::optional<std::uint16_t> Decorations::add(Decoration d) {
  // Refused requests count too, so a full table still comes to ask for a collection.
  ++added_since_collection_;
  if (full(d)) return std::nullopt;
  std::uint16_t id = 0;
  if (free_.empty()) {
    id = static_cast<std::uint16_t>(entries_.size());
    entries_.push_back(d);
  } else {
    id = free_.back();
    free_.pop_back();
    entries_[id] = d;
  }
  link_bytes_ += d.link.size();
  index_.emplace(std::move(d), id);
  return id;
}

bool Decorations::wants_collection() const {
  return added_since_collection_ >= kCapacity / 4;
}

void Decorations::collect(const std::vector<bool>& used) {
  added_since_collection_ = 0;
  for (std::size_t id = 1; id < entries_.size(); ++id) {
    // Plain entries are already free; listing one again would give its id out twice.
    if ((id < used.size() && used[id]) || entries_[id].is_plain()) continue;
    link_bytes_ -= entries_[id].link.size();
    // The entry is the key to erase, so it is cleared afterwards.
    index_.erase(entries_[id]);
    entries_[id] = Decoration{};
    free_.push_back(static_cast<std::uint16_t>(id));
  }
}

}  // namespace vantok::overlay::screen
