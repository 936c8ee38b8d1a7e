#pragma once

// The demo's driver: the strip width it runs with and runDemo, the whole program from the
// command line to the last teardown.

#include <cstdint>

// Quads per strip of the planet's faces; 12 unless argument 1 says otherwise.
extern int32_t stripWidth;

// Checks the command line, opens the window, builds and uploads the planet,
// runs the message loop and tears everything down in reverse. Returns the
// exit status: 0 after a normal run, 2 for a bad command line, 1 when the
// window, the context or the buffer extension is missing.
int runDemo();
