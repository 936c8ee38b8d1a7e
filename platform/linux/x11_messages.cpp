// The message queue and key translation.
// Implements: PeekMessageA, TranslateMessage, PostMessageA, PostQuitMessage.
// The calls that reach a window procedure (SendMessageA, DispatchMessageA,
// DefWindowProcA) sit with the window records, in x11_window_records.cpp.
// Leaves out: GetMessageA and any blocking wait, mouse buttons and motion,
//   keys outside the virtual-key table below (they produce no message), the
//   extended-key bit 24 of lParam, menu mode (Alt or F10 released alone, Alt+Space)
//   and messages for other threads.
//
// System keys as Windows routes them: a key pressed or released while Alt is
// down and Ctrl is not (Alt itself included), and F10 without Ctrl, arrives as
// WM_SYSKEYDOWN/WM_SYSKEYUP, with the context bit 29 set while Alt is down;
// TranslateMessage makes WM_SYSCHAR of those, and DefWindowProcA turns Alt+F4
// into WM_SYSCOMMAND SC_CLOSE and that into WM_CLOSE. Alt is X's first
// modifier (Mod1), as in every common keymap.
//
// Order of delivery: messages posted with PostMessageA/PostQuitMessage first,
// then translated X input. Signal close requests (x11_layer_poll.h) and the
// window manager's WM_DELETE_WINDOW both arrive as WM_CLOSE.

#include <cstring>

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "platform/linux/x11_display.h"
#include "platform/linux/x11_fullscreen.h"
#include "platform/linux/x11_layer_poll.h"
#include "platform/linux/posix_time.h"
#include "platform/linux/x11_monitors.h"
#include "platform/linux/x11_window_records.h"

namespace {

constexpr int queueCapacity = 512;

struct MessageQueue {
    MSG messages[queueCapacity];
    int count;
};

struct MessageState {
    MessageQueue posted;      // PostMessageA, PostQuitMessage, WM_CHAR, close requests
    MessageQueue input;       // translated X events
    bool keyDown[256];        // by X keycode: for the previous-state bit
    char keyChar[256];        // by X keycode: character of the last press, 0 = none
};

MessageState messageState = {};

// Appends a message; false when the queue is full.
bool pushMessage(MessageQueue& queue, const MSG& msg) {
    if (queue.count >= queueCapacity) {
        return false;
    }
    queue.messages[queue.count++] = msg;
    return true;
}

// A message record with the current time.
MSG makeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg = {};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    // The message time stamp: milliseconds of the monotonic clock.
    msg.time = static_cast<DWORD>(posixMilliseconds());
    return msg;
}

// True when a message passes PeekMessageA's window and range filters. As on
// Windows, WM_QUIT (which has no window) passes any window filter.
bool matchesFilter(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
    if (window && msg.hwnd != window && msg.message != WM_QUIT) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0) {
        return true;
    }
    return msg.message >= filterMin && msg.message <= filterMax;
}

// Takes (or copies) the first matching message of a queue.
bool takeMessage(MessageQueue& queue, MSG* out, HWND window, UINT filterMin, UINT filterMax, bool remove) {
    for (int i = 0; i < queue.count; ++i) {
        if (!matchesFilter(queue.messages[i], window, filterMin, filterMax)) {
            continue;
        }
        *out = queue.messages[i];
        if (remove) {
            std::memmove(&queue.messages[i], &queue.messages[i + 1],
                         sizeof(MSG) * static_cast<size_t>(queue.count - i - 1));
            --queue.count;
        }
        return true;
    }
    return false;
}

