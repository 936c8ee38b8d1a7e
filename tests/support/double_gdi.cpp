// The double's device contexts, stock objects, pixel formats and buffer swap.

#include <cstdio>

#include "tests/support/double_internal.h"
#include "tests/support/platform_double.h"

namespace {

// Window i's own device context, and the desktop's.
HDC windowDeviceContext(int index) {
    return reinterpret_cast<HDC>(static_cast<uintptr_t>(0x2000 + 0x10 * index));
}

HDC desktopDeviceContext() {
    return reinterpret_cast<HDC>(static_cast<uintptr_t>(0x2900));
}

// The window index behind a device context, or -1 (the desktop's included).
int deviceContextIndex(HDC dc) {
    for (size_t i = 0; i < platformDouble.windows.size(); ++i) {
        if (windowDeviceContext(static_cast<int>(i)) == dc) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// "window N", "desktop" or "null" for the log.
std::string describeTarget(HWND window) {
    if (window == nullptr) {
        return "null";
    }
    int index = doubleWindowIndex(window);
    return index >= 0 ? "window " + std::to_string(index) : "desktop";
}

}  // namespace

// A window's own device context; the desktop's for any other handle.
HDC GetDC(HWND window) {
    logCall("GetDC(" + describeTarget(window) + ")");
    ++platformDouble.heldDeviceContexts;
    int index = doubleWindowIndex(window);
    return index >= 0 ? windowDeviceContext(index) : desktopDeviceContext();
}

// Gives a device context back; 0 for a null one.
int ReleaseDC(HWND window, HDC dc) {
    logCall("ReleaseDC(" + describeTarget(window) + ")");
    if (dc == nullptr) {
        return 0;
    }
    --platformDouble.heldDeviceContexts;
    return 1;
}

// BITSPIXEL is the current mode's depth; 0 for anything else.
int GetDeviceCaps(HDC, int index) {
    logCall("GetDeviceCaps(" + std::string(index == BITSPIXEL ? "BITSPIXEL" : std::to_string(index)) + ")");
    return index == BITSPIXEL ? static_cast<int>(platformDouble.currentMode.dmBitsPerPel) : 0;
}

// A distinct handle per stock object.
HGDIOBJ GetStockObject(int object) {
    logCall("GetStockObject(" + std::string(object == BLACK_BRUSH   ? "BLACK_BRUSH"
                                            : object == SYSTEM_FONT ? "SYSTEM_FONT"
                                                                    : std::to_string(object)) +
            ")");
    return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(0x5000 + object));
}

// Logged; returns the object as the previous selection.
HGDIOBJ SelectObject(HDC, HGDIOBJ object) {
    logCall("SelectObject");
    return object;
}

// Records the request and returns the scripted index (0 when switched to fail).
int ChoosePixelFormat(HDC, const PIXELFORMATDESCRIPTOR* pfd) {
    char text[160];
    std::snprintf(text, sizeof(text), "ChoosePixelFormat(flags 0x%X, color %u, alpha %u, depth %u, stencil %u, accum %u)",
                  pfd->dwFlags, pfd->cColorBits, pfd->cAlphaBits, pfd->cDepthBits, pfd->cStencilBits,
                  pfd->cAccumBits);
    logCall(text);
    platformDouble.requestedFormat = *pfd;
    if (platformDouble.failChoosePixelFormat) {
        return 0;
    }
    if (platformDouble.offeredFormats.empty()) {
        return platformDouble.pixelFormatIndex;
    }
    // As the driver does, a request of the wrong size or version matches nothing.
    if (pfd->nSize != sizeof(PIXELFORMATDESCRIPTOR) || pfd->nVersion != 1) {
        return 0;
    }
    for (size_t i = 0; i < platformDouble.offeredFormats.size(); ++i) {
        const PIXELFORMATDESCRIPTOR& offered = platformDouble.offeredFormats[i];
        if ((offered.dwFlags & pfd->dwFlags) == pfd->dwFlags && offered.iPixelType == pfd->iPixelType &&
            offered.cColorBits >= pfd->cColorBits && offered.cAlphaBits >= pfd->cAlphaBits &&
            offered.cDepthBits >= pfd->cDepthBits && offered.cStencilBits >= pfd->cStencilBits &&
            offered.cAccumBits >= pfd->cAccumBits) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

// Describes the offered format of that number, else writes the scripted description or echoes
// the last request; returns the number of formats.
int DescribePixelFormat(HDC, int pixelFormat, UINT bytes, PIXELFORMATDESCRIPTOR* pfd) {
    logCall("DescribePixelFormat(" + std::to_string(pixelFormat) + ", " + std::to_string(bytes) + ")");
    if (pfd != nullptr && bytes >= sizeof(PIXELFORMATDESCRIPTOR)) {
        const std::vector<PIXELFORMATDESCRIPTOR>& offered = platformDouble.offeredFormats;
        if (!offered.empty() && pixelFormat >= 1 && static_cast<size_t>(pixelFormat) <= offered.size()) {
            *pfd = offered[static_cast<size_t>(pixelFormat) - 1];
        } else {
            *pfd = platformDouble.describedFormatSet ? platformDouble.describedFormat
                                                     : platformDouble.requestedFormat;
        }
    }
    return platformDouble.offeredFormats.empty() ? 1 : static_cast<int>(platformDouble.offeredFormats.size());
}

// Sets a window DC's format once; fails when switched to, or on a second set.
BOOL SetPixelFormat(HDC dc, int pixelFormat, const PIXELFORMATDESCRIPTOR*) {
    logCall("SetPixelFormat(" + std::to_string(pixelFormat) + ")");
    int index = deviceContextIndex(dc);
    if (platformDouble.failSetPixelFormat || index < 0 || pixelFormat <= 0 ||
        platformDouble.windows[index].pixelFormat != 0) {
        return FALSE;
    }
    platformDouble.windows[index].pixelFormat = pixelFormat;
    return TRUE;
}

// Counts the swap.
BOOL SwapBuffers(HDC) {
    logCall("SwapBuffers");
    ++platformDouble.swapBuffersCalls;
    return TRUE;
}

// Whether a device context has a pixel format (for context creation).
bool doubleDeviceContextHasFormat(HDC dc) {
    int index = deviceContextIndex(dc);
    return index >= 0 && platformDouble.windows[index].pixelFormat != 0;
}
