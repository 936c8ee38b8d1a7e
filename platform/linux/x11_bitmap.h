#pragma once

// Depth-1 pixmaps and the invisible cursor, made with plain protocol requests
// (x11_bitmap.cpp), for the cursor and font files.
// Declares: x11CreateBitmap, x11CreateBlankCursor.

#include <X11/Xlib.h>

// A depth-1 pixmap of that size on the default screen's root, as
// XCreatePixmap makes it (its contents undefined); None without a display.
Pixmap x11CreateBitmap(Display* display, unsigned width, unsigned height);

// A 1x1 cursor with an empty mask; None without a display.
Cursor x11CreateBlankCursor(Display* display);
