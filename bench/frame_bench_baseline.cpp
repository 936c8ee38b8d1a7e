// The baseline: the same six face buffers drawn by the least code that can draw
// them. Raw Xlib and GLX for the window and context, no shell, no overlay, no
// frustum test: the projection and camera of the demo, state set once, and per
// frame only bind + pointers + one draw per face per copy. The copies drawn in
// each view are the ones the demo's culling keeps there (benchViews).

#include <X11/Xlib.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <GL/glx.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/frame_bench_child_options.h"
#include "bench/frame_bench_clock.h"
#include "bench/frame_bench_driver_calls.h"
#include "bench/frame_bench_result.h"
#include "bench/frame_bench_turns.h"
#include "bench/frame_bench_views.h"
#include "planet/face_grid.h"
#include "planet/face_strips.h"
#include "scene/frame_heap_linux.h"

namespace {

// The buffer entry points, looked up once the context is current.
struct BufferCalls {
    PFNGLGENBUFFERSPROC genBuffers;
    PFNGLBINDBUFFERPROC bindBuffer;
    PFNGLBUFFERDATAPROC bufferData;
    PFNGLDRAWRANGEELEMENTSPROC drawRangeElements;
    PFNGLPRIMITIVERESTARTINDEXNVPROC primitiveRestartIndex;
};

// The window and its context.
struct BaselineWindow {
    Display* display;
    Window window;
    GLXContext context;
    int width;
    int height;
};

// Where each copy sits: light x, translation, rotation angle and axis, as the scene places them.
struct CopyPlacement {
    float lightX;
    float tx, ty, tz;
    float angle, ax, ay, az;
};

const CopyPlacement copyPlacements[3] = {
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {-1.0f, 250.0f, 0.0f, 0.0f, 49.0f, 3.0f, 1.0f, -2.0f},
    {1.0f, -250.0f, 0.0f, 0.0f, 134.0f, 2.0f, -1.0f, -3.0f},
};

GLuint vertexBuffers[6];
GLuint indexBuffers[6];
BufferCalls calls;

// An attribute of a framebuffer configuration.
int configValue(Display* display, GLXFBConfig config, int attribute) {
    int value = 0;
    glXGetFBConfigAttrib(display, config, attribute, &value);
    return value;
}

// Opens a borderless full-screen window with a double-buffered RGB, 16-bit depth context.
bool openWindow(BaselineWindow* out) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "frame_bench_baseline: cannot open the X display (set DISPLAY to a running X server)\n");
        return false;
    }
    int screen = DefaultScreen(display);
    static const int attributes[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE,
                                     GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                                     GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 16, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &count);
    if (!configs || count == 0) {
        std::fprintf(stderr, "frame_bench_baseline: the X server offers no double-buffered RGB GLX config with depth\n");
        return false;
    }
    // The demo asks for 16 depth bits, no stencil, no alpha: take the same where it exists.
    GLXFBConfig config = configs[0];
    for (int i = 0; i < count; ++i) {
        if (configValue(display, configs[i], GLX_DEPTH_SIZE) == 16 &&
            configValue(display, configs[i], GLX_STENCIL_SIZE) == 0 &&
            configValue(display, configs[i], GLX_ALPHA_SIZE) == 0 && configValue(display, configs[i], GLX_SAMPLES) == 0) {
            config = configs[i];
            break;
        }
    }
    XFree(configs);
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
    if (!visual) {
        std::fprintf(stderr, "frame_bench_baseline: the GLX config has no X visual\n");
        return false;
    }
    Window root = RootWindow(display, screen);
    XSetWindowAttributes windowAttributes = {};
    windowAttributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    windowAttributes.override_redirect = True;
    windowAttributes.event_mask = StructureNotifyMask;
    int width = DisplayWidth(display, screen);
    int height = DisplayHeight(display, screen);
    Window window = XCreateWindow(display, root, 0, 0, unsigned(width), unsigned(height), 0, visual->depth,
                                  InputOutput, visual->visual, CWColormap | CWOverrideRedirect | CWEventMask,
                                  &windowAttributes);
    XFree(visual);
    XMapWindow(display, window);
    XEvent event;
    do {
        XNextEvent(display, &event);
    } while (event.type != MapNotify || event.xmap.window != window);
    GLXContext context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
    if (!context || !glXMakeCurrent(display, window, context)) {
        std::fprintf(stderr, "frame_bench_baseline: cannot create or bind a GLX context\n");
        return false;
    }
    *out = BaselineWindow{display, window, context, width, height};
    return true;
}

