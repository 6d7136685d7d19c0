#pragma once
// A frame drawn for a window that has changed since it began is given up
// between two of its buffer-fulls: nobody needs the rest of it (the next
// frame draws the new window whole), and a key typed meanwhile would wait
// behind it. A frame for a huge window, megabytes long, otherwise holds
// the quit key up for seconds after the window came back.

namespace vantok::render::stale_frame {

// The window-change pipe to look at while frames are written (its byte
// stays for the input to read); -1 while no frame may be given up, as a
// commit or the end.
void watch(int window_change_fd);
// A window change is waiting: the frame in flight is stale.
bool stale();

}  // namespace vantok::render::stale_frame
