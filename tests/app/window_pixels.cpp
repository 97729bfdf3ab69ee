// Compiled on its own: Xlib's macros (None, Status, Bool...) would clash with names of other test
// files.
#include "window_pixels.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace aerovant::e2e {

namespace {

// A window that goes while it is read raises an X error, which by default ends the process.
int ignoreError(Display*, XErrorEvent*) { return 0; }

int channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1UL) == 0) ++shift;
  const unsigned long top = mask >> shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255UL / top);
}

}  // namespace

std::optional<std::vector<Rgb>> readRow(const std::string& windowId, int x, int y, int width) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  const auto previous = XSetErrorHandler(&ignoreError);
  const Window window = std::strtoul(windowId.c_str(), nullptr, 0);
  XImage* image = XGetImage(display, window, x, y, static_cast<unsigned int>(width), 1, AllPlanes, ZPixmap);
  std::optional<std::vector<Rgb>> row;
  if (image != nullptr) {
    row.emplace();
    for (int i = 0; i < width; ++i) {
      const unsigned long pixel = XGetPixel(image, i, 0);
      row->push_back({channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                      channel(pixel, image->blue_mask)});
    }
    XDestroyImage(image);
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return row;
}

}  // namespace aerovant::e2e
