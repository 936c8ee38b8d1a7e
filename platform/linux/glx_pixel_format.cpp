// Pixel formats over GLX framebuffer configurations.
// Implements: ChoosePixelFormat, DescribePixelFormat, SetPixelFormat,
//   x11RefuseOpenGl, x11OpenGlRefused.
// Leaves out: colour-index formats, layer planes, GDI and bitmap drawing flags,
//   pbuffer- and pixmap-only configs, and multisample requests (there is no
//   PIXELFORMATDESCRIPTOR field for them; multisampled configs are avoided).
//
// Index i (1-based) names the i-th config of one stable list: the screen's
// window-capable, X-renderable RGBA configs in the order glXChooseFBConfig
// returns them. The list is built once per X connection.
//
// Why attribute reads are counted: Mesa checks the config of every
// glXGetFBConfigAttrib call against its whole list (some 400 configs on
// llvmpipe, a few microseconds a call). Each attribute of a config is read at
// most once per connection and kept, and the search first asks GLX itself for
// the configs that meet the request's exact and minimum terms, reading
// attributes only of those.
//
// Where GLX cannot be used, the one line says why as far as the client can
// tell: the process's own limits (posix_limits.h), a connection that the
// server treats as untrusted (ssh -X: it hides GLX with every other
// extension), or a server without GLX or without a window configuration.
// Once that line is written the display mode is left alone
// (x11OpenGlRefused).

#include <cstdio>
#include <cstring>

#include <X11/Xutil.h>

#include <cstdlib>

#include "platform/linux/x11_internal.h"
#include "platform/linux/posix_limits.h"
#include "platform/linux/x11_window_records.h"

namespace {

// Flags of the request that relax the double-buffer and stereo matches.
constexpr DWORD doubleBufferDontCare = 0x40000000u;
constexpr DWORD stereoDontCare = 0x80000000u;

// The attributes a description or a search reads, in the order of the search's terms.
enum ConfigAttribute {
    doubleBufferAttribute,
    stereoAttribute,
    caveatAttribute,
    samplesAttribute,
    redAttribute,
    greenAttribute,
    blueAttribute,
    alphaAttribute,
    depthAttribute,
    stencilAttribute,
    accumRedAttribute,
    accumGreenAttribute,
    accumBlueAttribute,
    accumAlphaAttribute,
    auxBuffersAttribute,
    visualIdAttribute,
    attributeCount
};

// The GLX name of each attribute.
constexpr int glxAttributeNames[attributeCount] = {
    GLX_DOUBLEBUFFER,     GLX_STEREO,           GLX_CONFIG_CAVEAT,    GLX_SAMPLES,
    GLX_RED_SIZE,         GLX_GREEN_SIZE,       GLX_BLUE_SIZE,        GLX_ALPHA_SIZE,
    GLX_DEPTH_SIZE,       GLX_STENCIL_SIZE,     GLX_ACCUM_RED_SIZE,   GLX_ACCUM_GREEN_SIZE,
    GLX_ACCUM_BLUE_SIZE,  GLX_ACCUM_ALPHA_SIZE, GLX_AUX_BUFFERS,      GLX_VISUAL_ID,
};

// The attributes of one config read so far.
struct ConfigValues {
    unsigned read;  // bit a set: values[a] holds attribute a
    int values[attributeCount];
};

struct PixelFormatState {
    Display* display;          // the connection the list belongs to
    GLXFBConfig* configs;
    ConfigValues* values;      // one per config, filled as attributes are read
    int count;
    bool refused;              // the line saying why OpenGL cannot be used was written
};

PixelFormatState pixelFormatState = {};

// True when the server shows this client no extension beyond the two that the
// X SECURITY extension grants every untrusted client (ssh -X without trusted
// forwarding); a server that only lacks GLX still lists others (XKEYBOARD,
// RENDER, ...).
bool seesOnlyUntrustedExtensions(Display* display) {
    int count = 0;
    char** names = XListExtensions(display, &count);
    bool only = true;
    for (int i = 0; names && i < count; ++i) {
        only = only && (std::strcmp(names[i], "BIG-REQUESTS") == 0 || std::strcmp(names[i], "XC-MISC") == 0);
    }
    if (names) {
        XFreeExtensionList(names);
    }
    return only;
}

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
    std::free(pixelFormatState.values);
    pixelFormatState = PixelFormatState{};
    pixelFormatState.display = display;
    int errorBase = 0, eventBase = 0;
    if (!display) {
        return pixelFormatState;
    }
    if (!glXQueryExtension(display, &errorBase, &eventBase)) {
        x11RefuseOpenGl(display, seesOnlyUntrustedExtensions(display)
                                  ? "the X server \"%s\" hides GLX from this client, as it does for an "
                                    "untrusted connection (ssh -X): use trusted forwarding (ssh -Y, or "
                                    "ForwardX11Trusted yes)"
                                  : "the X server \"%s\" has no GLX extension, which OpenGL needs");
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
        x11RefuseOpenGl(display, "the X server \"%s\" offers no visual for OpenGL windows "
                              "(no RGBA GLX configuration that can draw to a window)");
        return pixelFormatState;
    }
    auto* values = static_cast<ConfigValues*>(std::calloc(static_cast<size_t>(count), sizeof(ConfigValues)));
    if (!values) {
        XFree(configs);
        return pixelFormatState;
    }
    pixelFormatState.configs = configs;
    pixelFormatState.values = values;
    pixelFormatState.count = count;
    return pixelFormatState;
}