// Looks up an entry point; null when the context lacks it.
template <typename Proc>
Proc lookUp(const char* name) {
    return reinterpret_cast<Proc>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// Builds and uploads the six faces as the demo does; generation and upload timed apart.
void buildAndUpload(int width, bool restart, int64_t* generationNs, int64_t* uploadNs) {
    int faces[6][3];
    listCubeFaces(faces);
    for (int f = 0; f < 6; ++f) {
        int64_t a = monotonicNanoseconds();
        buildFaceGrid(faces[f][0], faces[f][1], faces[f][2]);
        FaceArrays arrays = buildFaceStrips(faceGrid, width, restart);
        int64_t b = monotonicNanoseconds();
        calls.genBuffers(1, &vertexBuffers[f]);
        calls.bindBuffer(GL_ARRAY_BUFFER, vertexBuffers[f]);
        calls.bufferData(GL_ARRAY_BUFFER, GLsizeiptr(arrays.vertices.size() * sizeof(ChunkVertex)),
                         arrays.vertices.data(), GL_STATIC_DRAW);
        calls.genBuffers(1, &indexBuffers[f]);
        calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffers[f]);
        calls.bufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(arrays.indices.size() * sizeof(uint16_t)),
                         arrays.indices.data(), GL_STATIC_DRAW);
        int64_t c = monotonicNanoseconds();
        *generationNs += b - a;
        *uploadNs += c - b;
    }
}

// Sets once the state the demo sets every frame: light, material, tests, arrays, restart.
void setFixedState(int width, int height, bool restart) {
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    if (restart) {
        glEnableClientState(GL_PRIMITIVE_RESTART_NV);
        calls.primitiveRestartIndex(restartIndex);
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(50.0, double(width) / double(height), 1.0, 2000.0);
    glMatrixMode(GL_MODELVIEW);
}

// The camera matrix of a view, as gluLookAt builds it with z up.
void viewMatrix(const BenchView& view, float matrix[16]) {
    double cosPitch = std::cos(double(view.pitch));
    float dx = float(std::cos(double(view.yaw)) * cosPitch);
    float dy = float(std::sin(double(view.yaw)) * cosPitch);
    float dz = float(std::sin(double(view.pitch)));
    const Vec3& eye = view.position;
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, eye.x + dx, eye.y + dy, eye.z + dz, 0.0, 0.0, 1.0);
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
}

// One frame: clear, camera, the view's copies face by face, swap.
void drawFrame(const BaselineWindow& window, const float camera[16], int copies, int vertexCount, int indexCount) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadMatrixf(camera);
    for (int c = 0; c < 3; ++c) {
        if (!((copies >> c) & 1)) {
            continue;
        }
        const CopyPlacement& p = copyPlacements[c];
        const float light[4] = {p.lightX, 1.0f, 0.0f, 0.0f};
        glLightfv(GL_LIGHT0, GL_POSITION, light);
        if (c > 0) {
            glPushMatrix();
            glTranslatef(p.tx, p.ty, p.tz);
            glRotatef(p.angle, p.ax, p.ay, p.az);
        }
        for (int f = 0; f < 6; ++f) {
            calls.bindBuffer(GL_ARRAY_BUFFER, vertexBuffers[f]);
            calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffers[f]);
            glNormalPointer(GL_FLOAT, sizeof(ChunkVertex), reinterpret_cast<const void*>(0));
            glVertexPointer(3, GL_FLOAT, sizeof(ChunkVertex), reinterpret_cast<const void*>(12));
            calls.drawRangeElements(GL_TRIANGLE_STRIP, 0, GLuint(vertexCount - 1), indexCount, GL_UNSIGNED_SHORT,
                                    reinterpret_cast<const void*>(0));
        }
        if (c > 0) {
            glPopMatrix();
        }
    }
    glXSwapBuffers(window.display, window.window);
}

}  // namespace

