// Frames drawn for real: the shell's window and context over Mesa under Xvfb,
// the planet uploaded as the driver does it, pixels read back after the swap.

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "planet/face_strips.h"
#include "platform/win32.h"
#include "scene/camera.h"
#include "scene/frustum.h"
#include "scene/planet_upload.h"
#include "scene/render_frame.h"
#include "scene/restart_switch.h"
#include "scene/scene_setup.h"
#include "shell/app_settings.h"
#include "shell/app_window.h"
#include "shell/frame_timer.h"

namespace {

// What one draw call saw of the GL state.
struct DrawRecord {
    bool lighting;
    bool depthTest;
    bool restart;
    GLsizei count;
};

std::vector<DrawRecord> draws;
int restartIndexCalls = 0;
PFNGLDRAWRANGEELEMENTSEXTPROC realDrawRangeElements = nullptr;
PFNGLPRIMITIVERESTARTINDEXNVPROC realPrimitiveRestartIndex = nullptr;

// Stands in for glDrawRangeElementsEXT: records the state, then draws.
void GLAPIENTRY countingDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                          const void* indices) {
    draws.push_back({glIsEnabled(GL_LIGHTING) == GL_TRUE, glIsEnabled(GL_DEPTH_TEST) == GL_TRUE,
                     GLEW_NV_primitive_restart && glIsEnabled(GL_PRIMITIVE_RESTART_NV) == GL_TRUE, count});
    realDrawRangeElements(mode, start, end, count, type, indices);
}

// Stands in for glPrimitiveRestartIndexNV: counts, then sets the index.
void GLAPIENTRY countingPrimitiveRestartIndex(GLuint index) {
    ++restartIndexCalls;
    realPrimitiveRestartIndex(index);
}

// One frame's pixels, RGB, bottom row first.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    // The pixel at column x, row y counted from the top.
    const uint8_t* at(int x, int y) const { return &rgb[3 * (size_t(height - 1 - y) * width + x)]; }
};

GLboolean contextHasRestart = GL_FALSE;

// Opens the window, uploads the planet and builds the font lists once for all tests.
class DrawingEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        appSettings.swapInterval = 0;
        ASSERT_EQ(createAppWindow("test", 0), 1) << "no window or context under this display";
        ASSERT_TRUE(GLEW_ARB_vertex_buffer_object);
        ASSERT_TRUE(GLEW_EXT_draw_range_elements) << "the counting shim replaces glDrawRangeElementsEXT";
        contextHasRestart = restartEnabled;
        realDrawRangeElements = __glewDrawRangeElementsEXT;
        __glewDrawRangeElementsEXT = countingDrawRangeElements;
        if (contextHasRestart) {
            realPrimitiveRestartIndex = __glewPrimitiveRestartIndexNV;
            __glewPrimitiveRestartIndexNV = countingPrimitiveRestartIndex;
        }
        uploadPlanet(12, restartEnabled != 0);
        setupLighting();
        placeCamera();
        createFontLists();
    }

    void TearDown() override {
        deleteFontLists();
        deletePlanetBuffers();
        __glewDrawRangeElementsEXT = realDrawRangeElements;
        if (realPrimitiveRestartIndex) {
            __glewPrimitiveRestartIndexNV = realPrimitiveRestartIndex;
        }
        restartEnabled = contextHasRestart;
        destroyAppWindow();
    }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new DrawingEnvironment);

// Puts the camera, the light and the timer back to the first frame of a run.
void resetToStart(bool lit) {
    camera.yaw = startYaw;
    camera.pitch = -pitchClamp;
    camera.position = {0.0f, 0.0f, 600.0f};
    lightAngle = 0.0f;
    litMode = lit;
    frameTimer.frameSeconds = 0.0;
    frameTimer.framesPerSecond = 0.0;
    frameTimer.meterSeconds = 0.0;
    frameTimer.meterFrames = 0;
    for (uint8_t& key : keyStates.down) key = 0;
}

// Draws one frame with renderFrame and reads back what it presented.
Frame drawFrame() {
    draws.clear();
    restartIndexCalls = 0;
    renderFrame();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    Frame frame;
    frame.width = viewport[2];
    frame.height = viewport[3];
    frame.rgb.assign(size_t(frame.width) * frame.height * 3, 0);
    // Mesa's software path keeps the back buffer's pixels across the swap (its front
    // buffer reads back black under Xvfb), so the presented frame is read from there.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frame.width, frame.height, GL_RGB, GL_UNSIGNED_BYTE, frame.rgb.data());
    return frame;
}

// What a rectangle of the frame holds: lit pixels, pure white ones, distinct grey levels.
struct Census {
    int nonBlack = 0;
    int white = 0;
    int other = 0;  // neither black nor white
    std::set<int> levels;
};

Census census(const Frame& frame, int x0, int y0, int x1, int y1) {
    Census c;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = frame.at(x, y);
            bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
            bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
            c.nonBlack += !black;
            c.white += white;
            c.other += !black && !white;
            c.levels.insert(p[0] << 16 | p[1] << 8 | p[2]);
        }
    }
    return c;
}

TEST(Drawing, StartViewShowsThreeLitShadedPlanets) {
    resetToStart(true);
    Frame frame = drawFrame();
    ASSERT_GT(frame.width, 200);
    ASSERT_GT(frame.height, 200);
    EXPECT_EQ(draws.size(), 18u) << "three copies of six faces";
    for (const DrawRecord& d : draws) {
        EXPECT_TRUE(d.lighting);
        EXPECT_TRUE(d.depthTest);
        EXPECT_EQ(d.count, faceBuffers.indexCount);
    }
    // The first copy fills the middle: the lit half below the centre shows many grey levels.
    int cx = frame.width / 2, cy = frame.height / 2, half = frame.height / 8;
    Census middle = census(frame, cx - half, cy, cx + half, cy + half);
    EXPECT_GT(middle.nonBlack, half * half);
    EXPECT_GT(middle.levels.size(), 30u) << "lit, shaded, not flat";
    EXPECT_GT(middle.other, middle.white);
}

