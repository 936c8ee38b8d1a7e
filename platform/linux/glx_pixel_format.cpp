// Pixel formats over GLX framebuffer configurations.
// Implements: ChoosePixelFormat, DescribePixelFormat, SetPixelFormat.
// Leaves out: colour-index formats, layer planes, GDI and bitmap drawing flags,
//   pbuffer- and pixmap-only configs, and multisample requests (there is no
//   PIXELFORMATDESCRIPTOR field for them; multisampled configs are avoided).
//
// Index i (1-based) names the i-th config of one stable list: the screen's
// window-capable, X-renderable RGBA configs in the order glXChooseFBConfig
// returns them. The list is built once per X connection.

#include <cstdio>

#include <X11/Xutil.h>

#include "platform/linux/x11_internal.h"
#include "platform/linux/x11_window_records.h"

namespace {

// Flags of the request that relax the double-buffer and stereo matches.
constexpr DWORD doubleBufferDontCare = 0x40000000u;
constexpr DWORD stereoDontCare = 0x80000000u;

struct PixelFormatState {
    Display* display;          // the connection the list belongs to
    GLXFBConfig* configs;
    int count;
};

PixelFormatState pixelFormatState = {};

// The stable config list of the current connection; count 0 when GLX is
// missing or offers no window config, which one line on standard error says.
const PixelFormatState& configList() {
    Display* display = x11Display();
    if (pixelFormatState.display == display) {
        return pixelFormatState;
    }
    if (pixelFormatState.configs) {
        XFree(pixelFormatState.configs);  // plain client memory, safe after a close
    }
    pixelFormatState = PixelFormatState{};
    pixelFormatState.display = display;
    int errorBase = 0, eventBase = 0;
    if (!display) {
        return pixelFormatState;
    }
    if (!glXQueryExtension(display, &errorBase, &eventBase)) {
        std::fprintf(stderr, "Error: the X server \"%s\" has no GLX extension, which OpenGL needs\n",
                     DisplayString(display));
        return pixelFormatState;
    }
    static const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                                     GLX_X_RENDERABLE,  True,           None};
    int count = 0;
    x11BeginErrorTrap(display);
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (x11EndErrorTrap(display) != Success || !configs || count <= 0) {
        if (configs) {
            XFree(configs);
        }
        std::fprintf(stderr, "Error: the X server \"%s\" offers no visual for OpenGL windows "
                             "(no RGBA GLX configuration that can draw to a window)\n", DisplayString(display));
        return pixelFormatState;
    }
    pixelFormatState.configs = configs;
    pixelFormatState.count = count;
    return pixelFormatState;
}

// One attribute of a config; 0 when the query fails.
int configAttribute(Display* display, GLXFBConfig config, int attribute) {
    int value = 0;
    if (glXGetFBConfigAttrib(display, config, attribute, &value) != Success) {
        return 0;
    }
    return value;
}

// Penalty of a component size against a request: a missing bit costs more
// than a slow config (Mesa marks its accumulation configs slow, and a request
// for accumulation must still get one), a surplus nobody asked for a little.
long componentPenalty(int have, int want) {
    if (have < want) {
        return 1000000L * (want - have);
    }
    return have - want;
}

