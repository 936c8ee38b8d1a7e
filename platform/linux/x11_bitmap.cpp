// Depth-1 pixmaps and the invisible cursor over the core protocol.
// Implements: x11CreateBitmap, x11CreateBlankCursor.
// Leaves out: pixmaps of other depths and cursors with a visible image.
//
// Why plain requests (sent through XCB on Xlib's own connection, which keeps
// Xlib's count of requests) instead of XCreatePixmap, XCreateBitmapFromData and
// XCreatePixmapCursor: Xlib hands every new depth-1 pixmap and bitmap cursor
// to the cursor-theme library, which it loads for them; that library asks the
// server for RENDER and reads the user's X resources, and for a bitmap cursor
// searches the icon themes for a themed replacement of the bitmap, all during
// start-up (a theme could even give the empty cursor a visible image). The same
// CreatePixmap and CreateCursor requests sent directly cost none of that.

#include "platform/linux/x11_bitmap.h"

#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

// Sends CreatePixmap for a depth-1 pixmap.
Pixmap x11CreateBitmap(Display* display, unsigned width, unsigned height) {
    if (!display) {
        return None;
    }
    xcb_connection_t* connection = XGetXCBConnection(display);
    xcb_pixmap_t pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(connection, 1, pixmap, static_cast<xcb_drawable_t>(RootWindow(display, DefaultScreen(display))),
                      static_cast<uint16_t>(width), static_cast<uint16_t>(height));
    return static_cast<Pixmap>(pixmap);
}

// Makes the empty 1x1 mask, the cursor over it, and frees the mask again (the
// cursor keeps what it needs).
Cursor x11CreateBlankCursor(Display* display) {
    Pixmap mask = x11CreateBitmap(display, 1, 1);
    if (mask == None) {
        return None;
    }
    // A new pixmap's contents are undefined: clear the one bit.
    XGCValues values = {};
    values.foreground = 0;
    values.function = GXcopy;
    GC gc = XCreateGC(display, mask, GCForeground | GCFunction, &values);
    XFillRectangle(display, mask, gc, 0, 0, 1, 1);
    XFreeGC(display, gc);

    xcb_connection_t* connection = XGetXCBConnection(display);
    xcb_cursor_t cursor = xcb_generate_id(connection);
    xcb_pixmap_t source = static_cast<xcb_pixmap_t>(mask);
    xcb_create_cursor(connection, cursor, source, source, 0, 0, 0, 0, 0, 0, 0, 0);

    XFreePixmap(display, mask);
    return static_cast<Cursor>(cursor);
}
