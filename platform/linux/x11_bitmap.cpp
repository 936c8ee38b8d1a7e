// Depth-1 pixmaps and the invisible cursor over the core protocol.
// Implements: x11CreateBitmap, x11CreateBlankCursor.
// Leaves out: pixmaps of other depths and cursors with a visible image.
//
// Why plain requests instead of XCreatePixmap, XCreateBitmapFromData and
// XCreatePixmapCursor: Xlib hands every new depth-1 pixmap and bitmap cursor
// to the cursor-theme library, which it loads for them; that library asks the
// server for RENDER and reads the user's X resources, and for a bitmap cursor
// searches the icon themes for a themed replacement of the bitmap, all during
// start-up (a theme could even give the empty cursor a visible image). The same
// CreatePixmap and CreateCursor requests sent directly cost none of that.

#include "platform/linux/x11_bitmap.h"

#include <X11/Xlibint.h>

// Sends CreatePixmap for a depth-1 pixmap.
Pixmap x11CreateBitmap(Display* display, unsigned width, unsigned height) {
    if (!display) {
        return None;
    }
    Display* const dpy = display;  // the name Xlib's request macros use
    LockDisplay(dpy);
    xCreatePixmapReq* request = nullptr;
    GetReq(CreatePixmap, request);
    Pixmap pixmap = XAllocID(dpy);
    request->depth = 1;
    request->pid = static_cast<CARD32>(pixmap);
    request->drawable = static_cast<CARD32>(RootWindow(dpy, DefaultScreen(dpy)));
    request->width = static_cast<CARD16>(width);
    request->height = static_cast<CARD16>(height);
    UnlockDisplay(dpy);
    SyncHandle();
    return pixmap;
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

    Display* const dpy = display;  // the name Xlib's request macros use
    LockDisplay(dpy);
    xCreateCursorReq* request = nullptr;
    GetReq(CreateCursor, request);
    Cursor cursor = XAllocID(dpy);
    request->cid = static_cast<CARD32>(cursor);
    request->source = static_cast<CARD32>(mask);
    request->mask = static_cast<CARD32>(mask);
    request->foreRed = request->foreGreen = request->foreBlue = 0;
    request->backRed = request->backGreen = request->backBlue = 0;
    request->x = 0;
    request->y = 0;
    UnlockDisplay(dpy);
    SyncHandle();

    XFreePixmap(display, mask);
    return cursor;
}
