#pragma once

#include <cstdint>

// Time spent inside the OpenGL driver's own start-up work, so that the window
// step can be split into the program's part and the driver's. The program's
// calls reach the timers through the linker's --wrap (bench/CMakeLists.txt);
// nothing else changes.
struct DriverCallTimes {
    int64_t loadingNs;  // the first config query (it loads the driver and reads the server's configs),
                        // and the extension loader's entry-point lookup; later config queries are the program's
    int64_t contextNs;  // context creation and making a context current
};

extern DriverCallTimes driverCallTimes;
