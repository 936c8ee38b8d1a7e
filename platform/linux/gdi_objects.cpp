// Device contexts and GDI stock objects.
// Implements: GetDC, ReleaseDC, GetDeviceCaps, GetStockObject, SelectObject.
// Leaves out: drawing with GDI, memory and printer DCs, created brushes and
//   fonts, and every device capability but BITSPIXEL.
//
// Each window has exactly one DC record (as with CS_OWNDC), so GetDC always
// returns the same handle for a window and ReleaseDC does not free it.

#include "platform/linux/x11_internal.h"
#include "platform/linux/x11_window_records.h"

namespace {

enum StockKind { stockBrush, stockFont };

// A stock object: its kind and its Win32 index.
struct StockObject {
    StockKind kind;
    int index;
};

struct GdiState {
    StockObject blackBrush;
    StockObject systemFont;
};

GdiState gdiState = {{stockBrush, BLACK_BRUSH}, {stockFont, SYSTEM_FONT}};

// The stock record behind a GDI object handle, or null when it is not ours.
StockObject* stockRecord(HGDIOBJ object) {
    if (object == &gdiState.blackBrush) {
        return &gdiState.blackBrush;
    }
    if (object == &gdiState.systemFont) {
        return &gdiState.systemFont;
    }
    return nullptr;
}

}  // namespace

// The window's own DC; a null window or the desktop gives the root's DC.
HDC GetDC(HWND window) {
    WindowRecord* record = x11WindowRecord(window ? window : GetDesktopWindow());
    if (!record) {
        return nullptr;
    }
    if (!record->dc.font) {
        record->dc.font = &gdiState.systemFont;  // a DC starts with the system font
    }
    return reinterpret_cast<HDC>(&record->dc);
}

// Nothing to free (the DC belongs to the window); 1 when the pair matches.
int ReleaseDC(HWND window, HDC dc) {
    DeviceContextRecord* record = x11DeviceContextRecord(dc);
    if (!record) {
        return 0;
    }
    WindowRecord* owner = x11WindowRecord(window ? window : GetDesktopWindow());
    return owner == record->window ? 1 : 0;
}

// BITSPIXEL: the depth of the DC's window visual (the default depth for the
// root). Other indices, and a DC without a display, give 0.
int GetDeviceCaps(HDC dc, int index) {
    DeviceContextRecord* record = x11DeviceContextRecord(dc);
    if (!record || index != BITSPIXEL || !x11Display()) {
        return 0;
    }
    return record->window->depth;
}

// The black brush and the system font; null for any other index.
HGDIOBJ GetStockObject(int object) {
    switch (object) {
        case BLACK_BRUSH:
            return &gdiState.blackBrush;
        case SYSTEM_FONT:
            return &gdiState.systemFont;
        default:
            return nullptr;
    }
}

// Selects a font or brush into a DC; returns the one it replaces (null on a
// bad DC or object).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    DeviceContextRecord* record = x11DeviceContextRecord(dc);
    StockObject* stock = stockRecord(object);
    if (!record || !stock) {
        return nullptr;
    }
    HGDIOBJ* slot = stock->kind == stockFont ? &record->font : &record->brush;
    HGDIOBJ previous = *slot;
    *slot = object;
    return previous;
}
