// How the program takes X errors. Xlib's own way is to print the error and
// exit with status 1, so one harmless error at the very end turns a clean
// run into a failed one.
//
// SDL wakes a thread that waits for window events by sending its window a
// message through a second X connection. When the event that wakes the wait
// arrives inside that wait (the window's close button, a key that ends the
// game), SDL sends that message to itself, on the second connection; the run
// ends, the window is destroyed on the first connection, and the X server may
// serve the destruction before the message. The message then names a window
// that is gone, and the error reaches Xlib when SDL closes the second
// connection in SDL_Quit: under load, about one closed window in ten ended
// the program with status 1 and "BadWindow (X_SendEvent)".
//
// So a message sent to a window that no longer exists is let pass; every
// other X error is still Xlib's to report, as before.
#pragma once

namespace hosts::sdl {

// Takes X errors as above from now on. Call before SDL opens any X
// connection; does nothing where the program has no X11.
void tolerate_messages_to_gone_windows();

}  // namespace hosts::sdl
