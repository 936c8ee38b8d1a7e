// Glyph display lists from X bitmap fonts.
// Implements: wglUseFontBitmapsA.
// Leaves out: fonts created with CreateFont (every DC draws with the one
//   system-font stand-in below) and outline fonts (wglUseFontOutlines).

#include <X11/Xlib.h>

#include "platform/linux/x11_internal.h"
#include "platform/linux/x11_window_records.h"

namespace {

// Legible fonts near the Windows system font's 16-pixel cell, tried in order;
// "fixed" is the font every X server is required to have.
const char* const fontCandidates[] = {
    "-sony-fixed-medium-r-normal--16-120-100-100-c-80-iso8859-1",
    "-misc-fixed-medium-r-normal--15-140-75-75-c-90-iso8859-1",
    "8x16",
    "9x15",
    "-misc-fixed-medium-r-normal--13-120-75-75-c-80-iso8859-1",
    "fixed",
};

}  // namespace

// Builds count glyph lists from listBase for the characters first.. in the
// current context; FALSE without a context or when no font loads.
BOOL wglUseFontBitmapsA(HDC dc, DWORD first, DWORD count, DWORD listBase) {
    Display* display = x11Display();
    if (!display || !x11DeviceContextRecord(dc) || !glXGetCurrentContext() || count == 0) {
        return FALSE;
    }
    XFontStruct* font = nullptr;
    for (const char* name : fontCandidates) {
        font = XLoadQueryFont(display, name);
        if (font) {
            break;
        }
    }
    if (!font) {
        return FALSE;
    }
    x11BeginErrorTrap(display);
    glXUseXFont(font->fid, static_cast<int>(first), static_cast<int>(count), static_cast<int>(listBase));
    int error = x11EndErrorTrap(display);
    // The lists hold their own copies of the bitmaps.
    XFreeFont(display, font);
    return error == Success ? TRUE : FALSE;
}
