// Pixel formats, GLX contexts, GLEW, font lists and swap control on Xvfb with
// Mesa's software renderer; swap control also on faked servers that offer it
// one way, the other, or not at all.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>

#include "tests/platform/gl_test_window.h"
#include "tests/platform/platform_test_support.h"

#include <GL/glx.h>

namespace {

// Takes each request through the whole chain of calls: choose, describe, set, create a context,
// and then ask GL itself for its depth. Every case gets a new window because a window's format can
// be set just once.
TEST(PixelFormatTest, ChosenFormatsHonourTheRequest) {
    struct Case {
        const char* name;
        BYTE color, alpha, depth, stencil, accum;
        DWORD flags;
    };
    // The sizes are colour, alpha, depth, stencil and accumulation bits, in that order. The 32-bit
    // colour case passes with a 24-bit format, since the colour check below is a fixed floor of 24
    // and not the requested size.
    const Case cases[] = {
        {"shell default", 24, 0, 16, 0, 0, PFD_DOUBLEBUFFER},
        {"32-bit colour", 32, 0, 24, 0, 0, PFD_DOUBLEBUFFER},
        {"depth 24 stencil 8", 24, 0, 24, 8, 0, PFD_DOUBLEBUFFER},
        {"alpha", 24, 8, 16, 0, 0, PFD_DOUBLEBUFFER},
        {"accumulation", 24, 0, 16, 0, 32, PFD_DOUBLEBUFFER},
        {"single buffered", 24, 0, 16, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = createTestWindow(16, 16);
        ASSERT_NE(window, nullptr);
        HDC dc = GetDC(window);
        PIXELFORMATDESCRIPTOR pfd = makeRequest(c.color, c.alpha, c.depth, c.stencil, c.accum, c.flags);
        int format = ChoosePixelFormat(dc, &pfd);
        ASSERT_GT(format, 0);

        PIXELFORMATDESCRIPTOR described = {};
        int count = DescribePixelFormat(dc, format, sizeof described, &described);
        // DescribePixelFormat returns the highest valid index, and indices start at 1, so the
        // chosen one may at most equal it.
        EXPECT_GE(count, format);
        EXPECT_EQ(described.nSize, sizeof described);
        EXPECT_EQ(described.iPixelType, PFD_TYPE_RGBA);
        EXPECT_TRUE(described.dwFlags & PFD_DRAW_TO_WINDOW);
        EXPECT_TRUE(described.dwFlags & PFD_SUPPORT_OPENGL);
        // Both sides are reduced to a bool so the check works in both directions: the
        // single-buffered case must not be given a double-buffered format.
        EXPECT_EQ((described.dwFlags & PFD_DOUBLEBUFFER) != 0, (c.flags & PFD_DOUBLEBUFFER) != 0);
        EXPECT_GE(described.cColorBits, 24);
        // Alpha is left out of the colour size. A format with 8 bits each of red, green, blue and
        // alpha must report 24 here, not 32.
        EXPECT_EQ(described.cColorBits, described.cRedBits + described.cGreenBits + described.cBlueBits);
        EXPECT_GE(described.cAlphaBits, c.alpha);
        EXPECT_GE(described.cDepthBits, c.depth);
        EXPECT_GE(described.cStencilBits, c.stencil);
        EXPECT_GE(described.cAccumBits, c.accum);
        // Requested sizes are minimums, but for stencil and accumulation a request of 0 is exact.
        // Depth and alpha have no such check, so a format may bring more of them than was asked
        // for.
        if (c.stencil == 0) {
            EXPECT_EQ(described.cStencilBits, 0) << "no stencil when none was asked for";
        }
        if (c.accum == 0) {
            EXPECT_EQ(described.cAccumBits, 0);
        }

        // The format can be used: set once, then a context is made on it.
        ASSERT_TRUE(SetPixelFormat(dc, format, &described));
        HGLRC context = wglCreateContext(dc);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(wglMakeCurrent(dc, context));
        // Starts at -1, which the BYTE in the description cannot hold, so a query that writes
        // nothing fails the comparison.
        GLint depthBits = -1;
        glGetIntegerv(GL_DEPTH_BITS, &depthBits);
        EXPECT_EQ(depthBits, described.cDepthBits);
        // The context is released and deleted in every pass, so the next window starts with none
        // current.
        EXPECT_TRUE(wglMakeCurrent(dc, nullptr));
        EXPECT_TRUE(wglDeleteContext(context));
    }
}

// Scans all formats for the largest depth and alpha first, then uses these as the expected
// results. The expectations thus follow what the renderer offers and hold no fixed maximum.
TEST(PixelFormatTest, RequestsNoFormatMeetsGetTheNearestOne) {
    // Mesa's software renderer offers no stereo and nothing beyond 32 depth or 8
    // alpha bits, so GLX's own match finds nothing and every format is weighed.
    // The desktop's DC chooses as a window's does (windows are few: they live
    // to the end of the process).
    HDC dc = GetDC(GetDesktopWindow());
    // With a null record the call fills nothing and just returns the number of formats.
    int count = DescribePixelFormat(dc, 1, sizeof(PIXELFORMATDESCRIPTOR), nullptr);
    ASSERT_GT(count, 0);
    int mostDepth = 0, mostAlpha = 0;
    for (int i = 1; i <= count; ++i) {
        PIXELFORMATDESCRIPTOR any = {};
        ASSERT_EQ(DescribePixelFormat(dc, i, sizeof any, &any), count);
        mostDepth = any.cDepthBits > mostDepth ? any.cDepthBits : mostDepth;
        mostAlpha = any.cAlphaBits > mostAlpha ? any.cAlphaBits : mostAlpha;
    }
    struct Case {
        const char* name;
        BYTE alpha, depth;
        DWORD flags;
        int wantDepth, wantAlpha;  // -1: any
    };
    // The stereo case asks for sizes that can be met, so giving up stereo must still yield exactly
    // 16 depth and 0 alpha bits. The other two ask for 255, the most a BYTE holds, and must get
    // the maximum found above, while -1 leaves the other size open.
    const Case cases[] = {
        {"stereo", 0, 16, PFD_DOUBLEBUFFER | PFD_STEREO, 16, 0},
        {"more depth than any format", 0, 255, PFD_DOUBLEBUFFER, mostDepth, -1},
        {"more alpha than any format", 255, 16, PFD_DOUBLEBUFFER, -1, mostAlpha},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PIXELFORMATDESCRIPTOR pfd = makeRequest(24, c.alpha, c.depth, 0, 0, c.flags);
        int format = ChoosePixelFormat(dc, &pfd);
        ASSERT_GT(format, 0);
        PIXELFORMATDESCRIPTOR described = {};
        ASSERT_EQ(DescribePixelFormat(dc, format, sizeof described, &described), count);
        // Double buffering is part of each request and must survive even when another property
        // cannot be met.
        EXPECT_TRUE(described.dwFlags & PFD_DOUBLEBUFFER);
        if (c.wantDepth >= 0) {
            EXPECT_EQ(described.cDepthBits, c.wantDepth);
        }
        if (c.wantAlpha >= 0) {
            EXPECT_EQ(described.cAlphaBits, c.wantAlpha);
        }
    }
}

// Tries the values just outside what each call accepts, with valid calls in between to show that a
// refusal leaves the window usable.
TEST(PixelFormatTest, DescribeAndSetRefuseBadIndicesAndASecondSet) {
    HWND window = createTestWindow(16, 16);
    ASSERT_NE(window, nullptr);
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd = makeRequest(24, 0, 16, 0, 0, PFD_DOUBLEBUFFER);
    int count = DescribePixelFormat(dc, 1, sizeof pfd, nullptr);
    ASSERT_GT(count, 0);
    // Valid indices run from 1 to count, so 0 and count + 1 are the nearest ones on either side
    // that must be refused.
    EXPECT_EQ(DescribePixelFormat(dc, 0, sizeof pfd, &pfd), 0);
    EXPECT_EQ(DescribePixelFormat(dc, count + 1, sizeof pfd, &pfd), 0);
    EXPECT_EQ(DescribePixelFormat(dc, 1, 10, &pfd), 0) << "a record too small to fill";
    // This call succeeds and overwrites pfd. From here on pfd describes the last format, and the
    // ChoosePixelFormat call below asks for that format's properties instead of the request built
    // at the top.
    EXPECT_EQ(DescribePixelFormat(dc, count, sizeof pfd, &pfd), count);

    // A context needs a pixel format first.
    EXPECT_EQ(wglCreateContext(dc), nullptr);

    // A refused index must not use up the window's single chance to set a format, because the
    // valid set that follows has to succeed.
    EXPECT_FALSE(SetPixelFormat(dc, 0, &pfd));
    EXPECT_FALSE(SetPixelFormat(dc, count + 1, &pfd));
    int format = ChoosePixelFormat(dc, &pfd);
    ASSERT_GT(format, 0);
    EXPECT_TRUE(SetPixelFormat(dc, format, &pfd));
    EXPECT_FALSE(SetPixelFormat(dc, format, &pfd)) << "a window's format is set once";

    // The desktop DC takes no format, and null or colour-index requests choose nothing.
    HDC desktopDc = GetDC(GetDesktopWindow());
    // The index was accepted for the window above, so the refusal here comes from the DC and not
    // from the format.
    EXPECT_FALSE(SetPixelFormat(desktopDc, format, &pfd));
    EXPECT_EQ(ChoosePixelFormat(nullptr, &pfd), 0);
    EXPECT_EQ(ChoosePixelFormat(dc, nullptr), 0);
    // A copy that differs from a working request in the pixel type alone, so nothing else can
    // explain the refusal.
    PIXELFORMATDESCRIPTOR colourIndex = pfd;
    colourIndex.iPixelType = 1;
    EXPECT_EQ(ChoosePixelFormat(dc, &colourIndex), 0);
}

// The two windows differ in size to show that the choice depends on the request and not on the
// window.
TEST(PixelFormatTest, SameRequestGivesTheSameIndexOnEveryWindow) {
    HWND first = createTestWindow(16, 16);
    HWND second = createTestWindow(32, 32);
    PIXELFORMATDESCRIPTOR pfd = makeRequest(24, 0, 24, 8, 0, PFD_DOUBLEBUFFER);
    int a = ChoosePixelFormat(GetDC(first), &pfd);
    int b = ChoosePixelFormat(GetDC(second), &pfd);
    // Without this check two failed choices would compare equal as 0 and 0.
    EXPECT_GT(a, 0);
    EXPECT_EQ(a, b);
}

// Checks go through glXGetCurrentContext, so they see what GLX holds and not merely what the wgl
// calls return.
TEST(ContextTest, ContextsMakeCurrentReleaseAndDelete) {
    GlWindow gl;
    ASSERT_TRUE(gl.open(64, 64, makeRequest(24, 0, 16, 0, 0, PFD_DOUBLEBUFFER)));
    EXPECT_NE(glXGetCurrentContext(), nullptr);

    EXPECT_TRUE(wglMakeCurrent(gl.dc, nullptr));
    EXPECT_EQ(glXGetCurrentContext(), nullptr);
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr)) << "releasing needs no DC";
    // A non-null pointer that wglCreateContext did not return. The layer has to recognise its own
    // contexts and cannot rely on a null check.
    EXPECT_FALSE(wglMakeCurrent(gl.dc, reinterpret_cast<HGLRC>(gl.dc))) << "not a context";
    // Null for both arguments is a release, but a real context with no DC to draw on is an error.
    EXPECT_FALSE(wglMakeCurrent(nullptr, gl.context));