TEST(Drawing, FrameRateTextIsWhiteInTheTopLeftCorner) {
    resetToStart(true);
    Frame frame = drawFrame();
    Census corner = census(frame, 0, 0, frame.width / 8, frame.height / 16);
    EXPECT_GT(corner.white, 20) << "the glyphs of FPS: 0.0";
    EXPECT_EQ(corner.other, 0) << "only white text on black there";
    // The rest of the top band is empty at the start view.
    Census band = census(frame, frame.width / 4, 0, frame.width * 3 / 4, frame.height / 16);
    EXPECT_EQ(band.nonBlack, 0);
}

TEST(Drawing, SpaceSwitchesToWhiteUnlitDrawingWithoutDepthTestAndBack) {
    resetToStart(true);
    handleDemoKey(shellState.window, WM_KEYDOWN, VK_SPACE, 0);
    ASSERT_FALSE(litMode);
    Frame frame = drawFrame();
    ASSERT_EQ(draws.size(), 18u);
    for (const DrawRecord& d : draws) {
        EXPECT_FALSE(d.lighting);
        EXPECT_FALSE(d.depthTest);
    }
    int cx = frame.width / 2, cy = frame.height / 2, half = frame.height / 8;
    Census middle = census(frame, cx - half, cy - half, cx + half, cy + half);
    EXPECT_GT(middle.white, 3 * half * half) << "the planet covers the middle in plain white";
    EXPECT_EQ(middle.other, 0) << "no shading when unlit";

    handleDemoKey(shellState.window, WM_KEYDOWN, VK_SPACE, 0);
    ASSERT_TRUE(litMode);
    resetToStart(true);
    Frame lit = drawFrame();
    for (const DrawRecord& d : draws) {
        EXPECT_TRUE(d.lighting);
        EXPECT_TRUE(d.depthTest);
    }
    EXPECT_GT(census(lit, cx - half, cy, cx + half, cy + half).levels.size(), 30u);
}

TEST(Drawing, RestartAndDegenerateJoinsGiveIdenticalPixels) {
    if (!contextHasRestart) {
        GTEST_SKIP() << "this context has no GL_NV_primitive_restart";
    }
    struct Form {
        GLboolean restart;
        Frame frame;
        int restartCalls;
        bool restartStateAtDraw;
    } forms[2] = {{GL_TRUE, {}, 0, false}, {GL_FALSE, {}, 0, false}};
    for (Form& form : forms) {
        deletePlanetBuffers();
        restartEnabled = form.restart;
        uploadPlanet(12, restartEnabled != 0);
        resetToStart(true);
        form.frame = drawFrame();
        form.restartCalls = restartIndexCalls;
        form.restartStateAtDraw = !draws.empty() && draws.front().restart;
    }
    EXPECT_EQ(forms[0].restartCalls, 18);
    EXPECT_TRUE(forms[0].restartStateAtDraw);
    EXPECT_EQ(forms[1].restartCalls, 0) << "degenerate joins never set the restart index";
    ASSERT_EQ(forms[0].frame.rgb.size(), forms[1].frame.rgb.size());
    EXPECT_TRUE(forms[0].frame.rgb == forms[1].frame.rgb) << "the two forms draw the same triangles";
    int cx = forms[1].frame.width / 2, cy = forms[1].frame.height / 2, half = forms[1].frame.height / 8;
    EXPECT_GT(census(forms[1].frame, cx - half, cy, cx + half, cy + half).levels.size(), 30u) << "a real frame";
    // Back to the context's own form for the other tests.
    deletePlanetBuffers();
    restartEnabled = contextHasRestart;
    uploadPlanet(12, restartEnabled != 0);
}

struct CullCase {
    const char* what;
    Vec3 position;
    float yaw;
    float pitch;
    size_t draws;
};

TEST(Drawing, CopiesOutsideTheFrustumIssueNoDrawCalls) {
    const CullCase cases[] = {
        {"start view: all three copies", {0, 0, 600}, startYaw, -pitchClamp, 18},
        {"looking straight up: all copies behind", {0, 0, 600}, startYaw, pitchClamp, 0},
        {"looking along +x from the centre: copy 3 behind", {0, 0, 0}, 0.0f, 0.0f, 12},
        {"2300 above, looking down: all beyond the far plane", {0, 0, 2300}, startYaw, -pitchClamp, 0},
    };
    for (const CullCase& c : cases) {
        resetToStart(true);
        camera.position = c.position;
        camera.yaw = c.yaw;
        camera.pitch = c.pitch;
        drawFrame();
        EXPECT_EQ(draws.size(), c.draws) << c.what;
    }
}

TEST(Drawing, LightStaysOnTheFirstFrameAndWrapsWithinOneTurn) {
    resetToStart(true);
    drawFrame();
    EXPECT_EQ(lightAngle, 0.0f) << "frameSeconds is 0 on the first frame";

    resetToStart(true);
    lightAngle = 6.2f;
    frameTimer.frameSeconds = 1.0;
    renderFrame();
    EXPECT_GE(lightAngle, 0.0f);
    EXPECT_LT(lightAngle, 6.2831855f);
    EXPECT_NEAR(lightAngle, 6.2 + 0.3490658503988659 - 6.283185307179586, 1e-5);
}

}  // namespace
