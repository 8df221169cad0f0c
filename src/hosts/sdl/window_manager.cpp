// The window manager's presence, asked of the X server behind SDL's window.
#include "hosts/sdl/window_manager.hpp"

#include <SDL_syswm.h>
#include <SDL_version.h>
#include <SDL_video.h>

#ifdef ZEPRA_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace hosts::sdl {

// Counts a window as managed when SDL cannot describe it or it is not on X11; on X11 the answer
// rests on the root window's _NET_SUPPORTING_WM_CHECK property.
bool window_is_managed(SDL_Window* window) {
#ifdef ZEPRA_HAVE_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return true;
  }
  ::Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  // The lookup does not create the atom, so None means the server does not know the name and no
  // property can bear it.
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &items, &left, &data);
  if (data != nullptr) XFree(data);
  // A missing property also returns Success, with type None and no items.
  return status == Success && type == XA_WINDOW && items == 1;
#else
  (void)window;
  return true;
#endif
}

}  // namespace hosts::sdl
