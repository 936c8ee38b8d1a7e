// The GL and GLEW entry points the shell calls, so its tests need no libGL.
// They take their C linkage from the declarations in glew.h.

#include <cstdio>

#include "tests/support/platform_double.h"

// Records the viewport.
void GLAPIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    char text[96];
    std::snprintf(text, sizeof(text), "glViewport(%d, %d, %d, %d)", x, y, width, height);
    logCall(text);
    platformDouble.viewport[0] = x;
    platformDouble.viewport[1] = y;
    platformDouble.viewport[2] = width;
    platformDouble.viewport[3] = height;
}

// Records the two alignments.
void GLAPIENTRY glPixelStorei(GLenum pname, GLint param) {
    const char* name = pname == GL_UNPACK_ALIGNMENT ? "GL_UNPACK_ALIGNMENT"
                       : pname == GL_PACK_ALIGNMENT ? "GL_PACK_ALIGNMENT"
                                                    : "other";
    logCall("glPixelStorei(" + std::string(name) + ", " + std::to_string(param) + ")");
    if (pname == GL_UNPACK_ALIGNMENT) {
        platformDouble.unpackAlignment = param;
    } else if (pname == GL_PACK_ALIGNMENT) {
        platformDouble.packAlignment = param;
    }
}

// Counts the wait.
void GLAPIENTRY glFinish() {
    logCall("glFinish");
    ++platformDouble.finishCalls;
}

// Loads the (scripted) extension flags; needs a current context, as GLEW does.
// (Our header maps glewInit() to platformGlewInit, the name defined here.)
GLenum GLEWAPIENTRY glewInit() {
    logCall("glewInit");
    if (platformDouble.failGlewInit || platformDouble.currentContext == nullptr) {
        platformDouble.glewInitialised = false;
        return GLEW_ERROR_NO_GL_VERSION;
    }
    platformDouble.glewInitialised = true;
    return GLEW_OK;
}
