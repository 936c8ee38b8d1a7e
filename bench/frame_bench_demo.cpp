// The demo under measurement: the driver's own start-up steps and the scene's
// renderFrame, called from the shell's message loop. Only the frame handler
// differs: it pins the camera to the view being timed, calls renderFrame, then
// waits for the frame with glFinish and an XSync (the X server has taken the
// picture) and records the time. When the driver takes turns with the baseline,
// the handler waits for its turn at its end, so a frame's time runs from the
// turn through the loop's message check and the whole renderFrame to the end of
// that sync.

#include <cstdio>

#include "bench/frame_bench_child_options.h"
#include "bench/frame_bench_clock.h"
#include "bench/frame_bench_driver_calls.h"
#include "bench/frame_bench_result.h"
#include "bench/frame_bench_turns.h"
#include "bench/frame_bench_views.h"
#include "planet/face_strips.h"
#include "platform/linux/x11_internal.h"
#include "platform/win32.h"
#include "scene/camera.h"
#include "scene/frame_heap_linux.h"
#include "scene/frustum.h"
#include "scene/planet_upload.h"
#include "scene/render_frame.h"
#include "scene/restart_switch.h"
#include "scene/scene_setup.h"
#include "shell/app_settings.h"
#include "shell/app_window.h"
#include "shell/message_loop.h"

namespace {

// Progress of the timed frames and what has been measured so far.
struct DemoBench {
    ChildOptions options;
    int view;          // index into benchViews
    int frameInView;   // frames drawn in the current view, warm-up included
    int64_t frameStart;  // end of the previous frame, or the grant of this one; 0 before the first
    int64_t cpuStart;    // processor time at frameStart
    long faultsStart;    // minor page faults at frameStart
    bool sawFirstSwap;
    bool driverGone;   // the turn pipe broke before the last frame
    RunResult result;
};

DemoBench bench;

// The real buffer entry points while the upload timers stand in for them.
struct UploadTimers {
    PFNGLGENBUFFERSARBPROC genBuffers;
    PFNGLBINDBUFFERARBPROC bindBuffer;
    PFNGLBUFFERDATAARBPROC bufferData;
    int64_t nanoseconds;  // time spent inside them
};

UploadTimers uploadTimers;

// Times glGenBuffersARB.
void GLAPIENTRY timedGenBuffers(GLsizei n, GLuint* buffers) {
    int64_t start = monotonicNanoseconds();
    uploadTimers.genBuffers(n, buffers);
    uploadTimers.nanoseconds += monotonicNanoseconds() - start;
}

// Times glBindBufferARB.
void GLAPIENTRY timedBindBuffer(GLenum target, GLuint buffer) {
    int64_t start = monotonicNanoseconds();
    uploadTimers.bindBuffer(target, buffer);
    uploadTimers.nanoseconds += monotonicNanoseconds() - start;
}

// Times glBufferDataARB.
void GLAPIENTRY timedBufferData(GLenum target, GLsizeiptrARB size, const void* data, GLenum usage) {
    int64_t start = monotonicNanoseconds();
    uploadTimers.bufferData(target, size, data, usage);
    uploadTimers.nanoseconds += monotonicNanoseconds() - start;
}

// Routes the loader's buffer entry points through the timers, so uploadPlanet runs unchanged.
void startUploadTimers() {
    uploadTimers = UploadTimers{__glewGenBuffersARB, __glewBindBufferARB, __glewBufferDataARB, 0};
    __glewGenBuffersARB = timedGenBuffers;
    __glewBindBufferARB = timedBindBuffer;
    __glewBufferDataARB = timedBufferData;
}

// Puts the real entry points back; frames never go through the timers.
void stopUploadTimers() {
    __glewGenBuffersARB = uploadTimers.genBuffers;
    __glewBindBufferARB = uploadTimers.bindBuffer;
    __glewBufferDataARB = uploadTimers.bufferData;
}

}  // namespace

extern "C" GLenum GLEWAPIENTRY __real_glewInit();

// Times the extension loader's entry-point lookup as the driver's loading.
extern "C" GLenum GLEWAPIENTRY __wrap_glewInit() {
    int64_t start = monotonicNanoseconds();
    GLenum result = __real_glewInit();
    driverCallTimes.loadingNs += monotonicNanoseconds() - start;
    return result;
}