// One attribute of the config at a 0-based list index, read from GLX once; 0 when the query fails.
int configAttribute(const PixelFormatState& list, int index, ConfigAttribute attribute) {
    ConfigValues& known = list.values[index];
    unsigned bit = 1u << attribute;
    if (!(known.read & bit)) {
        int value = 0;
        if (glXGetFBConfigAttrib(list.display, list.configs[index], glxAttributeNames[attribute], &value) != Success) {
            value = 0;
        }
        known.values[attribute] = value;
        known.read |= bit;
    }
    return known.values[attribute];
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
long configPenalty(const PixelFormatState& list, int index, const PIXELFORMATDESCRIPTOR& request,
                   VisualID windowVisual, long bound) {
    auto attribute = [&list, index](ConfigAttribute a) { return configAttribute(list, index, a); };
    long penalty = 0;
    auto beaten = [&penalty, bound]() { return bound >= 0 && penalty >= bound; };
    bool doubleBuffered = attribute(doubleBufferAttribute) != 0;
    if (!(request.dwFlags & doubleBufferDontCare) && doubleBuffered != ((request.dwFlags & PFD_DOUBLEBUFFER) != 0)) {
        penalty += 1000000000L;
    }
    if (beaten()) return penalty;
    bool stereo = attribute(stereoAttribute) != 0;
    if (!(request.dwFlags & stereoDontCare) && stereo != ((request.dwFlags & PFD_STEREO) != 0)) {
        penalty += 1000000000L;
    }
    if (beaten()) return penalty;
    int caveat = attribute(caveatAttribute);
    if (caveat == GLX_SLOW_CONFIG || caveat == GLX_NON_CONFORMANT_CONFIG) {
        penalty += 100000;
    }
    if (beaten()) return penalty;
    penalty += 10000L * attribute(samplesAttribute);
    if (beaten()) return penalty;
    // Depth and stencil before colour: one read each, and they set most
    // configs of a driver apart.
    penalty += componentPenalty(attribute(depthAttribute), request.cDepthBits);
    if (beaten()) return penalty;
    penalty += componentPenalty(attribute(stencilAttribute), request.cStencilBits);
    if (beaten()) return penalty;

    int red = attribute(redAttribute);
    int green = attribute(greenAttribute);
    int blue = attribute(blueAttribute);
    int alpha = attribute(alphaAttribute);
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
    int accum = attribute(accumRedAttribute) +
                attribute(accumGreenAttribute) +
                attribute(accumBlueAttribute) +
                attribute(accumAlphaAttribute);
    penalty += componentPenalty(accum, request.cAccumBits);
    if (beaten()) return penalty;
    penalty += componentPenalty(attribute(auxBuffersAttribute), request.cAuxBuffers);
    if (beaten()) return penalty;
    // A config on the window's own visual (for a window still waiting for its
    // format, the default one) avoids remaking an existing X window.
    if (static_cast<VisualID>(attribute(visualIdAttribute)) != windowVisual) {
        penalty += 5;
    }
    return penalty;
}

// The least penalty of a config that glXChooseFBConfig leaves out for matchingConfigs' terms:
// a slow config (the other terms cost far more).
constexpr long leftOutPenalty = 100000;

// Records a value GLX's own match established, so it is not read again.
void knowAttribute(const PixelFormatState& list, int index, ConfigAttribute attribute, int value) {
    list.values[index].values[attribute] = value;
    list.values[index].read |= 1u << attribute;
}

// Marks (1) the configs of the list that meet the request's exact terms (double
// buffering, stereo, no caveat) and its minimum sizes, as GLX itself finds them
// without an attribute call per config; null when there are none or no memory.
// The caller frees the marks.
unsigned char* matchingConfigs(const PixelFormatState& list, const PIXELFORMATDESCRIPTOR& request) {
    int attributes[32];
    int n = 0;
    auto add = [&attributes, &n](int name, int value) {
        attributes[n++] = name;
        attributes[n++] = value;
    };
    add(GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT);
    add(GLX_RENDER_TYPE, GLX_RGBA_BIT);
    add(GLX_X_RENDERABLE, True);
    add(GLX_CONFIG_CAVEAT, GLX_NONE);
    if (!(request.dwFlags & doubleBufferDontCare)) {
        add(GLX_DOUBLEBUFFER, (request.dwFlags & PFD_DOUBLEBUFFER) ? True : False);
    }
    if (!(request.dwFlags & stereoDontCare)) {
        add(GLX_STEREO, (request.dwFlags & PFD_STEREO) ? True : False);
    }
    add(GLX_ALPHA_SIZE, request.cAlphaBits);
    add(GLX_DEPTH_SIZE, request.cDepthBits);
    add(GLX_STENCIL_SIZE, request.cStencilBits);
    add(GLX_AUX_BUFFERS, request.cAuxBuffers);
    attributes[n] = None;
    int count = 0;
    x11BeginReplyTrap(list.display);
    GLXFBConfig* configs = glXChooseFBConfig(list.display, DefaultScreen(list.display), attributes, &count);
    int error = x11EndReplyTrap(list.display);
    if (error != Success || !configs || count <= 0) {
        if (configs) {
            XFree(configs);
        }
        return nullptr;
    }
    auto* marks = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(list.count), 1));
    if (marks) {
        // Both lists come from the same driver list, so equal handles are the same config.
        for (int c = 0; c < count; ++c) {
            for (int i = 0; i < list.count; ++i) {
                if (list.configs[i] != configs[c]) {
                    continue;
                }
                marks[i] = 1;
                knowAttribute(list, i, caveatAttribute, GLX_NONE);
                if (!(request.dwFlags & doubleBufferDontCare)) {
                    knowAttribute(list, i, doubleBufferAttribute, (request.dwFlags & PFD_DOUBLEBUFFER) ? True : False);
                }
                if (!(request.dwFlags & stereoDontCare)) {
                    knowAttribute(list, i, stereoAttribute, (request.dwFlags & PFD_STEREO) ? True : False);
                }
                break;
            }
        }
    }
    XFree(configs);
    return marks;
}

