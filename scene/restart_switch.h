#pragma once

// restartEnabled, the one primitive-restart switch the strip builder and the renderer read.

#include "platform/win32.h"

// The primitive-restart switch: it is GLEW's availability flag for
// GL_NV_primitive_restart, so extension loading sets it from the context. The
// driver may overwrite it once after that; the strip builder and the renderer
// both read this one flag.
inline GLboolean& restartEnabled = __GLEW_NV_primitive_restart;
