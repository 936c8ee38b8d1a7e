// Puts the planet icon on a window.
// Implements: x11SetWindowIcon.

#include <cstdlib>

#include <X11/Xatom.h>

#include "platform/linux/x11_window_icon.h"

// Format-32 property data is an array of long, so the 32-bit pixels are
// widened first.
void x11SetWindowIcon(Display* display, Window window, Atom iconAtom) {
    size_t count = static_cast<size_t>(x11WindowIconPixelCount);
    unsigned long* values = static_cast<unsigned long*>(std::malloc(count * sizeof(unsigned long)));
    if (values == nullptr) {
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        values[i] = x11WindowIconPixels[i];
    }
    XChangeProperty(display, window, iconAtom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(values), x11WindowIconPixelCount);
    std::free(values);
}