// The 1-based index of the config with the least penalty, the first of equals,
// among the marked configs (every config when marks is null; the marks are
// freed); 0 when none is marked. Its penalty goes to bestPenalty.
int searchConfigs(const PixelFormatState& list, const PIXELFORMATDESCRIPTOR& request, VisualID windowVisual,
                  unsigned char* marks, long* bestPenalty) {
    int best = 0;
    for (int i = 0; i < list.count; ++i) {
        if (marks && !marks[i]) {
            continue;
        }
        long penalty = configPenalty(list, i, request, windowVisual, best == 0 ? -1 : *bestPenalty);
        if (best == 0 || penalty < *bestPenalty) {
            best = i + 1;
            *bestPenalty = penalty;
        }
    }
    std::free(marks);
    return best;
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
    long penalty = 0;
    unsigned char* marks = matchingConfigs(list, *pfd);
    if (marks) {
        int best = searchConfigs(list, *pfd, windowVisual, marks, &penalty);
        // Every config GLX's match leaves out costs at least this much, so a
        // better one found among the matches is the best of all.
        if (best != 0 && penalty < leftOutPenalty) {
            return best;
        }
    }
    return searchConfigs(list, *pfd, windowVisual, nullptr, &penalty);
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
    int index = pixelFormat - 1;
    GLXFBConfig config = list.configs[index];
    PIXELFORMATDESCRIPTOR described = {};
    described.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    described.nVersion = 1;
    described.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    if (configAttribute(list, index, doubleBufferAttribute)) {
        described.dwFlags |= PFD_DOUBLEBUFFER;
    }
    if (configAttribute(list, index, stereoAttribute)) {
        described.dwFlags |= PFD_STEREO;
    }
    described.iPixelType = PFD_TYPE_RGBA;
    described.cRedBits = static_cast<BYTE>(configAttribute(list, index, redAttribute));
    described.cGreenBits = static_cast<BYTE>(configAttribute(list, index, greenAttribute));
    described.cBlueBits = static_cast<BYTE>(configAttribute(list, index, blueAttribute));
    described.cAlphaBits = static_cast<BYTE>(configAttribute(list, index, alphaAttribute));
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
    described.cAccumRedBits = static_cast<BYTE>(configAttribute(list, index, accumRedAttribute));
    described.cAccumGreenBits = static_cast<BYTE>(configAttribute(list, index, accumGreenAttribute));
    described.cAccumBlueBits = static_cast<BYTE>(configAttribute(list, index, accumBlueAttribute));
    described.cAccumAlphaBits = static_cast<BYTE>(configAttribute(list, index, accumAlphaAttribute));
    described.cAccumBits = static_cast<BYTE>(described.cAccumRedBits + described.cAccumGreenBits +
                                             described.cAccumBlueBits + described.cAccumAlphaBits);
    described.cDepthBits = static_cast<BYTE>(configAttribute(list, index, depthAttribute));
    described.cStencilBits = static_cast<BYTE>(configAttribute(list, index, stencilAttribute));
    described.cAuxBuffers = static_cast<BYTE>(configAttribute(list, index, auxBuffersAttribute));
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
    // The GLX window's trap below syncs, which also shows the new window mapped.
    bool ready = window->pending ? x11RealizeWindow(window, visual, true)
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

// Writes the one line of why OpenGL cannot start, once per connection: a
// limit of the process when one is reached, else the display's reason.
void x11RefuseOpenGl(Display* display, const char* displayReason) {
    if (pixelFormatState.refused) {
        return;
    }
    char limit[256];
    if (describeLimitReached(limit, sizeof limit)) {
        x11ReportFailureCause("OpenGL cannot start on the X server \"%s\": %s", DisplayString(display), limit);
    } else {
        char reason[512];
        std::snprintf(reason, sizeof reason, displayReason, DisplayString(display));
        x11ReportFailureCause("%s", reason);
    }
    pixelFormatState.refused = true;
}

// True once that line has been written.
bool x11OpenGlRefused() {
    return pixelFormatState.refused;
}