    // Deleting the current context releases it first.
    ASSERT_TRUE(wglMakeCurrent(gl.dc, gl.context));
    EXPECT_TRUE(wglDeleteContext(gl.context));
    EXPECT_EQ(glXGetCurrentContext(), nullptr);
    EXPECT_FALSE(wglDeleteContext(gl.context)) << "already deleted";
    // The destructor of GlWindow deletes a context that is not null, so the stale handle is
    // cleared here.
    gl.context = nullptr;
    EXPECT_FALSE(wglDeleteContext(nullptr));
}

// The open call must come before glewInit, which looks up its functions through the current
// context.
TEST(ContextTest, GlewLoadsAndAClearReadsBack) {
    GlWindow gl;
    ASSERT_TRUE(gl.open(64, 48, makeRequest(24, 0, 16, 0, 0, PFD_DOUBLEBUFFER)));
    ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK));
    EXPECT_TRUE(GLEW_ARB_vertex_buffer_object);
    // GLEW keeps this function in a pointer that it fills while loading. The extension flag alone
    // would not show that the pointer can be called.
    EXPECT_NE(glGenBuffersARB, nullptr);

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // GL sets the first viewport from the window when the context is first made current. Width and
    // height differ, so swapping them would show.
    EXPECT_EQ(viewport[2], 64);
    EXPECT_EQ(viewport[3], 48);

    glClearColor(1.0f, 0.0f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    unsigned char pixel[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    // 0.5 * 255 is 127.5, which may come out as 127 or 128, hence the tolerance of one.
    EXPECT_NEAR(pixel[2], 128, 1);
    // The swap comes after the read because the back buffer's content is undefined once it has
    // been swapped.
    EXPECT_TRUE(SwapBuffers(gl.dc));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Windows made on the root since the watcher started, as another client sees them.
struct RootWatch {
    // A connection of its own, so the events reported here do not mix with those the layer reads.
    // It stays null when the display cannot be opened, and tests must check that before calling
    // count.
    Display* other = XOpenDisplay(nullptr);
    RootWatch() {
        if (other) {
            // This mask on the root reports windows created and mapped as its direct children. The
            // XSync makes sure the server has the selection before the test creates a window,
            // since earlier events are not sent afterwards.
            XSelectInput(other, DefaultRootWindow(other), SubstructureNotifyMask);
            XSync(other, False);
        }
    }
    ~RootWatch() {
        if (other) XCloseDisplay(other);
    }
    // Counts the creations and maps seen so far; the last created window in *last.
    void count(int* created, int* mapped, Window* last) {
        // The round trip brings in the events the server has produced up to now. XPending alone
        // could miss those still on their way.
        XSync(other, False);
        *created = 0;
        *mapped = 0;
        // Events are consumed as they are counted, so a second call reports just what happened
        // after the first. When no window was created, *last keeps its old value.
        while (XPending(other)) {
            XEvent event;
            XNextEvent(other, &event);
            if (event.type == CreateNotify) {
                ++*created;
                *last = event.xcreatewindow.window;
            } else if (event.type == MapNotify) {
                ++*mapped;
            }
        }
    }
};

TEST(ContextTest, FormatWithAlphaMakesTheWindowOnceOnItsVisual) {
    // The X window waits for the format and is made once, on the config's own
    // visual (never the default one first), keeping its handle and place; another
    // client sees one window made and mapped.
    RootWatch watch;
    ASSERT_NE(watch.other, nullptr);
    GlWindow gl;
    ASSERT_TRUE(gl.open(40, 30, makeRequest(24, 8, 16, 0, 0, PFD_DOUBLEBUFFER)));
    int created = 0, mapped = 0;
    Window xWindow = None;
    watch.count(&created, &mapped, &xWindow);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(mapped, 1);
    XWindowAttributes attributes = {};
    // Window ids are valid across connections, so the watcher can query the window that the layer
    // created.
    ASSERT_TRUE(XGetWindowAttributes(watch.other, xWindow, &attributes));
    int configId = 0, count = 0;
    // The expected visual is found from the live context: its config id leads to the config, and
    // the config to its visual id.
    glXQueryContext(glXGetCurrentDisplay(), glXGetCurrentContext(), GLX_FBCONFIG_ID, &configId);
    // When GLX_FBCONFIG_ID is given, glXChooseFBConfig ignores other attributes, so exactly one
    // config can match. None ends the list.
    const int byId[] = {GLX_FBCONFIG_ID, configId, None};
    GLXFBConfig* config = glXChooseFBConfig(glXGetCurrentDisplay(), DefaultScreen(glXGetCurrentDisplay()), byId, &count);
    ASSERT_EQ(count, 1);
    int visualId = 0;
    glXGetFBConfigAttrib(glXGetCurrentDisplay(), config[0], GLX_VISUAL_ID, &visualId);
    // The array belongs to the caller and is freed once config[0] has been read.
    XFree(config);
    EXPECT_EQ(XVisualIDFromVisual(attributes.visual), static_cast<VisualID>(visualId));
    EXPECT_NE(attributes.visual, DefaultVisual(watch.other, DefaultScreen(watch.other)))
        << "so a window made first on the default visual would have been made again";

    RECT rect = {};
    ASSERT_TRUE(GetWindowRect(gl.window, &rect));
    EXPECT_EQ(rect.right - rect.left, 40);
    EXPECT_EQ(rect.bottom - rect.top, 30);
    EXPECT_EQ(GetDeviceCaps(gl.dc, BITSPIXEL) >= 24, true);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_TRUE(SwapBuffers(gl.dc));
}

// A window already on the server (here made by GetWindowRect) is remade for a
// format on another visual, keeping its handle and place.
TEST(ContextTest, AnExistingWindowIsRemadeForAFormatOnAnotherVisual) {
    HWND window = createTestWindow(40, 30);
    ASSERT_NE(window, nullptr);
    // A position other than 0, 0 shows whether the place is carried over; a window put back at the
    // origin would fail below.
    ASSERT_TRUE(MoveWindow(window, 7, 9, 40, 30, FALSE));
    HDC dc = GetDC(window);
    // The 8 alpha bits are what lead to a visual other than the default one, as the test above
    // checks for the same request.
    PIXELFORMATDESCRIPTOR pfd = makeRequest(24, 8, 16, 0, 0, PFD_DOUBLEBUFFER);
    int format = ChoosePixelFormat(dc, &pfd);
    ASSERT_NE(format, 0);
    EXPECT_TRUE(SetPixelFormat(dc, format, &pfd));
    RECT rect = {};
    // Read after SetPixelFormat through the handle from before it, so both the handle and the
    // position have to outlast the change.
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, 7);
    EXPECT_EQ(rect.top, 9);
    EXPECT_EQ(rect.right - rect.left, 40);
    ReleaseDC(window, dc);
}

// Draws a line of text and inspects the pixels, then measures how far a space moves the raster
// position.
TEST(FontTest, GlyphListsDrawText) {
    GlWindow gl;
    ASSERT_TRUE(gl.open(128, 64, makeRequest(24, 0, 16, 0, 0, PFD_DOUBLEBUFFER)));
    HDC dc = gl.dc;
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    GLuint base = glGenLists(256);
    ASSERT_NE(base, 0u);
    // Builds one list per character code, so list base + code draws that character.
    ASSERT_TRUE(wglUseFontBitmapsA(dc, 0, 256, base));
    EXPECT_TRUE(glIsList(base + 'F'));

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit equals one pixel in the 128 by 64 window, with the origin at the bottom left.
    // Raster positions and rows read back can therefore be compared directly.
    glOrtho(0, 128, 0, 64, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1, 1, 1);
    // The raster position takes on the current colour when it is set, so glColor3f has to come
    // before it.
    glRasterPos2i(4, 40);
    const char text[] = "FPS: 0.0";
    // glCallLists adds this base to each byte of the text: 'F' is 70, so it calls list base + 70.
    glListBase(base);
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
    glFinish();

    static unsigned char pixels[128 * 64 * 3];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 128, 64, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    int lit = 0, litLeftHalf = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            // The text is white on black, so the red byte alone tells whether a pixel is lit. The
            // index relies on rows of 128 * 3 = 384 bytes without padding.
            if (pixels[(y * 128 + x) * 3] > 128) {
                ++lit;
                // Counts lit pixels in rows 30 to 59 over the full width, a band around the
                // baseline at 40. It equals lit when nothing was drawn above or below the text.
                if (y >= 30 && y < 60) ++litLeftHalf;
            }
        }
    }
    EXPECT_GT(lit, 40) << "eight glyphs light a fair number of pixels";
    EXPECT_EQ(lit, litLeftHalf) << "all of them on the text line";

    // A space draws nothing but moves the raster position on by one cell.
    float afterTight[4] = {};
    float afterSpaced[4] = {};
    glRasterPos2i(4, 10);
    glCallLists(2, GL_UNSIGNED_BYTE, "AA");
    glGetFloatv(GL_CURRENT_RASTER_POSITION, afterTight);
    glRasterPos2i(4, 10);
    glCallLists(3, GL_UNSIGNED_BYTE, "A A");
    glGetFloatv(GL_CURRENT_RASTER_POSITION, afterSpaced);
    // Both strings start at x = 4. With a cell of 8, "AA" ends at 20 and "A A" at 28, and the
    // difference is again 8. This needs a font whose space is as wide as its A.
    float cell = (afterTight[0] - 4.0f) / 2.0f;
    EXPECT_GT(cell, 0.0f);
    EXPECT_FLOAT_EQ(afterSpaced[0] - afterTight[0], cell) << "the space keeps its advance";
    glDeleteLists(base, 256);

    // Without a current context there is nothing to build lists in.
    wglMakeCurrent(dc, nullptr);
    // The DC is still valid here, so the missing context is the sole reason to fail.
    EXPECT_FALSE(wglUseFontBitmapsA(dc, 0, 256, 1));
}