// Measures the baseline for one strip width and join form and reports one result line.
int main(int argc, char** argv) {
    int64_t mainNs = monotonicNanoseconds();
    // The same heap set-up as the demo's, so the two differ only in their code.
    keepFrameScratchMapped();
    ChildOptions options;
    char error[512];
    if (!parseChildOptions(argc, argv, &options, error, sizeof error)) {
        std::fprintf(stderr, "frame_bench_baseline: %s\n", error);
        return 2;
    }
    BaselineWindow window;
    if (!openWindow(&window)) {
        return 1;
    }
    calls.genBuffers = lookUp<PFNGLGENBUFFERSPROC>("glGenBuffers");
    calls.bindBuffer = lookUp<PFNGLBINDBUFFERPROC>("glBindBuffer");
    calls.bufferData = lookUp<PFNGLBUFFERDATAPROC>("glBufferData");
    calls.drawRangeElements = lookUp<PFNGLDRAWRANGEELEMENTSPROC>("glDrawRangeElements");
    calls.primitiveRestartIndex = lookUp<PFNGLPRIMITIVERESTARTINDEXNVPROC>("glPrimitiveRestartIndexNV");
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    bool hasRestart = extensions && std::strstr(extensions, "GL_NV_primitive_restart");
    if (!calls.genBuffers || !calls.bindBuffer || !calls.bufferData || !calls.drawRangeElements ||
        (options.restart && (!hasRestart || !calls.primitiveRestartIndex))) {
        std::fprintf(stderr, "frame_bench_baseline: the context lacks buffer objects, draw-range-elements%s\n",
                     options.restart ? " or GL_NV_primitive_restart" : "");
        return 1;
    }
    int64_t windowNs = monotonicNanoseconds();
    DriverCallTimes driverTimes = driverCallTimes;

    int64_t generationNs = 0, uploadNs = 0;
    buildAndUpload(options.width, options.restart != 0, &generationNs, &uploadNs);
    int64_t planetEnd = monotonicNanoseconds();
    int vertexCount = stripVertexCount(options.width);
    int indexCount = stripIndexCount(options.width, options.restart != 0);
    setFixedState(window.width, window.height, options.restart != 0);

    RunResult result = {};
    result.role = "baseline";
    result.width = options.width;
    result.restart = options.restart;
    result.startupMs = millisecondsBetween(options.spawnedNs, mainNs);
    result.windowMs = millisecondsBetween(mainNs, windowNs);
    result.loadingMs = double(driverTimes.loadingNs) * 1e-6;
    result.contextMs = double(driverTimes.contextNs) * 1e-6;
    result.generationMs = double(generationNs) * 1e-6;
    result.uploadMs = double(uploadNs) * 1e-6;
    result.setupMs = millisecondsBetween(planetEnd, monotonicNanoseconds());

    // A frame runs from the end of the previous one, or from the driver's grant
    // when it takes turns with the demo, to the end of glFinish and an XSync:
    // the X server has taken the picture, so the next turn starts on an idle server.
    bool firstFrame = true;
    int64_t frameStart = 0;
    int64_t cpuStart = 0;
    long faultsStart = 0;
    for (int v = 0; v < benchViewCount; ++v) {
        float camera[16];
        viewMatrix(benchViews[v], camera);
        int copies = benchViews[v].drawnCopies;
        result.views[v].copiesDrawn = copiesInMask(copies);
        for (int frame = 0; frame < options.warmup + options.frames; ++frame) {
            if (!firstFrame) {
                if (!waitForTurn(options)) {
                    std::fprintf(stderr, "frame_bench_baseline: the driver stopped granting frames\n");
                    return 1;
                }
                frameStart = monotonicNanoseconds();
                cpuStart = processCpuNanoseconds();
                faultsStart = minorPageFaults();
            }
            drawFrame(window, camera, copies, vertexCount, indexCount);
            if (firstFrame) {
                result.firstFrameMs = millisecondsBetween(options.spawnedNs, monotonicNanoseconds());
                firstFrame = false;
            }
            glFinish();
            XSync(window.display, False);
            int64_t now = monotonicNanoseconds();
            int64_t cpu = processCpuNanoseconds();
            long faults = minorPageFaults();
            if (frame >= options.warmup && frameStart != 0) {
                result.views[v].frameMs.push_back(millisecondsBetween(frameStart, now));
                result.views[v].cpuMs.push_back(millisecondsBetween(cpuStart, cpu));
                result.views[v].faults.push_back(double(faults - faultsStart));
            }
            frameStart = now;
            cpuStart = cpu;
            faultsStart = faults;
            if (!endTurn(options)) {
                std::fprintf(stderr, "frame_bench_baseline: the driver went away\n");
                return 1;
            }
        }
    }

    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    result.depthBits = depthBits;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    result.windowWidth = viewport[2];
    result.windowHeight = viewport[3];
    result.indexCount = indexCount;
    result.vertexCount = vertexCount;
    result.renderer = std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))) + ", OpenGL " +
                      reinterpret_cast<const char*>(glGetString(GL_VERSION));
    result.peakKilobytes = peakResidentKilobytes();
    glXMakeCurrent(window.display, None, nullptr);
    glXDestroyContext(window.display, window.context);
    XCloseDisplay(window.display);
    if (!sendResultLine(options.resultFd, formatRunResult(result).c_str())) {
        std::fprintf(stderr, "frame_bench_baseline: cannot write the result to descriptor %d\n", options.resultFd);
        return 1;
    }
    return 0;
}
