// Glyph display lists from X bitmap fonts: all glyphs are drawn into one pixmap
// and read back in one request, then recorded as glBitmap lists.
// Implements: wglUseFontBitmapsA, x11LoadSystemFont.
// Leaves out: fonts created with CreateFont (every DC draws with the one
//   system-font stand-in below) and outline fonts (wglUseFontOutlines).

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

#include "platform/linux/x11_bitmap.h"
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

// A glyph's bitmap in glBitmap's layout: rows bottom to top, each row whole
// bytes with the leftmost pixel in the high bit.
struct GlyphBits {
    int width;
    int height;
    unsigned char bytes[64 * 64 / 8];
};

// Copies a w x h block of set pixels at (x, y) of image into bits, flipping it to bottom-up rows.
void copyGlyph(XImage* image, int x, int y, int w, int h, GlyphBits* bits) {
    int rowBytes = (w + 7) / 8;
    bits->width = w;
    bits->height = h;
    std::memset(bits->bytes, 0, size_t(rowBytes) * size_t(h));
    for (int row = 0; row < h; ++row) {
        unsigned char* out = bits->bytes + size_t(h - 1 - row) * size_t(rowBytes);
        for (int col = 0; col < w; ++col) {
            if (XGetPixel(image, x + col, y + row) != 0) {
                out[col / 8] |= static_cast<unsigned char>(0x80u >> (col % 8));
            }
        }
    }
}

// Where the glyphs are drawn: one cell per character, 16 cells a row, every cell
// big enough for the font's largest glyph.
struct GlyphSheet {
    int cellWidth;
    int cellHeight;
    int columns;
    int rows;
};

// The sheet for count characters of font; false when a glyph is too large to copy.
bool planSheet(const XFontStruct* font, DWORD count, GlyphSheet* sheet) {
    sheet->cellWidth = font->max_bounds.rbearing - font->min_bounds.lbearing;
    sheet->cellHeight = font->max_bounds.ascent + font->max_bounds.descent;
    if (sheet->cellWidth < 1) sheet->cellWidth = 1;
    if (sheet->cellHeight < 1) sheet->cellHeight = 1;
    sheet->columns = 16;
    sheet->rows = int((count + 15) / 16);
    return sheet->cellWidth <= 64 && sheet->cellHeight <= 64 && sheet->rows <= 256;
}

// Draws every inked glyph into its cell of a depth-1 pixmap and reads the whole
// sheet back in one request (one round trip instead of one per glyph); null on failure.
XImage* drawSheet(Display* display, const XFontStruct* font, DWORD first, DWORD count, const GlyphSheet& sheet) {
    unsigned width = unsigned(sheet.cellWidth * sheet.columns);
    unsigned height = unsigned(sheet.cellHeight * sheet.rows);
    // Not XCreatePixmap, which loads the cursor-theme library (x11_bitmap.cpp).
    Pixmap pixmap = x11CreateBitmap(display, width, height);
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XSetForeground(display, gc, 0);
    XFillRectangle(display, pixmap, gc, 0, 0, width, height);
    XSetForeground(display, gc, 1);
    XSetFont(display, gc, font->fid);
    for (DWORD i = 0; i < count; ++i) {
        const XCharStruct* glyph = glyphMetrics(font, first + i);
        if (!glyph) {
            continue;
        }
        // The ink starts at the cell's left edge and its top row at the cell's top.
        int x = int(i % 16) * sheet.cellWidth - glyph->lbearing;
        int y = int(i / 16) * sheet.cellHeight + glyph->ascent;
        char c = static_cast<char>(first + i);
        XDrawString(display, pixmap, gc, x, y, &c, 1);
    }
    XImage* image = XGetImage(display, pixmap, 0, 0, width, height, 1, XYPixmap);
    XFreeGC(display, gc);
    XFreePixmap(display, pixmap);
    return image;
}

// Records the display list of one character: its bitmap, placed by its bearings,
// then its advance. A glyph without ink (the space) gets a one-pixel bitmap of
// zeros, because a display list drops a zero-sized bitmap together with its
// advance and "FPS: 5.6" would print as "FPS:5.6". A character the font lacks
// gets an empty list.
void recordGlyph(const XCharStruct* glyph, XImage* image, int cellX, int cellY, GLuint list) {
    static const GLubyte blank[1] = {0};
    glNewList(list, GL_COMPILE);
    if (glyph) {
        int w = glyph->rbearing - glyph->lbearing;
        int h = glyph->ascent + glyph->descent;
        GLfloat advance = static_cast<GLfloat>(glyph->width);
        if (w > 0 && h > 0) {
            GlyphBits bits;
            copyGlyph(image, cellX, cellY, w, h, &bits);
            // The raster position's row is the baseline row, the first row of the
            // descent: the bottom row of ink lies descent - 1 rows below it.
            glBitmap(w, h, static_cast<GLfloat>(-glyph->lbearing), static_cast<GLfloat>(glyph->descent - 1), advance,
                     0.0f, bits.bytes);
        } else {
            glBitmap(1, 1, 0.0f, 0.0f, advance, 0.0f, blank);
        }
    }
    glEndList();
}

// Builds the lists from the font: one sheet drawn and read back, then one list per character.
bool buildGlyphLists(Display* display, const XFontStruct* font, DWORD first, DWORD count, DWORD listBase) {
    GlyphSheet sheet;
    if (!planSheet(font, count, &sheet)) {
        return false;
    }
    x11BeginErrorTrap(display);
    XImage* image = drawSheet(display, font, first, count, sheet);
    int error = x11EndErrorTrap(display);
    if (!image || error != Success) {
        if (image) {
            XDestroyImage(image);
        }
        return false;
    }
    // The bitmaps are tightly packed, high bit first; the caller's unpacking state is put back after.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (DWORD i = 0; i < count; ++i) {
        recordGlyph(glyphMetrics(font, first + i), image, int(i % 16) * sheet.cellWidth,
                    int(i / 16) * sheet.cellHeight, GLuint(listBase + i));
    }
    glPopClientAttrib();
    XDestroyImage(image);
    return true;
}

}  // namespace

// Loads the bitmap font that stands in for the system font; null when none loads.
XFontStruct* x11LoadSystemFont(Display* display) {
    for (const char* name : fontCandidates) {
        XFontStruct* font = XLoadQueryFont(display, name);
        if (font) {
            return font;
        }
    }
    return nullptr;
}

// Builds count glyph lists from listBase for the characters first.. in the
// current context; FALSE without a context or when no font loads.
BOOL wglUseFontBitmapsA(HDC dc, DWORD first, DWORD count, DWORD listBase) {
    Display* display = x11Display();
    if (!display || !x11DeviceContextRecord(dc) || !glXGetCurrentContext() || count == 0) {
        return FALSE;
    }
    XFontStruct* font = x11LoadSystemFont(display);
    if (!font) {
        return FALSE;
    }
    bool built = buildGlyphLists(display, font, first, count, listBase);
    // The lists hold their own copies of the bitmaps.
    XFreeFont(display, font);
    return built ? TRUE : FALSE;
}