// Draws characters first..last one per 24-pixel column on the row at baseline y through the lists at base.
void drawGlyphRow(GLuint base, int first, int last, int y) {
    for (int c = first; c <= last; ++c) {
        // Rows hold 40 characters and lie 24 pixels apart. Starting from '!' (33), 'I' (73) has
        // offset 40 and so begins the second row at x = 4, y - 24. The last column starts at 4 +
        // 39 * 24 = 940, inside the 1000-pixel window.
        glRasterPos2i(4 + (c - first) % 40 * 24, y - (c - first) / 40 * 24);
        glCallList(base + GLuint(c));
    }
}

// Renders both sets of lists with the same code at the same positions, so the two images can be
// compared index by index.
TEST(FontTest, GlyphListsMatchTheXServersGlyphs) {
    // Mesa's glXUseXFont draws the same font glyph by glyph: every printable
    // character must come out pixel for pixel the same, in the same place.
    const int width = 1000, height = 200;
    GlWindow gl;
    ASSERT_TRUE(gl.open(width, height, makeRequest(24, 0, 16, 0, 0, PFD_DOUBLEBUFFER)));
    SelectObject(gl.dc, GetStockObject(SYSTEM_FONT));
    GLuint ours = glGenLists(256);
    GLuint reference = glGenLists(256);
    ASSERT_TRUE(wglUseFontBitmapsA(gl.dc, 0, 256, ours));
    XFontStruct* font = x11LoadSystemFont(x11Display());
    ASSERT_NE(font, nullptr);
    glXUseXFont(font->fid, 0, 256, int(reference));
    // The display lists hold their own copies of the bitmaps, so the font can be freed as soon as
    // they are built.
    XFreeFont(x11Display(), font);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1, 1, 1);
    // Static because the two images take 400000 bytes, a lot for the stack.
    static unsigned char pixels[2][width * height];
    for (int pass = 0; pass < 2; ++pass) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        drawGlyphRow(pass == 0 ? ours : reference, '!', '~', height - 30);
        glFinish();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // No swap happens between drawing and reading, so the image is in the back buffer.
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RED, GL_UNSIGNED_BYTE, pixels[pass]);
    }
    int lit = 0, differing = 0;
    for (int i = 0; i < width * height; ++i) {
        lit += pixels[0][i] > 128 ? 1 : 0;
        differing += (pixels[0][i] > 128) != (pixels[1][i] > 128) ? 1 : 0;
    }
    // '!' (33) to '~' (126) are 94 characters, so at least 753 pixels must be lit in total.
    // Without this floor two blank images would count as a match.
    EXPECT_GT(lit, 94 * 8) << "every printable glyph lights some pixels";
    EXPECT_EQ(differing, 0);

    // The same advance after every printable glyph.
    for (int c = '!'; c <= '~'; ++c) {
        // Equal pixels do not prove equal advances, because drawGlyphRow sets the position anew
        // for each glyph. Here each list starts from x = 10 and the end positions must agree
        // exactly.
        float afterOurs[4] = {}, afterReference[4] = {};
        glRasterPos2i(10, 10);
        glCallList(ours + GLuint(c));
        glGetFloatv(GL_CURRENT_RASTER_POSITION, afterOurs);
        glRasterPos2i(10, 10);
        glCallList(reference + GLuint(c));
        glGetFloatv(GL_CURRENT_RASTER_POSITION, afterReference);
        EXPECT_EQ(afterOurs[0], afterReference[0]) << "character " << char(c);
    }
    glDeleteLists(ours, 256);
    glDeleteLists(reference, 256);
}