namespace {

// Copies whose bounding spheres pass the frustum planes of the frame just drawn.
int copiesPassingCulling() {
    int count = 0;
    for (const PlanetInstance& copy : planetInstances) {
        count += sphereVisible(copy.translation, planetBoundingRadius) ? 1 : 0;
    }
    return count;
}

// The frame handler: the scene's frame at the pinned view, bounded by glFinish and XSync.
void timedFrame() {
    const BenchView& view = benchViews[bench.view];
    camera.position = view.position;
    camera.yaw = view.yaw;
    camera.pitch = view.pitch;
    renderFrame();
    if (!bench.sawFirstSwap) {
        bench.result.firstFrameMs = millisecondsBetween(bench.options.spawnedNs, monotonicNanoseconds());
        bench.sawFirstSwap = true;
    }
    glFinish();
    // Why: a swap only queues the picture for the X server. Without the sync a
    // server still copying one child's picture would be waited for by the other
    // child's next round trip (the demo reads the cursor every frame), charging
    // one program for the other's frame.
    XSync(x11Display(), False);
    int64_t now = monotonicNanoseconds();
    int64_t cpu = processCpuNanoseconds();
    long faults = minorPageFaults();
    ViewFrames& frames = bench.result.views[bench.view];
    if (bench.frameInView >= bench.options.warmup && bench.frameStart != 0) {
        frames.frameMs.push_back(millisecondsBetween(bench.frameStart, now));
        frames.cpuMs.push_back(millisecondsBetween(bench.cpuStart, cpu));
        frames.faults.push_back(double(faults - bench.faultsStart));
    }
    ++bench.frameInView;
    bool last = false;
    if (bench.frameInView == bench.options.warmup + bench.options.frames) {
        frames.copiesDrawn = copiesPassingCulling();
        bench.frameInView = 0;
        ++bench.view;
        last = bench.view == benchViewCount;
    }
    if (!endTurn(bench.options) || last || !waitForTurn(bench.options)) {
        bench.view = benchViewCount - 1;
        bench.driverGone = !last;
        closeAppWindow();
        return;
    }
    bench.frameStart = monotonicNanoseconds();
    bench.cpuStart = processCpuNanoseconds();
    bench.faultsStart = minorPageFaults();
}

// Reports a missing piece of the graphics set-up and puts the desktop back.
int failGraphics(const char* text) {
    std::fprintf(stderr, "frame_bench_demo: %s\n", text);
    destroyAppWindow();
    return 1;
}

}  // namespace

// Runs the demo's start-up and timed frames for one strip width and join form; one result line.
int main(int argc, char** argv) {
    int64_t mainNs = monotonicNanoseconds();
    // The heap as the program sets it up (scene/main_linux.cpp).
    keepFrameScratchMapped();
    char error[512];
    if (!parseChildOptions(argc, argv, &bench.options, error, sizeof error)) {
        std::fprintf(stderr, "frame_bench_demo: %s\n", error);
        return 2;
    }
    const ChildOptions& options = bench.options;
    shellState.instance = GetModuleHandleA(nullptr);

    // The driver's steps, in its order.
    appSettings.swapInterval = 0;
    appSettings.refreshRate = 100;
    if (!createAppWindow("test", 0)) {
        return failGraphics("could not open the full-screen window with an OpenGL context (is DISPLAY an X server with GLX?)");
    }
    if (!GLEW_ARB_vertex_buffer_object) {
        return failGraphics("the OpenGL context lacks GL_ARB_vertex_buffer_object");
    }
    int64_t windowNs = monotonicNanoseconds();
    DriverCallTimes driverTimes = driverCallTimes;
    if (options.restart && !restartEnabled) {
        return failGraphics("primitive restart asked for, but the context lacks GL_NV_primitive_restart");
    }
    restartEnabled = GLboolean(options.restart);

    startUploadTimers();
    int64_t planetStart = monotonicNanoseconds();
    uploadPlanet(options.width, restartEnabled != 0);
    int64_t planetEnd = monotonicNanoseconds();
    stopUploadTimers();

    setupLighting();
    placeCamera();
    createFontLists();

    bench.result.role = "demo";
    bench.result.width = options.width;
    bench.result.restart = options.restart;
    bench.result.startupMs = millisecondsBetween(options.spawnedNs, mainNs);
    bench.result.windowMs = millisecondsBetween(mainNs, windowNs);
    bench.result.loadingMs = double(driverTimes.loadingNs) * 1e-6;
    bench.result.contextMs = double(driverTimes.contextNs) * 1e-6;
    bench.result.uploadMs = double(uploadTimers.nanoseconds) * 1e-6;
    bench.result.generationMs = millisecondsBetween(planetStart, planetEnd) - bench.result.uploadMs;

    AppCallbacks callbacks = {handleDemoKey, timedFrame};
    setAppCallbacks(&callbacks);
    bench.result.setupMs = millisecondsBetween(planetEnd, monotonicNanoseconds());
    runMessageLoop();

    if (bench.driverGone) {
        deleteFontLists();
        deletePlanetBuffers();
        return failGraphics("the driver stopped granting frames");
    }
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    bench.result.depthBits = depthBits;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    bench.result.windowWidth = viewport[2];
    bench.result.windowHeight = viewport[3];
    bench.result.indexCount = faceBuffers.indexCount;
    bench.result.vertexCount = faceBuffers.vertexCount;
    bench.result.renderer = std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))) + ", OpenGL " +
                            reinterpret_cast<const char*>(glGetString(GL_VERSION));

    deleteFontLists();
    deletePlanetBuffers();
    destroyAppWindow();
    bench.result.peakKilobytes = peakResidentKilobytes();
    if (!sendResultLine(options.resultFd, formatRunResult(bench.result).c_str())) {
        std::fprintf(stderr, "frame_bench_demo: cannot write the result to descriptor %d\n", options.resultFd);
        return 1;
    }
    return 0;
}
