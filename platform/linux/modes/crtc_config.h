#pragma once

// The CRTC library, linked by the Linux layer and by the display-mode watcher.
// Declares: CrtcConfig (one CRTC's configuration together with the screen size
// around it) with its read, compare, apply and command-line text form, and
// DesktopConfig (the desktop as a whole, the changed CRTC first and every
// other lit one after it) with its build from CRTC records and restore;
// ScreenExtent (the screen's size) with its read.
// Knows nothing of Win32 and nothing of the rest of the layer.

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

constexpr int kMaxCrtcOutputs = 8;
constexpr int kMaxDesktopCrtcs = 8;

// What XRRSetCrtcConfig needs for one CRTC, plus the screen size it sits in.
struct CrtcConfig {
    RRCrtc crtc;
    RRMode mode;
    int x;
    int y;
    Rotation rotation;
    int outputCount;
    RROutput outputs[kMaxCrtcOutputs];
    int screenWidth;
    int screenHeight;
    int screenWidthMm;
    int screenHeightMm;
};

// The screen's size in pixels and millimetres.
struct ScreenExtent {
    int width;
    int height;
    int widthMm;
    int heightMm;
};

// Asks the server for the screen's present size (one round trip).
bool readScreenExtent(Display* display, ScreenExtent* screen);

// Fills a configuration from a CRTC's record read before and the screen
// around it; false when the CRTC drives more outputs than a CrtcConfig holds.
bool crtcConfigFromInfo(RRCrtc crtc, const XRRCrtcInfo& info, const ScreenExtent& screen, CrtcConfig* config);

// Reads the CRTC's present configuration and the present screen size. False
// when the CRTC is unknown or drives more outputs than a CrtcConfig holds.
bool readCrtcConfig(Display* display, XRRScreenResources* resources, RRCrtc crtc, CrtcConfig* config);

// True when mode, position, rotation and screen size are the same (the outputs
// of a CRTC do not change under us, so they are not compared).
bool sameCrtcConfig(const CrtcConfig& a, const CrtcConfig& b);

// Issues the requests that put the CRTC and the screen into the configuration.
// X protocol errors are the caller's to trap; returns false when the server
// refuses the CRTC change.
bool applyCrtcConfig(Display* display, XRRScreenResources* resources, const CrtcConfig& config);

// Writes the configuration as one command-line word; false when it does not
// fit the buffer.
bool formatCrtcConfig(const CrtcConfig& config, char* buffer, int size);

// Parses what formatCrtcConfig wrote; false on any malformed text.
bool parseCrtcConfig(const char* text, CrtcConfig* config);

// The desktop to come back to: the CRTC our changes touch first (its screen
// size is the desktop's), then every other CRTC that was lit.
struct DesktopConfig {
    int count;
    CrtcConfig crtcs[kMaxDesktopCrtcs];
};

// Builds the desktop from CRTC records the caller read (infos[i] belongs to
// resources->crtcs[i], null where it could not be read): the first CRTC, then
// every other lit one; false when the first has no record or there are more
// lit CRTCs than a DesktopConfig holds.
bool desktopConfigFromInfos(const XRRScreenResources* resources, const XRRCrtcInfo* const* infos, RRCrtc first,
                            const ScreenExtent& screen, DesktopConfig* desktop);

// Puts back what a mode change of ours touched. With the same CRTCs lit as on
// the desktop: every CRTC that differs, and the desktop's screen size. With a
// monitor switched on or off since: the desktop's CRTCs that are still lit get
// their mode and rotation back where they are now, the others stay, and the
// screen fits them all; with every monitor switched off, nothing is put back.
// X protocol errors are the caller's to trap. False when
// the server refused a request.
bool restoreDesktopConfig(Display* display, XRRScreenResources* resources, const DesktopConfig& desktop);
