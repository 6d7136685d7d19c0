#pragma once
// SIGWINCH through a self-pipe: the handler writes a byte, whoever waits for
// window changes polls the read end and drains it. Made once per process and
// shared, since a signal has only one handler.

#include <expected>

#include "vantok/render/io_error.hpp"

namespace vantok::render {

// The pipe's read end (non-blocking), with the handler installed.
std::expected<int, IoError> window_change_fd();
// True when the window changed since the last call; drains the pipe.
bool take_window_change(int fd);

}  // namespace vantok::render