// The virtual-key code of an unshifted X keysym, or 0 for keys we do not map.
WPARAM virtualKeyForKeysym(KeySym keysym) {
    if (keysym >= XK_a && keysym <= XK_z) {
        return 'A' + static_cast<WPARAM>(keysym - XK_a);
    }
    if (keysym >= XK_A && keysym <= XK_Z) {
        return 'A' + static_cast<WPARAM>(keysym - XK_A);
    }
    if (keysym >= XK_0 && keysym <= XK_9) {
        return '0' + static_cast<WPARAM>(keysym - XK_0);
    }
    if (keysym >= XK_F1 && keysym <= XK_F12) {
        return VK_F1 + static_cast<WPARAM>(keysym - XK_F1);
    }
    switch (keysym) {
        case XK_Left: return VK_LEFT;
        case XK_Up: return VK_UP;
        case XK_Right: return VK_RIGHT;
        case XK_Down: return VK_DOWN;
        case XK_space: return VK_SPACE;
        case XK_Escape: return VK_ESCAPE;
        case XK_Return: return VK_RETURN;
        case XK_KP_Enter: return VK_RETURN;
        case XK_Tab: return VK_TAB;
        case XK_ISO_Left_Tab: return VK_TAB;
        case XK_BackSpace: return VK_BACK;
        case XK_Control_L: return VK_CONTROL;
        case XK_Control_R: return VK_CONTROL;
        case XK_Shift_L: return VK_SHIFT;
        case XK_Shift_R: return VK_SHIFT;
        case XK_Alt_L: return VK_MENU;
        case XK_Alt_R: return VK_MENU;
        default: return 0;
    }
}

// The Win32 lParam of a key message: repeat count 1, scan code, Alt down
// (the context bit 29), previous state (bit 30) and transition (bit 31).
LPARAM keyLParam(unsigned keycode, bool altDown, bool wasDown, bool release) {
    uint32_t bits = 1u | ((static_cast<uint32_t>(keycode - 8) & 0xFFu) << 16);
    if (altDown) {
        bits |= 1u << 29;
    }
    if (wasDown) {
        bits |= 1u << 30;
    }
    if (release) {
        bits |= 1u << 31;
    }
    return static_cast<LPARAM>(bits);
}

// True when a KeyRelease is the first half of a server auto-repeat: the next
// event is a KeyPress of the same key at the same time. Why: without
// detectable auto-repeat (XkbSetDetectableAutoRepeat unsupported) X sends a
// release before every repeated press, which Win32 never does.
bool isAutoRepeatRelease(Display* display, const XKeyEvent& release) {
    if (XEventsQueued(display, QueuedAfterReading) == 0) {
        return false;
    }
    XEvent next;
    XPeekEvent(display, &next);
    return next.type == KeyPress && next.xkey.window == release.window && next.xkey.keycode == release.keycode &&
           next.xkey.time == release.time;
}

