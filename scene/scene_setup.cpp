#include "scene/scene_setup.h"

#include "platform/win32.h"
#include "scene/camera.h"
#include "scene/render_frame.h"
#include "shell/app_settings.h"

// Enables the one light and sets the fixed light and material colours.
void setupLighting() {
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
}

// Places the camera 600 units above the planet, looking almost straight down.
void placeCamera() {
    camera.position.z = 600.0f;
    camera.pitch = -pitchClamp;
}

// Builds the 256 glyph display lists of the system font into fontListBase.
void createFontLists() {
    SelectObject(shellState.deviceContext, GetStockObject(SYSTEM_FONT));
    fontListBase = glGenLists(256);
    wglUseFontBitmapsA(shellState.deviceContext, 0, 256, fontListBase);
}

// Deletes the glyph display lists.
void deleteFontLists() {
    glDeleteLists(fontListBase, 256);
    fontListBase = 0;
}
