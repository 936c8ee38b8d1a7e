// The double's rendering contexts, font lists and swap control.

#include "tests/support/double_internal.h"
#include "tests/support/platform_double.h"

namespace {

// Whether a handle is a context created and not yet deleted.
bool isLiveContext(HGLRC context) {
    for (HGLRC live : platformDouble.liveContexts) {
        if (live == context) {
            return true;
        }
    }
    return false;
}

}  // namespace

// A new context; null when switched to fail or the DC has no pixel format.
HGLRC wglCreateContext(HDC dc) {
    logCall("wglCreateContext");
    if (platformDouble.failCreateContext || !doubleDeviceContextHasFormat(dc)) {
        return nullptr;
    }
    ++platformDouble.createdContexts;
    HGLRC context = reinterpret_cast<HGLRC>(static_cast<uintptr_t>(0x3000 + platformDouble.createdContexts));
    platformDouble.liveContexts.push_back(context);
    return context;
}

// Makes a live context current, or none for a null context.
BOOL wglMakeCurrent(HDC dc, HGLRC context) {
    logCall(context == nullptr ? "wglMakeCurrent(null)" : "wglMakeCurrent(context)");
    if (platformDouble.failMakeCurrent || (context == nullptr && platformDouble.failMakeCurrentNone)) {
        return FALSE;
    }
    if (context != nullptr && (!isLiveContext(context) || !doubleDeviceContextHasFormat(dc))) {
        return FALSE;
    }
    platformDouble.currentContext = context;
    platformDouble.currentDeviceContext = context != nullptr ? dc : nullptr;
    return TRUE;
}

// Deletes a live context; FALSE for null, unknown or when switched to fail.
BOOL wglDeleteContext(HGLRC context) {
    logCall(context == nullptr ? "wglDeleteContext(null)" : "wglDeleteContext(context)");
    if (platformDouble.failDeleteContext || !isLiveContext(context)) {
        return FALSE;
    }
    for (size_t i = 0; i < platformDouble.liveContexts.size(); ++i) {
        if (platformDouble.liveContexts[i] == context) {
            platformDouble.liveContexts.erase(platformDouble.liveContexts.begin() + static_cast<long>(i));
            break;
        }
    }
    if (platformDouble.currentContext == context) {
        platformDouble.currentContext = nullptr;
        platformDouble.currentDeviceContext = nullptr;
    }
    return TRUE;
}

// Logged; makes no lists.
BOOL wglUseFontBitmapsA(HDC, DWORD first, DWORD count, DWORD listBase) {
    logCall("wglUseFontBitmapsA(" + std::to_string(first) + ", " + std::to_string(count) + ", " +
            std::to_string(listBase) + ")");
    return TRUE;
}

// Present only when scripted so and loaded by a successful glewInit.
bool platformHasSwapControl() {
    return platformDouble.swapControlPresent && platformDouble.glewInitialised;
}

// Sets the scripted interval.
BOOL wglSwapIntervalEXT(int interval) {
    logCall("wglSwapIntervalEXT(" + std::to_string(interval) + ")");
    platformDouble.swapInterval = interval;
    return TRUE;
}

// The scripted interval.
int wglGetSwapIntervalEXT() {
    logCall("wglGetSwapIntervalEXT");
    return platformDouble.swapInterval;
}
