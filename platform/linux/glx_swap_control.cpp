// Swap interval through GLX_EXT_swap_control or GLX_MESA_swap_control.
// Implements: platformHasSwapControl, platformGlewInit, wglSwapIntervalEXT,
//   wglGetSwapIntervalEXT.
// Leaves out: GLX_SGI_swap_control (it cannot read the interval back, so the
//   shell could not restore it) and adaptive (negative) intervals.
//
// Why not GLEW's flags: on Xvfb GLEW reports GLX_EXT_swap_control from the
// client library although the server lacks it, and glXQueryDrawable with
// GLX_SWAP_INTERVAL_EXT then crashes. Only the display's own extension string
// (glXQueryExtensionsString for the screen) counts here, and only while the
// last glewInit has not failed: on Windows a failed glewInit leaves GLEW's
// flags false.

#include <cstring>


#include "platform/linux/x11_internal.h"
#include "platform/linux/x11_window_records.h"

#ifndef GLX_SWAP_INTERVAL_EXT
#define GLX_SWAP_INTERVAL_EXT 0x20F1
#endif

namespace {

typedef void (*SwapIntervalExtFunction)(Display*, GLXDrawable, int);
typedef int (*SwapIntervalMesaFunction)(unsigned);
typedef int (*GetSwapIntervalMesaFunction)();

struct SwapControlState {
    Display* display;          // the connection the flags below were read from
    bool hasExt;
    bool hasMesa;
    SwapIntervalExtFunction swapIntervalExt;
    SwapIntervalMesaFunction swapIntervalMesa;
    GetSwapIntervalMesaFunction getSwapIntervalMesa;
};

SwapControlState swapControlState = {};

// Whether the last glewInit failed; process-wide, like GLEW's own flags.
bool glewFailed = false;

// True when a space-separated extension list holds exactly that name.
bool listsExtension(const char* list, const char* name) {
    size_t length = std::strlen(name);
    for (const char* at = list; (at = std::strstr(at, name)) != nullptr; at += length) {
        bool startsWord = at == list || at[-1] == ' ';
        bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

// Reads the screen's extension string once per connection and looks up the
// entry points of the extensions it lists.
const SwapControlState& swapControl() {
    Display* display = x11Display();
    if (swapControlState.display == display) {
        return swapControlState;
    }
    swapControlState = SwapControlState{};
    swapControlState.display = display;
    int errorBase = 0, eventBase = 0;
    if (!display || !glXQueryExtension(display, &errorBase, &eventBase)) {
        return swapControlState;
    }
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (!extensions) {
        return swapControlState;
    }
    if (listsExtension(extensions, "GLX_EXT_swap_control")) {
        swapControlState.swapIntervalExt = reinterpret_cast<SwapIntervalExtFunction>(
            glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
        swapControlState.hasExt = swapControlState.swapIntervalExt != nullptr;
    }
    if (listsExtension(extensions, "GLX_MESA_swap_control")) {
        swapControlState.swapIntervalMesa = reinterpret_cast<SwapIntervalMesaFunction>(
            glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
        swapControlState.getSwapIntervalMesa = reinterpret_cast<GetSwapIntervalMesaFunction>(
            glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXGetSwapIntervalMESA")));
        swapControlState.hasMesa = swapControlState.swapIntervalMesa && swapControlState.getSwapIntervalMesa;
    }
    return swapControlState;
}

}  // namespace

// True only when the display itself lists a swap-control extension we use and
// glewInit has not failed.
bool platformHasSwapControl() {
    if (glewFailed) {
        return false;
    }
    const SwapControlState& state = swapControl();
    return state.hasExt || state.hasMesa;
}

// Calls GLEW's own glewInit (the parentheses keep the macro of the same name
// out) and remembers whether it failed.
GLenum platformGlewInit() {
    GLenum result = (glewInit)();
    glewFailed = result != GLEW_OK;
    return result;
}

// Sets the interval of the current drawable; FALSE without the extension,
// without a current drawable, or for a negative interval.
BOOL wglSwapIntervalEXT(int interval) {
    const SwapControlState& state = swapControl();
    GLXDrawable drawable = glXGetCurrentDrawable();
    if (interval < 0 || drawable == None) {
        return FALSE;
    }
    if (state.hasExt) {
        x11BeginErrorTrap(state.display);
        state.swapIntervalExt(state.display, drawable, interval);
        return x11EndErrorTrap(state.display) == Success ? TRUE : FALSE;
    }
    if (state.hasMesa) {
        return state.swapIntervalMesa(static_cast<unsigned>(interval)) == 0 ? TRUE : FALSE;
    }
    return FALSE;
}

// The interval of the current drawable; 1 (the usual default, tied to the
// retrace) when it cannot be read.
int wglGetSwapIntervalEXT() {
    const SwapControlState& state = swapControl();
    GLXDrawable drawable = glXGetCurrentDrawable();
    if (drawable == None) {
        return 1;
    }
    if (state.hasExt) {
        unsigned value = 1;
        x11BeginErrorTrap(state.display);
        glXQueryDrawable(state.display, drawable, GLX_SWAP_INTERVAL_EXT, &value);
        x11EndErrorTrap(state.display);
        return static_cast<int>(value);
    }
    if (state.hasMesa) {
        return state.getSwapIntervalMesa();
    }
    return 1;
}