// On the test's own server, whatever it lists: swap control is offered exactly when the
// screen's own list names it, and asking never fails differently from what that promises.
TEST(SwapControlTest, OnThisServerItFollowsTheScreensList) {
    GlWindow gl;
    ASSERT_TRUE(gl.open(16, 16, makeRequest(24, 0, 16, 0, 0, PFD_DOUBLEBUFFER)));
    glewInit();
    const char* extensions = glXQueryExtensionsString(x11Display(), DefaultScreen(x11Display()));
    ASSERT_NE(extensions, nullptr);
    const std::string list = std::string(" ") + extensions + " ";
    const bool listed = list.find(" GLX_EXT_swap_control ") != std::string::npos ||
                        list.find(" GLX_MESA_swap_control ") != std::string::npos;
    EXPECT_EQ(platformHasSwapControl(), listed);
    EXPECT_EQ(WGLEW_EXT_swap_control, listed);
    EXPECT_EQ(wglSwapIntervalEXT(0), listed ? TRUE : FALSE);
    EXPECT_EQ(wglGetSwapIntervalEXT(), listed ? 0 : 1);
    EXPECT_TRUE(SwapBuffers(gl.dc));
}

// A server with or without swap control, faked in this process below: the screen's extension
// list, the entry points glXGetProcAddress hands out, and the interval glXQueryDrawable reads.
struct FakeSwapServer {
    const char* extensions;  // null: the real server answers everything
    bool entryPoints;        // glXGetProcAddress finds the swap-control functions
    GLXDrawable extDrawable;
    int extInterval;   // of extDrawable, set through GLX_EXT_swap_control
    int mesaInterval;  // of the current drawable, through GLX_MESA_swap_control
    int extCalls, mesaCalls;
};
FakeSwapServer fakeSwapServer = {};