// Turns one key event into WM_KEYDOWN/WM_KEYUP in the input queue.
void translateKey(Display* display, XKeyEvent& key, HWND window) {
    unsigned keycode = key.keycode & 0xFFu;
    bool press = key.type == KeyPress;
    if (!press && isAutoRepeatRelease(display, key)) {
        return;  // the press that follows is delivered as a repeat
    }
    bool wasDown = messageState.keyDown[keycode];
    messageState.keyDown[keycode] = press;

    if (press) {
        char text[8] = {};
        KeySym ignored = NoSymbol;
        int length = XLookupString(&key, text, sizeof text, &ignored, nullptr);
        messageState.keyChar[keycode] = length == 1 ? text[0] : 0;
    }
    WPARAM virtualKey = virtualKeyForKeysym(XLookupKeysym(&key, 0));
    if (virtualKey == 0) {
        return;
    }
    // The event's state holds the modifiers before it, so a modifier's own
    // press is added; on its release the state already holds it.
    bool altDown = (key.state & Mod1Mask) != 0 || virtualKey == VK_MENU;
    bool ctrlDown = (key.state & ControlMask) != 0 || virtualKey == VK_CONTROL;
    bool systemKey = (altDown || virtualKey == VK_F10) && !ctrlDown;
    UINT message = systemKey ? (press ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (press ? WM_KEYDOWN : WM_KEYUP);
    MSG msg = makeMessage(window, message, virtualKey, keyLParam(keycode, systemKey && altDown, wasDown, !press));
    msg.time = static_cast<DWORD>(key.time);
    msg.pt.x = key.x_root;
    msg.pt.y = key.y_root;
    pushMessage(messageState.input, msg);
}

// Moves every pending X event into the input queue as window messages.
void pumpXEvents() {
    Display* display = x11Display();
    if (!display) {
        return;
    }
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    while (XPending(display) > 0 && messageState.input.count < queueCapacity) {
        XEvent event;
        XNextEvent(display, &event);
        if (x11NoteMonitorEvent(&event)) {
            continue;
        }
        if (event.type == ConfigureNotify || event.type == PropertyNotify || event.type == ReparentNotify) {
            x11FollowWindowManager(event);
            continue;
        }
        WindowRecord* record = x11WindowRecordForX(event.xany.window);
        if (!record) {
            continue;  // a window we destroyed or never made
        }
        HWND window = reinterpret_cast<HWND>(record);
        switch (event.type) {
            case KeyPress:
            case KeyRelease:
                translateKey(display, event.xkey, window);
                break;
            case ClientMessage:
                if (event.xclient.message_type == protocols && event.xclient.format == 32 &&
                    static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
                    pushMessage(messageState.input, makeMessage(window, WM_CLOSE, 0, 0));
                }
                break;
            case FocusIn:
                pushMessage(messageState.input, makeMessage(window, WM_SETFOCUS, 0, 0));
                break;
            case FocusOut:
                pushMessage(messageState.input, makeMessage(window, WM_KILLFOCUS, 0, 0));
                break;

            default:
                break;
        }
    }
}

// A character for a key-down whose press was not seen through X (a message
// that someone built by hand): the unshifted ASCII of the few keys that have one.
char characterForVirtualKey(WPARAM virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        return static_cast<char>(virtualKey - 'A' + 'a');
    }
    if ((virtualKey >= '0' && virtualKey <= '9') || virtualKey == VK_SPACE || virtualKey == VK_RETURN ||
        virtualKey == VK_ESCAPE || virtualKey == VK_BACK || virtualKey == VK_TAB) {
        return static_cast<char>(virtualKey);
    }
    return 0;
}

}  // namespace

// Takes one message without waiting: posted ones first, then (after the
// layer's upkeep, x11_layer_poll.h) X input.
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) {
        return FALSE;
    }
    bool remove = (removeFlags & PM_REMOVE) != 0;
    if (takeMessage(messageState.posted, msg, window, filterMin, filterMax, remove)) {
        return TRUE;
    }
    if (HWND closeTarget = x11PollLayer()) {
        PostMessageA(closeTarget, WM_CLOSE, 0, 0);
    }
    if (takeMessage(messageState.posted, msg, window, filterMin, filterMax, remove)) {
        return TRUE;
    }
    pumpXEvents();
    return takeMessage(messageState.input, msg, window, filterMin, filterMax, remove) ? TRUE : FALSE;
}

// Posts WM_CHAR after a key-down, WM_SYSCHAR after a system key-down, that
// produces a character; TRUE when it did.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) {
        return FALSE;
    }
    unsigned keycode = ((static_cast<uint32_t>(msg->lParam) >> 16) & 0xFFu) + 8;
    char character = keycode < 256 ? messageState.keyChar[keycode] : 0;
    if (character == 0) {
        character = characterForVirtualKey(msg->wParam);
    }
    if (character == 0) {
        return FALSE;
    }
    MSG charMessage = *msg;
    charMessage.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    charMessage.wParam = static_cast<unsigned char>(character);
    return pushMessage(messageState.posted, charMessage) ? TRUE : FALSE;
}

// Queues a message for PeekMessageA; FALSE when the queue is full. A null
// window is allowed (a thread message), as on Windows.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return pushMessage(messageState.posted, makeMessage(window, message, wParam, lParam)) ? TRUE : FALSE;
}

// Queues WM_QUIT with the exit code in wParam.
void PostQuitMessage(int exitCode) {
    pushMessage(messageState.posted, makeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0));
}