// Lower is better: how far a config is from the request. Every term is
// non-negative, so counting stops once the sum reaches bound (a config that
// cannot beat the best so far); bound < 0 counts everything. The decisive
// terms come first: an attribute query costs about two microseconds on Mesa,
// and a screen has hundreds of configs.
long configPenalty(Display* display, GLXFBConfig config, const PIXELFORMATDESCRIPTOR& request,
                   VisualID windowVisual, long bound) {
    long penalty = 0;
    auto beaten = [&penalty, bound]() { return bound >= 0 && penalty >= bound; };
    bool doubleBuffered = configAttribute(display, config, GLX_DOUBLEBUFFER) != 0;
    if (!(request.dwFlags & doubleBufferDontCare) && doubleBuffered != ((request.dwFlags & PFD_DOUBLEBUFFER) != 0)) {
        penalty += 1000000000L;
    }
    if (beaten()) return penalty;
    bool stereo = configAttribute(display, config, GLX_STEREO) != 0;
    if (!(request.dwFlags & stereoDontCare) && stereo != ((request.dwFlags & PFD_STEREO) != 0)) {
        penalty += 1000000000L;
    }
    if (beaten()) return penalty;
    int caveat = configAttribute(display, config, GLX_CONFIG_CAVEAT);
    if (caveat == GLX_SLOW_CONFIG || caveat == GLX_NON_CONFORMANT_CONFIG) {
        penalty += 100000;
    }
    if (beaten()) return penalty;
    penalty += 10000L * configAttribute(display, config, GLX_SAMPLES);
    if (beaten()) return penalty;

    int red = configAttribute(display, config, GLX_RED_SIZE);
    int green = configAttribute(display, config, GLX_GREEN_SIZE);
    int blue = configAttribute(display, config, GLX_BLUE_SIZE);
    int alpha = configAttribute(display, config, GLX_ALPHA_SIZE);
    if (request.cColorBits > 0) {
        // Win32 requests say 24 or 32 for the same 8-bit channels; accept either
        // the colour bits alone or with alpha.
        int rgb = red + green + blue;
        long withoutAlpha = componentPenalty(rgb, request.cColorBits);
        long withAlpha = componentPenalty(rgb + alpha, request.cColorBits);
        penalty += 10 * (withoutAlpha < withAlpha ? withoutAlpha : withAlpha);
    }
    penalty += componentPenalty(alpha, request.cAlphaBits);
    if (beaten()) return penalty;
    penalty += componentPenalty(configAttribute(display, config, GLX_DEPTH_SIZE), request.cDepthBits);
    if (beaten()) return penalty;
    penalty += componentPenalty(configAttribute(display, config, GLX_STENCIL_SIZE), request.cStencilBits);
    if (beaten()) return penalty;
    int accum = configAttribute(display, config, GLX_ACCUM_RED_SIZE) +
                configAttribute(display, config, GLX_ACCUM_GREEN_SIZE) +
                configAttribute(display, config, GLX_ACCUM_BLUE_SIZE) +
                configAttribute(display, config, GLX_ACCUM_ALPHA_SIZE);
    penalty += componentPenalty(accum, request.cAccumBits);
    if (beaten()) return penalty;
    penalty += componentPenalty(configAttribute(display, config, GLX_AUX_BUFFERS), request.cAuxBuffers);
    if (beaten()) return penalty;
    // A config on the window's own visual (for a window still waiting for its
    // format, the default one) avoids remaking an existing X window.
    if (static_cast<VisualID>(configAttribute(display, config, GLX_VISUAL_ID)) != windowVisual) {
        penalty += 5;
    }
    return penalty;
}