void fakeSwapIntervalExt(Display*, GLXDrawable drawable, int interval) {
    ++fakeSwapServer.extCalls;
    fakeSwapServer.extDrawable = drawable;
    fakeSwapServer.extInterval = interval;
}

int fakeSwapIntervalMesa(unsigned interval) {
    ++fakeSwapServer.mesaCalls;
    fakeSwapServer.mesaInterval = static_cast<int>(interval);
    return 0;
}

int fakeGetSwapIntervalMesa() {
    ++fakeSwapServer.mesaCalls;
    return fakeSwapServer.mesaInterval;
}

// The real function of that name in the libraries after this program.
template <typename Function>
Function realGlx(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// These replace libGL's functions for the whole program; without a fake they pass every call on.
extern "C" const char* glXQueryExtensionsString(Display* display, int screen) {
    if (fakeSwapServer.extensions) return fakeSwapServer.extensions;
    static auto real = realGlx<const char* (*)(Display*, int)>("glXQueryExtensionsString");
    return real(display, screen);
}

extern "C" void (*glXGetProcAddress(const GLubyte* name))(void) {
    typedef void (*Entry)(void);
    if (fakeSwapServer.extensions) {
        const char* text = reinterpret_cast<const char*>(name);
        const struct { const char* name; Entry entry; } fakes[] = {
            {"glXSwapIntervalEXT", reinterpret_cast<Entry>(&fakeSwapIntervalExt)},
            {"glXSwapIntervalMESA", reinterpret_cast<Entry>(&fakeSwapIntervalMesa)},
            {"glXGetSwapIntervalMESA", reinterpret_cast<Entry>(&fakeGetSwapIntervalMesa)},
        };
        for (const auto& fake : fakes) {
            if (std::strcmp(text, fake.name) == 0) return fakeSwapServer.entryPoints ? fake.entry : nullptr;
        }
    }
    static auto real = realGlx<Entry (*)(const GLubyte*)>("glXGetProcAddress");
    return real(name);
}

extern "C" void glXQueryDrawable(Display* display, GLXDrawable drawable, int attribute, unsigned* value) {
    if (fakeSwapServer.extensions && attribute == 0x20F1 /* GLX_SWAP_INTERVAL_EXT */) {
        *value = static_cast<unsigned>(drawable == fakeSwapServer.extDrawable ? fakeSwapServer.extInterval : 1);
        return;
    }
    static auto real = realGlx<void (*)(Display*, GLXDrawable, int, unsigned*)>("glXQueryDrawable");
    real(display, drawable, attribute, value);
}

namespace {

struct SwapServerCase {
    const char* name;
    const char* extensions;
    bool entryPoints;
    int offered;  // 0 none, 1 through GLX_EXT_swap_control, 2 through GLX_MESA_swap_control
};

const SwapServerCase swapServerCases[] = {
    {"only look-alike names", "GLX_ARB_create_context GLX_SGI_swap_control GLX_EXT_swap_control_tear "
                              "GLX_XGLX_MESA_swap_control", true, 0},
    {"empty list", "", true, 0},
    {"GLX_EXT_swap_control", "GLX_ARB_create_context GLX_EXT_swap_control", true, 1},
    {"GLX_MESA_swap_control", "GLX_MESA_swap_control GLX_ARB_create_context", true, 2},
    {"both: the drawable's own interval", "GLX_MESA_swap_control GLX_EXT_swap_control", true, 1},
    {"listed without entry points", "GLX_EXT_swap_control GLX_MESA_swap_control", false, 0},
};

// Collects what went wrong in a child process, one line each on standard error.
struct ChildChecks {
    int failures = 0;
    void check(bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "failed: %s\n", what);
            ++failures;
        }
    }
};

