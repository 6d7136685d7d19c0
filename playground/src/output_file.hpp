#pragma once
// Whole files the experiences write (snapshots, exported frames), and the
// XML text escaping their SVG pictures share.

#include <string>
#include <string_view>

#include "error.hpp"

namespace vantok::playground {

// Writes `text` to `path` through a temporary file in the same directory,
// so a failed write never leaves a partial file behind.
Result write_file_atomically(const std::string& path, std::string_view text);
// The same, but never replaces an existing file: an existing name fails
// with the operating system's "already exists" error.
Result write_new_file(const std::string& path, std::string_view text);

// Whether XML allows `c` in a document.
bool xml_allowed(char32_t c);
// Appends `text` escaped for XML character data: & < > as entities, and
// characters XML forbids (line breaks included, which would split a one-line
// file) as U+FFFD.
void append_xml_text(std::string& out, std::string_view text);

}  // namespace vantok::playground
