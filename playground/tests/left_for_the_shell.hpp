#pragma once
// The executable under a shell that, once it ends, shows in hex whatever
// input is left for it: what a user's shell would read as typed keys.

#include <algorithm>
#include <string>
#include <vector>

namespace vantok::playground {

inline std::vector<std::string> under_a_shell(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/bin/sh", "-c",
                                   "\"$0\" \"$@\"; stty -icanon -echo min 0 time 15; printf '<left>'; od -An -tx1; "
                                   "printf '</left>'",
                                   VANTOK_EXECUTABLE};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// The hex of what was left, "" for nothing, "<no end>" if the shell never showed it.
inline std::string left_for_the_shell(const std::string& out) {
  const std::size_t from = out.rfind("<left>");
  const std::size_t to = out.rfind("</left>");
  if (from == std::string::npos || to == std::string::npos || to < from) return "<no end>";
  std::string left = out.substr(from + 6, to - from - 6);
  std::erase_if(left, [](char c) { return c == ' ' || c == '\r' || c == '\n'; });
  return left;
}

}  // namespace vantok::playground
