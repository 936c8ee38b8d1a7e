// One CRTC's configuration and the screen size around it: read, compare,
// apply, and the text form the mode watcher gets on its command line.
// Implements: readScreenExtent, crtcConfigFromInfo, readCrtcConfig,
// sameCrtcConfig, applyCrtcConfig, formatCrtcConfig, parseCrtcConfig,
// desktopConfigFromInfos, restoreDesktopConfig.
// Leaves out: panning and transforms; error trapping (the callers own their
// error handlers).

#include "platform/linux/modes/crtc_config.h"

#include <algorithm>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Millimetres for a pixel count when the server reports none: 96 dpi. Why: the
// server rejects a screen size of 0 mm.
int millimetresFor(int pixels) {
    int mm = static_cast<int>(pixels * 25.4 / 96.0 + 0.5);
    return mm > 0 ? mm : 1;
}

// The present size of the root window, asked of the server (the Display's own
// copy only changes when RandR events are processed).
bool readScreenSize(Display* display, int* width, int* height) {
    Window root;
    int x, y;
    unsigned int w, h, border, depth;
    if (!XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &w, &h, &border, &depth)) {
        return false;
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// Reads one unsigned number followed by the expected separator; advances text.
bool readNumber(const char** text, char separator, unsigned long* value) {
    if (**text < '0' || **text > '9') {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    *value = std::strtoul(*text, &end, 10);
    if (errno != 0 || *end != separator) {
        return false;
    }
    *text = separator ? end + 1 : end;
    return true;
}

// Reads a signed position (a CRTC may sit left of or above the origin).
bool readPosition(const char** text, int* value) {
    bool negative = **text == '-';
    if (negative) {
        ++*text;
    }
    unsigned long magnitude;
    if (!readNumber(text, ':', &magnitude) || magnitude > 32767) {
        return false;
    }
    *value = negative ? -static_cast<int>(magnitude) : static_cast<int>(magnitude);
    return true;
}

}  // namespace

// Reads the screen's present size in pixels and its millimetres.
bool readScreenExtent(Display* display, ScreenExtent* screen) {
    if (!readScreenSize(display, &screen->width, &screen->height)) {
        return false;
    }
    int number = DefaultScreen(display);
    screen->widthMm = DisplayWidthMM(display, number);
    screen->heightMm = DisplayHeightMM(display, number);
    return true;
}

// Fills a configuration from a CRTC's record and the screen around it.
bool crtcConfigFromInfo(RRCrtc crtc, const XRRCrtcInfo& info, const ScreenExtent& screen, CrtcConfig* config) {
    *config = CrtcConfig{};
    if (info.noutput > kMaxCrtcOutputs) {
        return false;
    }
    config->crtc = crtc;
    config->mode = info.mode;
    config->x = info.x;
    config->y = info.y;
    config->rotation = info.rotation;
    config->outputCount = info.noutput;
    for (int i = 0; i < info.noutput; ++i) {
        config->outputs[i] = info.outputs[i];
    }
    config->screenWidth = screen.width;
    config->screenHeight = screen.height;
    config->screenWidthMm = screen.widthMm;
    config->screenHeightMm = screen.heightMm;
    return true;
}

// Reads the CRTC and the screen as they are now.
bool readCrtcConfig(Display* display, XRRScreenResources* resources, RRCrtc crtc, CrtcConfig* config) {
    *config = CrtcConfig{};
    XRRCrtcInfo* info = XRRGetCrtcInfo(display, resources, crtc);
    if (!info) {
        return false;
    }
    ScreenExtent screen = {};
    bool read = readScreenExtent(display, &screen) && crtcConfigFromInfo(crtc, *info, screen, config);
    XRRFreeCrtcInfo(info);
    return read;
}

// Compares what a mode change alters.
bool sameCrtcConfig(const CrtcConfig& a, const CrtcConfig& b) {
    return a.crtc == b.crtc && a.mode == b.mode && a.x == b.x && a.y == b.y && a.rotation == b.rotation &&
           a.screenWidth == b.screenWidth && a.screenHeight == b.screenHeight;
}

// Sets the screen size (when it differs) and the CRTC.
bool applyCrtcConfig(Display* display, XRRScreenResources* resources, const CrtcConfig& config) {
    int width = 0, height = 0;
    if (!readScreenSize(display, &width, &height)) {
        return false;
    }
    if (width != config.screenWidth || height != config.screenHeight) {
        // Why off first: at every step each CRTC must fit inside the screen, and
        // the new screen may be smaller than the CRTC's present mode.
        XRRSetCrtcConfig(display, resources, config.crtc, CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0);
        int widthMm = config.screenWidthMm > 0 ? config.screenWidthMm : millimetresFor(config.screenWidth);
        int heightMm = config.screenHeightMm > 0 ? config.screenHeightMm : millimetresFor(config.screenHeight);
        XRRSetScreenSize(display, DefaultRootWindow(display), config.screenWidth, config.screenHeight, widthMm,
                         heightMm);
    }
    Status status = XRRSetCrtcConfig(display, resources, config.crtc, CurrentTime, config.x, config.y, config.mode,
                                     config.rotation, const_cast<RROutput*>(config.outputs), config.outputCount);
    return status == RRSetConfigSuccess;
}

// Text form: crtc:mode:x:y:rotation:width:height:widthMm:heightMm:output,output
bool formatCrtcConfig(const CrtcConfig& config, char* buffer, int size) {
    int used = std::snprintf(buffer, size, "%lu:%lu:%d:%d:%u:%d:%d:%d:%d:", static_cast<unsigned long>(config.crtc),
                             static_cast<unsigned long>(config.mode), config.x, config.y,
                             static_cast<unsigned>(config.rotation), config.screenWidth, config.screenHeight,
                             config.screenWidthMm, config.screenHeightMm);
    for (int i = 0; i < config.outputCount && used >= 0 && used < size; ++i) {
        used += std::snprintf(buffer + used, size - used, i ? ",%lu" : "%lu",
                              static_cast<unsigned long>(config.outputs[i]));
    }
    return used >= 0 && used < size;
}

// Parses the text form; every field must be present and in range.
bool parseCrtcConfig(const char* text, CrtcConfig* config) {
    *config = CrtcConfig{};
    unsigned long crtc, mode, rotation, width, height, widthMm, heightMm;
    if (!readNumber(&text, ':', &crtc) || !readNumber(&text, ':', &mode) || !readPosition(&text, &config->x) ||
        !readPosition(&text, &config->y) || !readNumber(&text, ':', &rotation) || !readNumber(&text, ':', &width) ||
        !readNumber(&text, ':', &height) || !readNumber(&text, ':', &widthMm) || !readNumber(&text, ':', &heightMm)) {
        return false;
    }
    if (crtc == 0 || rotation > 0xFFFF || width == 0 || width > 32767 || height == 0 || height > 32767 ||
        widthMm > 1000000 || heightMm > 1000000) {
        return false;
    }
    config->crtc = crtc;
    config->mode = mode;
    config->rotation = static_cast<Rotation>(rotation);
    config->screenWidth = static_cast<int>(width);
    config->screenHeight = static_cast<int>(height);
    config->screenWidthMm = static_cast<int>(widthMm);
    config->screenHeightMm = static_cast<int>(heightMm);
    // Outputs: numbers joined by commas; the last one ends the text.
    while (*text) {
        unsigned long output;
        if (config->outputCount == kMaxCrtcOutputs) {
            return false;
        }
        if (readNumber(&text, ',', &output)) {
            if (!*text) {
                return false;
            }
        } else if (!readNumber(&text, '\0', &output)) {
            return false;
        }
        config->outputs[config->outputCount++] = output;
    }
    return true;
}

// Builds the desktop from CRTC records read before (infos[i] belongs to
// resources->crtcs[i], null where it could not be read).
bool desktopConfigFromInfos(const XRRScreenResources* resources, const XRRCrtcInfo* const* infos, RRCrtc first,
                            const ScreenExtent& screen, DesktopConfig* desktop) {
    *desktop = DesktopConfig{};
    const XRRCrtcInfo* firstInfo = nullptr;
    for (int i = 0; i < resources->ncrtc; ++i) {
        if (resources->crtcs[i] == first) {
            firstInfo = infos[i];
        }
    }
    if (!firstInfo || !crtcConfigFromInfo(first, *firstInfo, screen, &desktop->crtcs[0])) {
        return false;
    }
    desktop->count = 1;
    for (int i = 0; i < resources->ncrtc; ++i) {
        CrtcConfig other;
        if (resources->crtcs[i] == first || !infos[i] ||
            !crtcConfigFromInfo(resources->crtcs[i], *infos[i], screen, &other) || other.mode == None) {
            continue;
        }
        if (desktop->count == kMaxDesktopCrtcs) {
            return false;
        }
        desktop->crtcs[desktop->count++] = other;
    }
    return true;
}

namespace {

// The size a CRTC covers on the screen with a mode and rotation; false when
// the mode is not one of the screen's.
bool crtcExtent(const XRRScreenResources* resources, RRMode mode, Rotation rotation, int* width, int* height) {
    for (int i = 0; i < resources->nmode; ++i) {
        if (resources->modes[i].id == mode) {
            bool sideways = (rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
            *width = static_cast<int>(sideways ? resources->modes[i].height : resources->modes[i].width);
            *height = static_cast<int>(sideways ? resources->modes[i].width : resources->modes[i].height);
            return true;
        }
    }
    return false;
}

// The desktop's CRTC of that id, or null.
const CrtcConfig* desktopCrtc(const DesktopConfig& desktop, RRCrtc crtc) {
    for (int i = 0; i < desktop.count; ++i) {
        if (desktop.crtcs[i].crtc == crtc) {
            return &desktop.crtcs[i];
        }
    }
    return nullptr;
}

// Sets the screen size with the desktop's dots per millimetre.
void setScreenSize(Display* display, const CrtcConfig& desktop, int width, int height) {
    int widthMm = desktop.screenWidthMm > 0 ? desktop.screenWidthMm * width / desktop.screenWidth : 0;
    int heightMm = desktop.screenHeightMm > 0 ? desktop.screenHeightMm * height / desktop.screenHeight : 0;
    XRRSetScreenSize(display, DefaultRootWindow(display), width, height, widthMm > 0 ? widthMm : millimetresFor(width),
                     heightMm > 0 ? heightMm : millimetresFor(height));
}

}  // namespace

// Puts back what our changes touched. Where the same CRTCs are lit as on the
// desktop, each comes back whole and the screen to the desktop's size. Where a
// monitor was switched on or off meanwhile, the user has laid the screen out
// anew: the desktop's CRTCs that are still lit get their mode and rotation
// back at their present place, every other CRTC stays as it is, and the
// screen becomes just large enough for them all. Why grow first and shrink
// last: at every step each CRTC must fit inside the screen.
bool restoreDesktopConfig(Display* display, XRRScreenResources* resources, const DesktopConfig& desktop) {
    std::vector<CrtcConfig> lit;
    for (int i = 0; i < resources->ncrtc; ++i) {
        CrtcConfig now;
        if (readCrtcConfig(display, resources, resources->crtcs[i], &now) && now.mode != None) {
            lit.push_back(now);
        }
    }
    if (lit.empty()) {
        // Every monitor was switched off since (the user's own act, kept as
        // the other switches are): no mode of ours is shown, nothing to put back.
        return true;
    }
    bool sameLayout = static_cast<int>(lit.size()) == desktop.count;
    for (const CrtcConfig& now : lit) {
        sameLayout = sameLayout && desktopCrtc(desktop, now.crtc) != nullptr;
    }
    const CrtcConfig& first = desktop.crtcs[0];
    int finalWidth = first.screenWidth, finalHeight = first.screenHeight;
    if (!sameLayout) {
        finalWidth = finalHeight = 0;
    }
    bool restored = true;
    std::vector<CrtcConfig> targets;
    for (const CrtcConfig& now : lit) {
        const CrtcConfig* saved = desktopCrtc(desktop, now.crtc);
        CrtcConfig target = saved ? *saved : now;
        if (!sameLayout) {
            target.x = now.x;
            target.y = now.y;
            int width = 0, height = 0;
            if (!crtcExtent(resources, target.mode, target.rotation, &width, &height)) {
                restored = false;
                target = now;  // its mode has gone: it stays as it is
                crtcExtent(resources, now.mode, now.rotation, &width, &height);
            }
            finalWidth = std::max(finalWidth, target.x + width);
            finalHeight = std::max(finalHeight, target.y + height);
        }
        if (target.mode != now.mode || target.x != now.x || target.y != now.y || target.rotation != now.rotation) {
            targets.push_back(target);
        }
    }
    int width = 0, height = 0;
    if (!readScreenSize(display, &width, &height) || finalWidth <= 0 || finalHeight <= 0) {
        return false;
    }
    int roomWidth = std::max(width, finalWidth), roomHeight = std::max(height, finalHeight);
    if (roomWidth != width || roomHeight != height) {
        setScreenSize(display, first, roomWidth, roomHeight);
    }
    for (const CrtcConfig& target : targets) {
        Status status = XRRSetCrtcConfig(display, resources, target.crtc, CurrentTime, target.x, target.y, target.mode,
                                         target.rotation, const_cast<RROutput*>(target.outputs), target.outputCount);
        restored = status == RRSetConfigSuccess && restored;
    }
    if (roomWidth != finalWidth || roomHeight != finalHeight) {
        setScreenSize(display, first, finalWidth, finalHeight);
    }
    return restored;
}
