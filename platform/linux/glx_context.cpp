// OpenGL rendering contexts over GLX and the buffer swap.
// Implements: wglCreateContext, wglMakeCurrent, wglDeleteContext, SwapBuffers.
// Leaves out: shared display lists between contexts (wglShareLists), layer
//   planes, core-profile attributes, and indirect rendering preferences.
//
// A context that cannot be made gets its one line (x11RefuseOpenGl): a limit
// of the process, or indirect rendering asked for with LIBGL_ALWAYS_INDIRECT
// on a server that refuses it (Xorg and Xvfb do unless started with +iglx),
// or the plain refusal.

#include <cstdlib>
#include <cstring>

#include "platform/linux/x11_internal.h"
#include "platform/linux/x11_window_records.h"

namespace {

constexpr int maxContexts = 8;

// One rendering context and the config it was made for.
struct ContextRecord {
    bool inUse;
    GLXContext context;
    GLXFBConfig fbConfig;
};

struct ContextState {
    ContextRecord contexts[maxContexts];
};

ContextState contextState = {};

// Record of a context handle, or null when it is not a live one of ours.
ContextRecord* contextRecord(HGLRC handle) {
    for (ContextRecord& record : contextState.contexts) {
        if (record.inUse && reinterpret_cast<ContextRecord*>(handle) == &record) {
            return &record;
        }
    }
    return nullptr;
}

// True when Mesa is asked for indirect rendering (any value but empty, 0,
// false, n or no, as Mesa reads its switches).
bool indirectAsked() {
    const char* value = std::getenv("LIBGL_ALWAYS_INDIRECT");
    if (!value || !value[0]) {
        return false;
    }
    static const char* const off[] = {"0", "false", "n", "no", "FALSE", "N", "NO"};
    for (const char* word : off) {
        if (std::strcmp(value, word) == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

// A new direct-rendering context for the DC's pixel format; null when the DC
// has no format, the table is full or GLX refuses.
HGLRC wglCreateContext(HDC dc) {
    Display* display = x11Display();
    DeviceContextRecord* dcRecord = x11DeviceContextRecord(dc);
    if (!display || !dcRecord || dcRecord->pixelFormat == 0) {
        return nullptr;
    }
    ContextRecord* record = nullptr;
    for (ContextRecord& candidate : contextState.contexts) {
        if (!candidate.inUse) {
            record = &candidate;
            break;
        }
    }
    if (!record) {
        return nullptr;
    }
    x11BeginErrorTrap(display);
    GLXContext context = glXCreateNewContext(display, dcRecord->fbConfig, GLX_RGBA_TYPE, nullptr, True);
    if (x11EndErrorTrap(display) != Success || !context) {
        if (context) {
            glXDestroyContext(display, context);
        }
        x11RefuseOpenGl(display, indirectAsked()
                                     ? "the X server \"%s\" refuses indirect OpenGL contexts, which "
                                       "LIBGL_ALWAYS_INDIRECT asks for: unset LIBGL_ALWAYS_INDIRECT"
                                     : "the X server \"%s\" refuses an OpenGL context for the window");
        return nullptr;
    }
    record->inUse = true;
    record->context = context;
    record->fbConfig = dcRecord->fbConfig;
    return reinterpret_cast<HGLRC>(record);
}

// Binds a context to the DC's window, or with a null context releases the
// current one. FALSE for unknown handles, a DC without format or an X error.
BOOL wglMakeCurrent(HDC dc, HGLRC context) {
    Display* display = x11Display();
    if (!display) {
        return FALSE;
    }
    if (!context) {
        x11BeginErrorTrap(display);
        Bool released = glXMakeContextCurrent(display, None, None, nullptr);
        return x11EndErrorTrap(display) == Success && released ? TRUE : FALSE;
    }
    ContextRecord* record = contextRecord(context);
    DeviceContextRecord* dcRecord = x11DeviceContextRecord(dc);
    if (!record || !dcRecord || dcRecord->glxWindow == None) {
        return FALSE;
    }
    x11BeginErrorTrap(display);
    Bool made = glXMakeContextCurrent(display, dcRecord->glxWindow, dcRecord->glxWindow, record->context);
    return x11EndErrorTrap(display) == Success && made ? TRUE : FALSE;
}

// Destroys a context, releasing it first when it is current.
BOOL wglDeleteContext(HGLRC context) {
    Display* display = x11Display();
    ContextRecord* record = contextRecord(context);
    if (!display || !record) {
        return FALSE;
    }
    x11BeginErrorTrap(display);
    if (glXGetCurrentContext() == record->context) {
        glXMakeContextCurrent(display, None, None, nullptr);
    }
    glXDestroyContext(display, record->context);
    int error = x11EndErrorTrap(display);
    *record = ContextRecord{};
    return error == Success ? TRUE : FALSE;
}

// Presents the back buffer of the DC's window; FALSE without a pixel format.
BOOL SwapBuffers(HDC dc) {
    Display* display = x11Display();
    DeviceContextRecord* dcRecord = x11DeviceContextRecord(dc);
    if (!display || !dcRecord || dcRecord->glxWindow == None) {
        return FALSE;
    }
    x11BeginErrorTrap(display);
    glXSwapBuffers(display, dcRecord->glxWindow);
    return x11EndErrorTrap(display) == Success ? TRUE : FALSE;
}