// Number of the lowest set bit of a mask (its shift), 0 for an empty mask.
BYTE maskShift(unsigned long mask) {
    BYTE shift = 0;
    while (mask && !(mask & 1ul)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

// The 1-based index of the config closest to the request; 0 when there is
// none, the DC is not ours or the request is not RGBA.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) {
    DeviceContextRecord* record = x11DeviceContextRecord(dc);
    if (!record || !pfd || pfd->iPixelType != PFD_TYPE_RGBA) {
        return 0;
    }
    const PixelFormatState& list = configList();
    if (list.count == 0) {
        return 0;
    }
    VisualID windowVisual = record->window->visual ? XVisualIDFromVisual(record->window->visual) : 0;
    int best = 0;
    long bestPenalty = 0;
    for (int i = 0; i < list.count; ++i) {
        long penalty = configPenalty(list.display, list.configs[i], *pfd, windowVisual, best == 0 ? -1 : bestPenalty);
        if (best == 0 || penalty < bestPenalty) {
            best = i + 1;
            bestPenalty = penalty;
        }
    }
    return best;
}

// Fills the record with what config pixelFormat really has; returns the
// highest index, or 0 for a bad DC or index (a null record only counts).
int DescribePixelFormat(HDC dc, int pixelFormat, UINT bytes, PIXELFORMATDESCRIPTOR* pfd) {
    if (!x11DeviceContextRecord(dc)) {
        return 0;
    }
    const PixelFormatState& list = configList();
    if (!pfd) {
        return list.count;
    }
    if (pixelFormat < 1 || pixelFormat > list.count || bytes < sizeof(PIXELFORMATDESCRIPTOR)) {
        return 0;
    }
    Display* display = list.display;
    GLXFBConfig config = list.configs[pixelFormat - 1];
    PIXELFORMATDESCRIPTOR described = {};
    described.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    described.nVersion = 1;
    described.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    if (configAttribute(display, config, GLX_DOUBLEBUFFER)) {
        described.dwFlags |= PFD_DOUBLEBUFFER;
    }
    if (configAttribute(display, config, GLX_STEREO)) {
        described.dwFlags |= PFD_STEREO;
    }
    described.iPixelType = PFD_TYPE_RGBA;
    described.cRedBits = static_cast<BYTE>(configAttribute(display, config, GLX_RED_SIZE));
    described.cGreenBits = static_cast<BYTE>(configAttribute(display, config, GLX_GREEN_SIZE));
    described.cBlueBits = static_cast<BYTE>(configAttribute(display, config, GLX_BLUE_SIZE));
    described.cAlphaBits = static_cast<BYTE>(configAttribute(display, config, GLX_ALPHA_SIZE));
    described.cColorBits = static_cast<BYTE>(described.cRedBits + described.cGreenBits + described.cBlueBits);
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
    if (visual) {
        described.cRedShift = maskShift(visual->red_mask);
        described.cGreenShift = maskShift(visual->green_mask);
        described.cBlueShift = maskShift(visual->blue_mask);
        XFree(visual);
    }
    if (described.cAlphaBits) {
        // Alpha sits above the colour channels in every packed RGBA visual.
        int top = described.cRedShift + described.cRedBits;
        if (described.cGreenShift + described.cGreenBits > top) top = described.cGreenShift + described.cGreenBits;
        if (described.cBlueShift + described.cBlueBits > top) top = described.cBlueShift + described.cBlueBits;
        described.cAlphaShift = static_cast<BYTE>(top);
    }
    described.cAccumRedBits = static_cast<BYTE>(configAttribute(display, config, GLX_ACCUM_RED_SIZE));
    described.cAccumGreenBits = static_cast<BYTE>(configAttribute(display, config, GLX_ACCUM_GREEN_SIZE));
    described.cAccumBlueBits = static_cast<BYTE>(configAttribute(display, config, GLX_ACCUM_BLUE_SIZE));
    described.cAccumAlphaBits = static_cast<BYTE>(configAttribute(display, config, GLX_ACCUM_ALPHA_SIZE));
    described.cAccumBits = static_cast<BYTE>(described.cAccumRedBits + described.cAccumGreenBits +
                                             described.cAccumBlueBits + described.cAccumAlphaBits);
    described.cDepthBits = static_cast<BYTE>(configAttribute(display, config, GLX_DEPTH_SIZE));
    described.cStencilBits = static_cast<BYTE>(configAttribute(display, config, GLX_STENCIL_SIZE));
    described.cAuxBuffers = static_cast<BYTE>(configAttribute(display, config, GLX_AUX_BUFFERS));
    described.iLayerType = PFD_MAIN_PLANE;
    *pfd = described;
    return list.count;
}

// Sets a window DC's format once: makes a waiting X window on the config's
// visual (or remakes an existing one whose visual differs), then the GLX drawable. FALSE on a second call, a bad
// index, the desktop DC or an X error.
BOOL SetPixelFormat(HDC dc, int pixelFormat, const PIXELFORMATDESCRIPTOR*) {
    DeviceContextRecord* record = x11DeviceContextRecord(dc);
    if (!record || record->window->isDesktop || record->pixelFormat != 0) {
        return FALSE;
    }
    const PixelFormatState& list = configList();
    if (pixelFormat < 1 || pixelFormat > list.count) {
        return FALSE;
    }
    Display* display = list.display;
    GLXFBConfig config = list.configs[pixelFormat - 1];
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
    if (!visual) {
        return FALSE;
    }
    WindowRecord* window = record->window;
    // Why: an X window's visual is fixed when it is made, while Win32 sets the
    // format afterwards; GLX refuses a drawable whose visual differs. A window
    // still waiting for its format is made now, once, on this visual; one that
    // already exists is remade only when its visual differs.
    bool ready = window->pending ? x11RealizeWindow(window, visual)
                                 : visual->visualid == XVisualIDFromVisual(window->visual) ||
                                       x11RecreateWindowWithVisual(window, visual);
    XFree(visual);
    if (!ready) {
        return FALSE;
    }
    x11BeginErrorTrap(display);
    GLXWindow glxWindow = glXCreateWindow(display, config, window->xWindow, nullptr);
    if (x11EndErrorTrap(display) != Success || glxWindow == None) {
        return FALSE;
    }
    record->pixelFormat = pixelFormat;
    record->fbConfig = config;
    record->glxWindow = glxWindow;
    return TRUE;
}
