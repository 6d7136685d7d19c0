#pragma once
// Whole files the experiences write (snapshots, exported frames), and the
// XML text escaping their SVG pictures share.

#include <string>
#include <string_view>

#include "common/error.hpp"

namespace vantok::playground {

// Writes `text` to `path` whole. A new file, or an existing regular file
// (symbolic links followed), is replaced through a temporary file beside it
// that takes its mode, so a failed write leaves the old file whole and no
// temporary file behind. A file with other hard links is replaced as well:
// `path` names the new file, the other names keep the old one. Devices and
// pipes are written in place: they are never replaced. Errors name the path.
Result write_file_atomically(const std::string& path, std::string_view text);
// Writes `text` to the new file `path` through a temporary file beside it,
// published only if the name is still free: an existing file is never
// replaced, and the name fails with the operating system's "already exists".
// Errors name the path.
Result write_new_file(const std::string& path, std::string_view text);

// The OS error `code` met on the file at `path`, its message naming the file.
IoError file_error(std::string_view path, int code);

// Whether XML allows `c` in a document.
bool xml_allowed(char32_t c);
// Appends `text` escaped for XML character data: & < > as entities, and
// characters XML forbids (line breaks included, which would split a one-line
// file) as U+FFFD.
void append_xml_text(std::string& out, std::string_view text);

}  // namespace vantok::playground
