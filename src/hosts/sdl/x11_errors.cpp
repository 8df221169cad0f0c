// The X error policy, through Xlib's one process-wide handler.
#include "hosts/sdl/x11_errors.hpp"

#ifdef ZEPRA_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace hosts::sdl {

#ifdef ZEPRA_HAVE_X11

namespace {

// Xlib's handler from before ours: the one that reports and exits. Set once,
// when ours is installed, and never changed after.
XErrorHandler xlib_handler() {
  static const XErrorHandler before = XSetErrorHandler(nullptr);
  return before;
}

int take_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  const XErrorHandler before = xlib_handler();
  return before != nullptr ? before(display, error) : 0;
}

}  // namespace

void tolerate_messages_to_gone_windows() {
  xlib_handler();
  XSetErrorHandler(&take_error);
}

#else

void tolerate_messages_to_gone_windows() {}

#endif

}  // namespace hosts::sdl
