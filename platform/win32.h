#pragma once

// The one include for shell/ and scene/: the Win32, GDI, WGL, OpenGL, GLU and
// GLEW names they use. On Windows these are the system's own headers; on Linux
// they are our own subset, implemented over Xlib, GLX and XRandR (platform/linux)
// or by the test double (tests/support).

#if defined(_WIN32)
#include <windows.h>
#include <GL/glew.h>
#include <GL/wglew.h>
#include <GL/glu.h>
#else
#include "platform/linux/win32_api.h"
#endif
