#include "scene/render_frame.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "planet/face_strips.h"
#include "platform/win32.h"
#include "scene/camera.h"
#include "scene/frustum.h"
#include "scene/restart_switch.h"
#include "shell/app_settings.h"
#include "shell/frame_timer.h"

float lightAngle = 0.0f;

const PlanetInstance planetInstances[3] = {
    {0.0f, {0.0f, 0.0f, 0.0f}, 0.0f, {0.0f, 0.0f, 0.0f}},
    {-1.0f, {250.0f, 0.0f, 0.0f}, 49.0f, {3.0f, 1.0f, -2.0f}},
    {1.0f, {-250.0f, 0.0f, 0.0f}, 134.0f, {2.0f, -1.0f, -3.0f}},
};

uint32_t fontListBase = 0;

namespace {

// Light speed: π/9 radians (20 degrees) per second.
constexpr double lightSpeed = 0.3490658503988659;
constexpr double fullTurn = 6.283185307179586;

// Sets the directional light of a copy: (lightX, cos a, sin a, 0) in the current frame.
void setLight(float lightX, float angle) {
    float light[4] = {lightX, std::cos(angle), std::sin(angle), 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
}

// Sets the light of a transformed copy, moves it into place and draws it unless it is culled.
void drawTransformedCopy(const PlanetInstance& copy, float angle) {
    setLight(copy.lightX, angle);
    glPushMatrix();
    glTranslatef(copy.translation.x, copy.translation.y, copy.translation.z);
    glRotatef(copy.rotationAngle, copy.rotationAxis.x, copy.rotationAxis.y, copy.rotationAxis.z);
    if (sphereVisible(copy.translation, planetBoundingRadius)) {
        drawPlanet();
    }
    glPopMatrix();
}

// Advances the light by the frame time, kept within one turn so it never loses resolution.
void advanceLight() {
    double angle = lightAngle + frameTimer.frameSeconds * lightSpeed;
    if (angle >= fullTurn) {
        angle = std::fmod(angle, fullTurn);
    }
    lightAngle = float(angle);
    // The float nearest to a value just below a full turn can be the turn itself.
    if (double(lightAngle) >= fullTurn) {
        lightAngle = 0.0f;
    }
}

// Draws the white frame-rate line in the top-left corner.
void drawOverlay() {
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glListBase(fontListBase);
    char text[100];
    std::snprintf(text, sizeof text, "FPS: %.1f", frameTimer.framesPerSecond);
    setIdentityTransforms();
    glColor3f(1.0f, 1.0f, 1.0f);
    glRasterPos2f(-0.99f, 0.96f);
    glCallLists(GLsizei(std::strlen(text)), GL_UNSIGNED_BYTE, text);
}

}  // namespace

// Loads a perspective projection from the viewport's aspect; leaves an identity model-view current.
void setPerspective(double nearPlane, double farPlane, double fovY) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    double aspect = double(viewport[2]) / double(viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fovY, aspect, nearPlane, farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Loads identity into both matrices; leaves the model-view matrix current.
void setIdentityTransforms() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Draws the six face buffers with the current model-view matrix.
void drawPlanet() {
    for (int f = 0; f < 6; ++f) {
        glBindBufferARB(GL_ARRAY_BUFFER, faceBuffers.vertexBuffers[f]);
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, faceBuffers.indexBuffers[f]);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        if (restartEnabled) {
            glEnableClientState(GL_PRIMITIVE_RESTART_NV);
            glPrimitiveRestartIndexNV(restartIndex);
        }
        glNormalPointer(GL_FLOAT, sizeof(ChunkVertex), reinterpret_cast<const void*>(0));
        glVertexPointer(3, GL_FLOAT, sizeof(ChunkVertex), reinterpret_cast<const void*>(12));
        if (GLEW_EXT_draw_range_elements) {
            glDrawRangeElementsEXT(GL_TRIANGLE_STRIP, 0, GLuint(faceBuffers.vertexCount - 1), faceBuffers.indexCount,
                                   GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(0));
        } else {
            glDrawElements(GL_TRIANGLE_STRIP, faceBuffers.indexCount, GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(0));
        }
    }
    glBindBufferARB(GL_ARRAY_BUFFER, 0);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Draws one frame, moves the camera, swaps the buffers and closes the frame's timing.
void renderFrame() {
    float angle = lightAngle;
    glClear(litMode ? (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT) : GL_COLOR_BUFFER_BIT);
    setPerspective(1.0, 2000.0, 50.0);

    double cosPitch = std::cos(double(camera.pitch));
    camera.direction.x = float(std::cos(double(camera.yaw)) * cosPitch);
    camera.direction.y = float(std::sin(double(camera.yaw)) * cosPitch);
    camera.direction.z = float(std::sin(double(camera.pitch)));
    const Vec3& eye = camera.position;
    gluLookAt(eye.x, eye.y, eye.z, eye.x + camera.direction.x, eye.y + camera.direction.y,
              eye.z + camera.direction.z, 0.0, 0.0, 1.0);

    extractFrustumPlanes();
    if (litMode) {
        glEnable(GL_LIGHTING);
    }
    setLight(planetInstances[0].lightX, angle);
    if (litMode) {
        glEnable(GL_DEPTH_TEST);
    }
    glEnable(GL_CULL_FACE);

    if (sphereVisible(planetInstances[0].translation, planetBoundingRadius)) {
        drawPlanet();
    }
    drawTransformedCopy(planetInstances[1], angle);
    drawTransformedCopy(planetInstances[2], angle);

    advanceLight();
    drawOverlay();
    updateCamera();
    SwapBuffers(shellState.deviceContext);
    updateFrameTimer();
}
