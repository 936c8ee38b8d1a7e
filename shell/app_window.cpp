// The application window, its display mode, pixel format and rendering context.

#include "shell/app_window.h"

#include "platform/win32.h"
#include "shell/app_settings.h"
#include "shell/display_mode.h"
#include "shell/message_loop.h"

namespace {

// Fills the settings' zeros with the desktop's width, height and colour depth.
void completeSettings() {
    if (appSettings.screenWidth == 0) {
        appSettings.screenWidth = static_cast<uint32_t>(GetSystemMetrics(SM_CXSCREEN));
    }
    if (appSettings.screenHeight == 0) {
        appSettings.screenHeight = static_cast<uint32_t>(GetSystemMetrics(SM_CYSCREEN));
    }
    if (appSettings.bitsPerPixel == 0) {
        HWND desktop = GetDesktopWindow();
        HDC desktopContext = GetDC(desktop);
        appSettings.bitsPerPixel = static_cast<uint32_t>(GetDeviceCaps(desktopContext, BITSPIXEL));
        ReleaseDC(desktop, desktopContext);
    }
}

// Registers the window class named title; 0 when the platform refuses it.
ATOM registerWindowClass(const char* title, int iconId) {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = appWindowProc;
    windowClass.hInstance = shellState.instance;
    if (iconId != 0) {
        windowClass.hIcon = LoadIconA(shellState.instance, MAKEINTRESOURCEA(iconId));
    }
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = title;
    return RegisterClassA(&windowClass);
}

// Whether the swap interval is to be saved, set and restored.
bool managesSwapInterval() {
    return appSettings.swapInterval != 2 && WGLEW_EXT_swap_control;
}

}  // namespace

// Opens the window with everything that hangs on it; 1 on success, 0 on failure.
int createAppWindow(const char* title, int iconId) {
    ShowCursor(FALSE);
    completeSettings();

    AppCallbacks defaults = {defaultKeyHandler, defaultFrameHandler};
    shellState.callbacks = defaults;

    if (!registerWindowClass(title, iconId)) {
        MessageBoxA(nullptr, "Failed To Register The Window Class.", "Error", MB_OK | MB_ICONERROR);
        return 0;
    }

    DWORD exStyle = WS_EX_APPWINDOW;
    if (appSettings.fullscreen) {
        exStyle |= WS_EX_TOPMOST;
    }
    shellState.window = CreateWindowExA(
        exStyle, title, title, WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
        static_cast<int>(appSettings.screenWidth), static_cast<int>(appSettings.screenHeight),
        nullptr, nullptr, shellState.instance, nullptr);
    // Nothing below can work without the window.
    if (shellState.window == nullptr) {
        return 0;
    }
    shellState.deviceContext = GetDC(shellState.window);

    // A failure here shows as a failing context creation below.
    setupPixelFormat();
    SetFocus(shellState.window);

    if (appSettings.fullscreen) {
        DEVMODEA mode;
        selectDisplayMode(appSettings.screenWidth, appSettings.screenHeight,
                          appSettings.bitsPerPixel, appSettings.refreshRate, &mode);
        setDisplayMode(&mode);
    }

    LARGE_INTEGER frequency;
    frequency.QuadPart = 0;
    QueryPerformanceFrequency(&frequency);
    shellState.counterFrequency = frequency.QuadPart;

    shellState.renderContext = wglCreateContext(shellState.deviceContext);
    if (shellState.renderContext == nullptr) {
        return 0;
    }
    if (!wglMakeCurrent(shellState.deviceContext, shellState.renderContext)) {
        return 0;
    }

    glViewport(0, 0, static_cast<GLsizei>(appSettings.screenWidth),
               static_cast<GLsizei>(appSettings.screenHeight));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    // A failure leaves every extension flag false, so nothing below uses one.
    glewInit();

    if (managesSwapInterval()) {
        shellState.savedSwapInterval = wglGetSwapIntervalEXT();
        wglSwapIntervalEXT(appSettings.swapInterval);
    }
    return 1;
}

// Chooses the pixel format nearest the settings and sets it; 1 or 0.
int setupPixelFormat() {
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | appSettings.pixelFormatFlags;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = static_cast<BYTE>(appSettings.bitsPerPixel);
    format.cAlphaBits = static_cast<BYTE>(appSettings.alphaBits);
    format.cAccumBits = static_cast<BYTE>(appSettings.accumBits);
    format.cDepthBits = static_cast<BYTE>(appSettings.depthBits);
    format.cStencilBits = static_cast<BYTE>(appSettings.stencilBits);
    format.iLayerType = PFD_MAIN_PLANE;

    int index = ChoosePixelFormat(shellState.deviceContext, &format);
    if (index == 0) {
        return 0;
    }
    // From here on the record describes the format actually chosen.
    DescribePixelFormat(shellState.deviceContext, index, sizeof(PIXELFORMATDESCRIPTOR), &format);
    if (!SetPixelFormat(shellState.deviceContext, index, &format)) {
        return 0;
    }
    return 1;
}

// Restores the desktop's mode and the driver's interval, then releases the
// rendering and device contexts; 1 or 0. The window lives on to the process end.
int destroyAppWindow() {
    if (appSettings.fullscreen) {
        ChangeDisplaySettingsA(nullptr, 0);
    }
    if (managesSwapInterval()) {
        wglSwapIntervalEXT(shellState.savedSwapInterval);
    }
    if (shellState.deviceContext == nullptr && shellState.renderContext == nullptr) {
        return 1;
    }
    if (!wglMakeCurrent(shellState.deviceContext, nullptr)) {
        return 0;
    }
    if (!wglDeleteContext(shellState.renderContext)) {
        return 0;
    }
    shellState.renderContext = nullptr;
    ReleaseDC(shellState.window, shellState.deviceContext);
    shellState.deviceContext = nullptr;
    return 1;
}
