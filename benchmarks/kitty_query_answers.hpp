#pragma once
// The benchmarks' played terminals answer the Kitty graphics queries
// (ESC _ G a=q,i=ID ...) that arrived in `text` past its first `old` bytes,
// kept from the previous read. `keep` is lowered to where a query whose id
// has not arrived yet starts, so that the next read finds it whole.

#include <algorithm>
#include <cstddef>
#include <string>

template <class Send>
void answer_kitty_queries(const std::string& text, std::size_t old, std::size_t& keep, bool kitty, Send&& send) {
  for (std::size_t at = text.find("\x1b_Ga=q,i="); at != std::string::npos; at = text.find("\x1b_Ga=q,i=", at + 1)) {
    const std::size_t comma = text.find(',', at + 9);
    if (comma == std::string::npos) {
      keep = std::min(keep, at);  // the id has not arrived yet
      return;
    }
    if (comma + 1 <= old) continue;
    const std::string id = text.substr(at + 9, comma - at - 9);
    send("\x1b_Gi=" + id + (kitty ? ";OK\x1b\\" : ";ENOTSUPPORTED:no graphics\x1b\\"));
  }
}