// Opens a window on the faked server and uses swap control as the shell does; the number of
// failed checks.
int useSwapControlOn(const SwapServerCase& c) {
    fakeSwapServer = FakeSwapServer{};
    fakeSwapServer.extensions = c.extensions;
    fakeSwapServer.entryPoints = c.entryPoints;
    fakeSwapServer.extInterval = 1;
    fakeSwapServer.mesaInterval = 1;
    ChildChecks checks;
    GlWindow gl;
    if (!gl.open(16, 16, makeRequest(24, 0, 16, 0, 0, PFD_DOUBLEBUFFER))) {
        checks.check(false, "opening the window");
        return checks.failures;
    }
    glewInit();
    const bool offered = c.offered != 0;
    checks.check(platformHasSwapControl() == offered, "platformHasSwapControl says what the server offers");
    checks.check(WGLEW_EXT_swap_control == offered, "WGLEW_EXT_swap_control says what the server offers");
    checks.check(wglGetSwapIntervalEXT() == 1, "the interval reads 1 before it is set");
    checks.check(wglSwapIntervalEXT(0) == (offered ? TRUE : FALSE), "setting 0 succeeds exactly when offered");
    checks.check(wglGetSwapIntervalEXT() == (offered ? 0 : 1), "the interval reads back as set");
    checks.check(wglSwapIntervalEXT(3) == (offered ? TRUE : FALSE), "setting 3 succeeds exactly when offered");
    checks.check(wglSwapIntervalEXT(-1) == FALSE, "a negative interval is refused");
    checks.check(wglGetSwapIntervalEXT() == (offered ? 3 : 1), "a refused interval leaves the last one");
    if (c.offered == 1) {
        checks.check(fakeSwapServer.extDrawable == glXGetCurrentDrawable(), "the interval is the window's own");
        checks.check(fakeSwapServer.mesaCalls == 0, "GLX_MESA_swap_control is left alone");
    }
    if (c.offered == 2) checks.check(fakeSwapServer.extCalls == 0, "GLX_EXT_swap_control is left alone");
    if (!offered) {
        checks.check(fakeSwapServer.extCalls + fakeSwapServer.mesaCalls == 0, "nothing is called unoffered");
    }
    checks.check(SwapBuffers(gl.dc) == TRUE, "SwapBuffers");

    // Without a current context there is no drawable to ask: the interval reads as the usual
    // default, tied to the retrace, cannot be set, and nothing reaches the server.
    const int calls = fakeSwapServer.extCalls + fakeSwapServer.mesaCalls;
    checks.check(wglMakeCurrent(gl.dc, nullptr) == TRUE, "releasing the context");
    checks.check(wglGetSwapIntervalEXT() == 1, "without a current context the interval reads 1");
    checks.check(wglSwapIntervalEXT(0) == FALSE, "without a current context nothing is set");
    checks.check(fakeSwapServer.extCalls + fakeSwapServer.mesaCalls == calls, "nothing called without one");
    return checks.failures;
}

// Each server in a fresh process (the layer reads a screen's list once per connection), started
// anew rather than forked so that it opens its own X connection.
TEST(SwapControlDeathTest, OffersAndSetsTheIntervalExactlyAsTheServerAllows) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    for (const SwapServerCase& c : swapServerCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(std::_Exit(useSwapControlOn(c) == 0 ? 0 : 1), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
