// A small message dialog over Xlib: the caption as its title, the text in
// lines, an OK button. Return, Escape (and the keypad's Enter), a click on OK
// and the window's close button end it, as they end a Windows message box.
// Implements: x11ShowMessageDialog.
// Leaves out: other buttons and icons, text selection and copying, and any
// screen but the default one.
//
// The dialog waits for the user: it is shown only where nobody reads the
// standard streams (MessageBoxA started from the desktop's menu). A close
// signal ends it, with no race: the signals are blocked except inside ppoll.
// The text is also on the window as _PLANET_MESSAGE_TEXT (UTF8_STRING), for
// tools that read windows rather than pictures.

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "platform/linux/x11_error_trap.h"
#include "platform/linux/x11_internal.h"
#include "platform/linux/x11_message_dialog.h"
#include "platform/linux/x11_monitors.h"
#include "platform/linux/x11_window_icon.h"
#include "platform/linux/x11_window_records.h"

namespace {

constexpr int maxLines = 16;
constexpr int maxColumns = 64;
constexpr int margin = 16;
constexpr int minimumWidth = 240;
constexpr int buttonWidth = 88;

// Where everything sits, from the text and the font.
struct DialogLayout {
    char lines[maxLines][maxColumns + 1];
    int lineCount;
    int ascent, lineHeight;
    int width, height;
    int buttonX, buttonY, buttonHeight;
};

// What the event loop draws with and looks for.
struct Dialog {
    Display* display;
    Window window;
    GC gc;
    XFontStruct* font;  // null: the GC's default font
    unsigned long background, foreground, buttonFace;
    Atom protocols, deleteWindow;
    DialogLayout layout;
    bool buttonHeld;  // Button 1 went down on OK and is still down
};

// Breaks the text into lines of at most maxColumns characters: at newlines,
// else at the last space that fits, else hard. Returns the number of lines.
int wrapText(const char* text, char (*lines)[maxColumns + 1]) {
    int count = 0;
    const char* rest = text;
    while (*rest != '\0' && count < maxLines) {
        int length = 0;
        int lastSpace = -1;
        while (rest[length] != '\0' && rest[length] != '\n' && length < maxColumns) {
            if (rest[length] == ' ') {
                lastSpace = length;
            }
            ++length;
        }
        int take = length;
        int skip = 0;
        if (rest[length] == '\n' || rest[length] == ' ') {
            skip = 1;
        } else if (rest[length] != '\0' && lastSpace > 0) {
            take = lastSpace;
            skip = 1;
        }
        std::memcpy(lines[count], rest, static_cast<size_t>(take));
        lines[count][take] = '\0';
        ++count;
        rest += take + skip;
    }
    return count;
}

// Width in pixels of a string in the dialog's font (6 a character without one).
int textWidth(const XFontStruct* font, const char* text) {
    int length = static_cast<int>(std::strlen(text));
    return font != nullptr ? XTextWidth(const_cast<XFontStruct*>(font), text, length) : 6 * length;
}

// Lays out the lines and the button.
void layOut(const char* text, const XFontStruct* font, DialogLayout* layout) {
    layout->lineCount = wrapText(text, layout->lines);
    layout->ascent = font != nullptr ? font->ascent : 11;
    layout->lineHeight = font != nullptr ? font->ascent + font->descent + 2 : 15;
    int widest = 0;
    for (int i = 0; i < layout->lineCount; ++i) {
        int width = textWidth(font, layout->lines[i]);
        widest = width > widest ? width : widest;
    }
    layout->width = widest + 2 * margin > minimumWidth ? widest + 2 * margin : minimumWidth;
    layout->buttonHeight = layout->lineHeight + 10;
    layout->buttonX = (layout->width - buttonWidth) / 2;
    layout->buttonY = margin + layout->lineCount * layout->lineHeight + margin;
    layout->height = layout->buttonY + layout->buttonHeight + margin;
}

// A named colour of the default colour map, or the fallback pixel.
unsigned long namedColour(Display* display, const char* name, unsigned long fallback) {
    XColor shown = {}, exact = {};
    Colormap colormap = DefaultColormap(display, DefaultScreen(display));
    return XAllocNamedColor(display, colormap, name, &shown, &exact) ? shown.pixel : fallback;
}

// True when the point (window coordinates) is on the OK button.
bool onButton(const DialogLayout& layout, int x, int y) {
    return x >= layout.buttonX && x < layout.buttonX + buttonWidth && y >= layout.buttonY &&
           y < layout.buttonY + layout.buttonHeight;
}

// Draws the text and the button (pressed while held).
void draw(const Dialog& dialog) {
    Display* display = dialog.display;
    const DialogLayout& layout = dialog.layout;
    XSetForeground(display, dialog.gc, dialog.background);
    XFillRectangle(display, dialog.window, dialog.gc, 0, 0, static_cast<unsigned>(layout.width),
                   static_cast<unsigned>(layout.height));
    XSetForeground(display, dialog.gc, dialog.foreground);
    for (int i = 0; i < layout.lineCount; ++i) {
        XDrawString(display, dialog.window, dialog.gc, margin, margin + layout.ascent + i * layout.lineHeight,
                    layout.lines[i], static_cast<int>(std::strlen(layout.lines[i])));
    }
    XSetForeground(display, dialog.gc, dialog.buttonHeld ? dialog.foreground : dialog.buttonFace);
    XFillRectangle(display, dialog.window, dialog.gc, layout.buttonX, layout.buttonY, buttonWidth,
                   static_cast<unsigned>(layout.buttonHeight));
    XSetForeground(display, dialog.gc, dialog.foreground);
    XDrawRectangle(display, dialog.window, dialog.gc, layout.buttonX, layout.buttonY, buttonWidth - 1,
                   static_cast<unsigned>(layout.buttonHeight - 1));
    XSetForeground(display, dialog.gc, dialog.buttonHeld ? dialog.buttonFace : dialog.foreground);
    const char* label = "OK";
    XDrawString(display, dialog.window, dialog.gc, layout.buttonX + (buttonWidth - textWidth(dialog.font, label)) / 2,
                layout.buttonY + 5 + layout.ascent, label, 2);
}

// Names the window (caption, class, type, owner, icon, close protocol, fixed size)
// and puts the text on it; before it is mapped.
void describeDialog(const Dialog& dialog, const char* caption, const char* text, int x, int y) {
    Display* display = dialog.display;
    Window window = dialog.window;
    char utf8Name[] = "UTF8_STRING", netWmName[] = "_NET_WM_NAME", typeName[] = "_NET_WM_WINDOW_TYPE",
         dialogName[] = "_NET_WM_WINDOW_TYPE_DIALOG", pidName[] = "_NET_WM_PID", textName[] = "_PLANET_MESSAGE_TEXT",
         iconName[] = "_NET_WM_ICON";
    char* names[] = {utf8Name, netWmName, typeName, dialogName, pidName, textName, iconName};
    Atom atoms[7] = {};
    XInternAtoms(display, names, 7, False, atoms);
    XStoreName(display, window, caption);
    XChangeProperty(display, window, atoms[1], atoms[0], 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(caption), static_cast<int>(std::strlen(caption)));
    XChangeProperty(display, window, atoms[5], atoms[0], 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text), static_cast<int>(std::strlen(text)));
    XChangeProperty(display, window, atoms[2], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&atoms[3]), 1);
    unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display, window, atoms[4], XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    x11SetWindowIcon(display, window, atoms[6]);

    // The application's class, so that the desktop counts the dialog as the program's.
    char className[64] = "planet";
    if (WindowRecord* record = x11WindowRecord(x11ApplicationWindow())) {
        std::snprintf(className, sizeof className, "%s", record->className);
    }
    XClassHint classHint = {className, className};
    XSetClassHint(display, window, &classHint);
    Atom deleteWindow = dialog.deleteWindow;
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XWMHints wmHints = {};
    wmHints.flags = InputHint | StateHint;
    wmHints.input = True;
    wmHints.initial_state = NormalState;
    XSetWMHints(display, window, &wmHints);
    XSizeHints sizeHints = {};
    sizeHints.flags = PPosition | PSize | PMinSize | PMaxSize;
    sizeHints.x = x;
    sizeHints.y = y;
    sizeHints.width = sizeHints.min_width = sizeHints.max_width = dialog.layout.width;
    sizeHints.height = sizeHints.min_height = sizeHints.max_height = dialog.layout.height;
    XSetWMNormalHints(display, window, &sizeHints);
}

