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

// The metrics of character code c in font, or null when the font lacks it.
const XCharStruct* glyphMetrics(const XFontStruct* font, unsigned c) {
    if (font->min_byte1 != 0 || font->max_byte1 != 0) {
        return nullptr;  // two-byte fonts: not among the candidates
    }
    if (c < font->min_char_or_byte2 || c > font->max_char_or_byte2) {
        return nullptr;
    }
    if (!font->per_char) {
        return &font->min_bounds;  // every glyph has the same metrics
    }
    return &font->per_char[c - font->min_char_or_byte2];
}

// Re-records the lists of glyphs that have an advance but no ink (the space).
// Why: Mesa records such a glyph as a zero-sized bitmap, and a display list
// drops that bitmap together with its advance, so "FPS: 5.6" would print as
// "FPS:5.6". A one-pixel bitmap of zeros draws nothing and keeps the advance.
void keepBlankAdvances(const XFontStruct* font, DWORD first, DWORD count, DWORD listBase) {
    static const GLubyte blank[4] = {0, 0, 0, 0};
    for (DWORD i = 0; i < count; ++i) {
        const XCharStruct* glyph = glyphMetrics(font, first + i);
        if (!glyph || glyph->width == 0) {
            continue;
        }
        bool hasInk = glyph->rbearing > glyph->lbearing && glyph->ascent + glyph->descent > 0;
        if (hasInk) {
            continue;
        }
        glNewList(listBase + i, GL_COMPILE);
        glBitmap(1, 1, 0.0f, 0.0f, static_cast<GLfloat>(glyph->width), 0.0f, blank);
        glEndList();
    }
}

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
    if (error == Success) {
        keepBlankAdvances(font, first, count, listBase);
    }
    // The lists hold their own copies of the bitmaps.
    XFreeFont(display, font);
    return error == Success ? TRUE : FALSE;
}
