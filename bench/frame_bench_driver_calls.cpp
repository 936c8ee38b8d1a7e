// Timers around the GLX calls in which the driver does its start-up work. Each
// wrapper reads the clock twice and calls the real function.

#include "bench/frame_bench_driver_calls.h"

#include <GL/glx.h>

#include "bench/frame_bench_clock.h"

DriverCallTimes driverCallTimes = {};

extern "C" {

GLXFBConfig* __real_glXChooseFBConfig(Display* display, int screen, const int* attributes, int* count);
GLXContext __real_glXCreateNewContext(Display* display, GLXFBConfig config, int renderType, GLXContext share,
                                      Bool direct);
Bool __real_glXMakeContextCurrent(Display* display, GLXDrawable draw, GLXDrawable read, GLXContext context);
Bool __real_glXMakeCurrent(Display* display, GLXDrawable drawable, GLXContext context);

// Times the first glXChooseFBConfig as loading; later ones only sort the configs the driver has.
GLXFBConfig* __wrap_glXChooseFBConfig(Display* display, int screen, const int* attributes, int* count) {
    static bool loaded = false;
    if (loaded) {
        return __real_glXChooseFBConfig(display, screen, attributes, count);
    }
    loaded = true;
    int64_t start = monotonicNanoseconds();
    GLXFBConfig* configs = __real_glXChooseFBConfig(display, screen, attributes, count);
    driverCallTimes.loadingNs += monotonicNanoseconds() - start;
    return configs;
}

// Times glXCreateNewContext as context creation.
GLXContext __wrap_glXCreateNewContext(Display* display, GLXFBConfig config, int renderType, GLXContext share,
                                      Bool direct) {
    int64_t start = monotonicNanoseconds();
    GLXContext context = __real_glXCreateNewContext(display, config, renderType, share, direct);
    driverCallTimes.contextNs += monotonicNanoseconds() - start;
    return context;
}

// Times glXMakeContextCurrent as context creation.
Bool __wrap_glXMakeContextCurrent(Display* display, GLXDrawable draw, GLXDrawable read, GLXContext context) {
    int64_t start = monotonicNanoseconds();
    Bool made = __real_glXMakeContextCurrent(display, draw, read, context);
    driverCallTimes.contextNs += monotonicNanoseconds() - start;
    return made;
}

// Times glXMakeCurrent as context creation.
Bool __wrap_glXMakeCurrent(Display* display, GLXDrawable drawable, GLXContext context) {
    int64_t start = monotonicNanoseconds();
    Bool made = __real_glXMakeCurrent(display, drawable, context);
    driverCallTimes.contextNs += monotonicNanoseconds() - start;
    return made;
}

}  // extern "C"