// Takes one event of the dialog's window; true when it ends the dialog.
bool takeEvent(Dialog* dialog, XEvent* event) {
    switch (event->type) {
    case MapNotify:
        // Without a window manager nobody else gives it the keyboard.
        x11BeginErrorTrap(dialog->display);
        XSetInputFocus(dialog->display, dialog->window, RevertToParent, CurrentTime);
        x11EndErrorTrap(dialog->display);
        return false;
    case Expose:
        if (event->xexpose.count == 0) {
            draw(*dialog);
        }
        return false;
    case KeyPress: {
        KeySym key = XLookupKeysym(&event->xkey, 0);
        return key == XK_Return || key == XK_KP_Enter || key == XK_Escape;
    }
    case ButtonPress:
        if (event->xbutton.button == Button1 && onButton(dialog->layout, event->xbutton.x, event->xbutton.y)) {
            dialog->buttonHeld = true;
            draw(*dialog);
        }
        return false;
    case ButtonRelease:
        if (event->xbutton.button != Button1 || !dialog->buttonHeld) {
            return false;
        }
        dialog->buttonHeld = false;
        draw(*dialog);
        return onButton(dialog->layout, event->xbutton.x, event->xbutton.y);
    case ClientMessage:
        return event->xclient.message_type == dialog->protocols && event->xclient.format == 32 &&
               static_cast<Atom>(event->xclient.data.l[0]) == dialog->deleteWindow;
    case DestroyNotify:
        return true;
    default:
        return false;
    }
}

// Runs the dialog until it ends; signals SIGINT, SIGTERM and SIGHUP are
// blocked by the caller and let through only while ppoll waits.
void runDialog(Dialog* dialog, const sigset_t* waitMask) {
    Display* display = dialog->display;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.xany.window == dialog->window && takeEvent(dialog, &event)) {
                return;
            }
        }
        if (takeCloseRequest()) {
            return;
        }
        pollfd connection = {ConnectionNumber(display), POLLIN, 0};
        ppoll(&connection, 1, nullptr, waitMask);
    }
}

}  // namespace

// Makes, shows and runs the dialog, then destroys its window.
bool x11ShowMessageDialog(Display* display, const char* caption, const char* text) {
    if (display == nullptr) {
        return false;
    }
    Dialog dialog = {};
    dialog.display = display;
    dialog.font = x11LoadSystemFont(display);
    layOut(text, dialog.font, &dialog.layout);
    int screen = DefaultScreen(display);
    dialog.foreground = BlackPixel(display, screen);
    dialog.background = namedColour(display, "gray92", WhitePixel(display, screen));
    dialog.buttonFace = namedColour(display, "gray80", WhitePixel(display, screen));

    // In the middle of the primary monitor.
    X11Monitor primary = {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen), -1, 1, None, None};
    X11Monitor asked = {};
    if (x11PrimaryMonitor(true, &asked)) {
        primary = asked;
    }
    int x = primary.x + (primary.width - dialog.layout.width) / 2;
    int y = primary.y + (primary.height - dialog.layout.height) / 2;

    x11BeginErrorTrap(display);
    dialog.window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y,
                                        static_cast<unsigned>(dialog.layout.width),
                                        static_cast<unsigned>(dialog.layout.height), 0, dialog.foreground,
                                        dialog.background);
    dialog.protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    dialog.deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    if (x11EndErrorTrapAfterReply(display) != Success || dialog.window == None) {
        if (dialog.font != nullptr) {
            XFreeFont(display, dialog.font);
        }
        return false;
    }
    dialog.gc = XCreateGC(display, dialog.window, 0, nullptr);
    if (dialog.font != nullptr) {
        XSetFont(display, dialog.gc, dialog.font->fid);
    }
    describeDialog(dialog, caption, text, x, y);
    XSelectInput(display, dialog.window,
                 ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
    XMapRaised(display, dialog.window);
    XFlush(display);

    sigset_t closeSignals, waitMask;
    sigemptyset(&closeSignals);
    sigaddset(&closeSignals, SIGINT);
    sigaddset(&closeSignals, SIGTERM);
    sigaddset(&closeSignals, SIGHUP);
    sigprocmask(SIG_BLOCK, &closeSignals, &waitMask);
    runDialog(&dialog, &waitMask);
    sigprocmask(SIG_SETMASK, &waitMask, nullptr);

    x11BeginErrorTrap(display);
    XDestroyWindow(display, dialog.window);
    XFreeGC(display, dialog.gc);
    x11EndErrorTrapAfterReply(display);
    if (dialog.font != nullptr) {
        XFreeFont(display, dialog.font);
    }
    return true;
}
