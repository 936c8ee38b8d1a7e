// Frames drawn for real: the shell's window and context over Mesa under Xvfb,
// the planet uploaded as the driver does it, pixels read back after the swap.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <set>
#include <string>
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
    bool culling;
    GLint cullFace;
    GLint frontFace;
    bool light0;
    GLfloat lightPosition[4];  // in eye coordinates
    GLfloat modelView[16];
    GLfloat projection[16];
};

std::vector<DrawRecord> draws;
int restartIndexCalls = 0;
PFNGLDRAWRANGEELEMENTSEXTPROC realDrawRangeElements = nullptr;
PFNGLPRIMITIVERESTARTINDEXNVPROC realPrimitiveRestartIndex = nullptr;

// Stands in for glDrawRangeElementsEXT: records the state, then draws.
void GLAPIENTRY countingDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                          const void* indices) {
    DrawRecord record = {glIsEnabled(GL_LIGHTING) == GL_TRUE,
                         glIsEnabled(GL_DEPTH_TEST) == GL_TRUE,
                         GLEW_NV_primitive_restart && glIsEnabled(GL_PRIMITIVE_RESTART_NV) == GL_TRUE,
                         count,
                         glIsEnabled(GL_CULL_FACE) == GL_TRUE,
                         0,
                         0,
                         glIsEnabled(GL_LIGHT0) == GL_TRUE,
                         {},
                         {},
                         {}};
    glGetIntegerv(GL_CULL_FACE_MODE, &record.cullFace);
    glGetIntegerv(GL_FRONT_FACE, &record.frontFace);
    glGetLightfv(GL_LIGHT0, GL_POSITION, record.lightPosition);
    glGetFloatv(GL_MODELVIEW_MATRIX, record.modelView);
    glGetFloatv(GL_PROJECTION_MATRIX, record.projection);
    draws.push_back(record);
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

// Reads back the frame last presented.
Frame readFrame() {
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

// Draws one frame with renderFrame and reads back what it presented.
Frame drawFrame() {
    draws.clear();
    restartIndexCalls = 0;
    renderFrame();
    return readFrame();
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

// Every copy is drawn with back faces culled, lit and depth-tested in lit mode
// and neither when unlit, whatever the frame before left.
TEST(Drawing, EveryCopyIsDrawnWithTheStateOfItsMode) {
    const struct {
        const char* what;
        bool lit;
    } cases[] = {{"lit", true}, {"unlit", false}, {"lit after unlit", true}};
    for (const auto& c : cases) {
        resetToStart(c.lit);
        drawFrame();
        ASSERT_EQ(draws.size(), 18u) << c.what;
        for (const DrawRecord& d : draws) {
            EXPECT_EQ(d.lighting, c.lit) << c.what;
            EXPECT_EQ(d.depthTest, c.lit) << c.what;
            EXPECT_TRUE(d.culling) << c.what << ": back faces are culled";
            EXPECT_EQ(d.cullFace, GL_BACK) << c.what;
            EXPECT_EQ(d.frontFace, GL_CCW) << c.what;
            EXPECT_TRUE(d.light0) << c.what;
        }
    }
}

TEST(Drawing, TheProjectionSpans50DegreesFromNear1ToFar2000) {
    resetToStart(true);
    Frame frame = drawFrame();
    ASSERT_FALSE(draws.empty());
    double f = 1.0 / std::tan(25.0 * 3.141592653589793 / 180.0);
    double aspect = double(frame.width) / double(frame.height);
    double expected[16] = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, -2001.0 / 1999.0, -1, 0, 0, -4000.0 / 1999.0, 0};
    for (const DrawRecord& d : draws) {
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(d.projection[i], expected[i], 1e-5 * (1 + std::fabs(expected[i]))) << "element " << i;
        }
    }
}

// The rotation part of a column-major matrix times v (its transpose when asked).
Vec3 rotateBy(const GLfloat* m, Vec3 v, bool transposed) {
    double in[3] = {v.x, v.y, v.z}, out[3] = {0, 0, 0};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            out[row] += (transposed ? m[row * 4 + col] : m[col * 4 + row]) * in[col];
        }
    }
    return {float(out[0]), float(out[1]), float(out[2])};
}

// Where a point given in the coordinates of modelView lies in the world, the
// view being view (the model-view matrix of the untransformed copy).
Vec3 worldPoint(const GLfloat* view, const GLfloat* modelView, Vec3 p) {
    Vec3 eye = rotateBy(modelView, p, false);
    Vec3 offset = {eye.x + modelView[12] - view[12], eye.y + modelView[13] - view[13], eye.z + modelView[14] - view[14]};
    return rotateBy(view, offset, true);
}

void expectNear(Vec3 got, Vec3 want, double tolerance, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// The eye is at the camera, it looks along the heading and pitch, and the world's
// +z is up on the screen.
TEST(Drawing, TheViewLooksFromTheCameraAlongItsHeading) {
    const struct {
        const char* what;
        Vec3 position;
        float yaw, pitch;
        Vec3 looking;
    } cases[] = {
        {"the start view, almost straight down", {0, 0, 600}, startYaw, -pitchClamp,
         {0, -0.0174524f, -0.9998477f}},
        {"facing +x, level", {-600, 0, 0}, 0.0f, 0.0f, {1, 0, 0}},
        {"facing +y, a little down", {0, -600, 100}, 1.5707964f, -0.2f, {0, 0.9800666f, -0.1986693f}},
        {"facing -x, a little up", {700, 0, -50}, 3.1415927f, 0.1f, {-0.9950042f, 0, 0.0998334f}},
    };
    for (const auto& c : cases) {
        resetToStart(true);
        camera.position = c.position;
        camera.yaw = c.yaw;
        camera.pitch = c.pitch;
        drawFrame();
        ASSERT_FALSE(draws.empty()) << c.what;
        const GLfloat* view = draws.front().modelView;
        expectNear(rotateBy(view, {-view[12], -view[13], -view[14]}, true), c.position, 1e-2, std::string(c.what) + ": the eye");
        expectNear(rotateBy(view, {0, 0, -1}, true), c.looking, 1e-5, std::string(c.what) + ": the view direction");
        Vec3 up = rotateBy(view, {0, 1, 0}, true);
        EXPECT_GT(up.z, 0.0f) << c.what << ": +z is up on the screen";
        Vec3 right = rotateBy(view, {1, 0, 0}, true);
        EXPECT_NEAR(right.z, 0.0f, 1e-5) << c.what << ": the horizon is level";
    }
}

// The light turns in the y-z plane, (x, cos a, sin a) in the world, with each
// copy's own x, and moves on by 20 degrees a second.
TEST(Drawing, TheLightCirclesInTheYZPlaneWithEachCopysOwnX) {
    const float lightX[3] = {0.0f, -1.0f, 1.0f};
    for (float angle : {0.0f, 0.5f, 1.5707964f, 2.5f, 4.0f, 6.0f}) {
        resetToStart(true);
        lightAngle = angle;
        drawFrame();
        ASSERT_EQ(draws.size(), 18u);
        const GLfloat* view = draws.front().modelView;
        for (size_t i = 0; i < draws.size(); ++i) {
            const GLfloat* eye = draws[i].lightPosition;
            EXPECT_EQ(eye[3], 0.0f) << "a directional light";
            Vec3 world = rotateBy(view, {eye[0], eye[1], eye[2]}, true);
            expectNear(world, {lightX[i / 6], std::cos(angle), std::sin(angle)}, 1e-5,
                       "angle " + std::to_string(angle) + ", copy " + std::to_string(i / 6 + 1));
        }
        EXPECT_EQ(lightAngle, angle) << "no time passed";
        frameTimer.frameSeconds = 0.5;
        renderFrame();
        EXPECT_NEAR(lightAngle, angle + 0.17453292f, 1e-6) << "10 degrees in half a second";
    }
}

// The second copy stands at +250 on x turned 49 degrees about (3, 1, -2), the
// third at -250 turned 134 degrees about (2, -1, -3).
TEST(Drawing, TheCopiesStandAtTheirPlacesTurnedAboutTheirAxes) {
    const struct {
        size_t firstDraw;
        Vec3 place;
        double degrees;
        Vec3 axis;
    } cases[] = {{0, {0, 0, 0}, 0.0, {0, 0, 1}}, {6, {250, 0, 0}, 49.0, {3, 1, -2}}, {12, {-250, 0, 0}, 134.0, {2, -1, -3}}};
    resetToStart(true);
    drawFrame();
    ASSERT_EQ(draws.size(), 18u);
    const GLfloat* view = draws.front().modelView;
    for (const auto& c : cases) {
        std::string what = "copy drawn from call " + std::to_string(c.firstDraw);
        const GLfloat* model = draws[c.firstDraw].modelView;
        Vec3 origin = worldPoint(view, model, {0, 0, 0});
        expectNear(origin, c.place, 1e-2, what + ": its centre");
        // The world rotation of the copy, column by column.
        Vec3 columns[3];
        const Vec3 units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int k = 0; k < 3; ++k) {
            Vec3 p = worldPoint(view, model, units[k]);
            columns[k] = {p.x - origin.x, p.y - origin.y, p.z - origin.z};
        }
        double radians = c.degrees * 3.141592653589793 / 180.0;
        double trace = columns[0].x + columns[1].y + columns[2].z;
        EXPECT_NEAR(trace, 1.0 + 2.0 * std::cos(radians), 1e-4) << what << ": the angle";
        double length = std::sqrt(c.axis.x * c.axis.x + c.axis.y * c.axis.y + c.axis.z * c.axis.z);
        double s = 2.0 * std::sin(radians) / length;
        EXPECT_NEAR(columns[1].z - columns[2].y, s * c.axis.x, 1e-4) << what << ": the axis and the sense";
        EXPECT_NEAR(columns[2].x - columns[0].z, s * c.axis.y, 1e-4) << what << ": the axis and the sense";
        EXPECT_NEAR(columns[0].y - columns[1].x, s * c.axis.z, 1e-4) << what << ": the axis and the sense";
    }
}

// The box holding the pixels that are not black in a rectangle; empty when none.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

Box litBox(const Frame& frame, int x0, int y0, int x1, int y1) {
    Box box;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = frame.at(x, y);
            if (p[0] || p[1] || p[2]) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

// Draws text in white with the glyph lists on a cleared frame, away from the corner.
Frame referenceText(const char* text) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    setIdentityTransforms();
    glColor3f(1.0f, 1.0f, 1.0f);
    glRasterPos2f(-0.5f, 0.0f);
    glListBase(fontListBase);
    glCallLists(GLsizei(std::strlen(text)), GL_UNSIGNED_BYTE, text);
    glFinish();
    return readFrame();
}

// The corner shows exactly the glyphs of "FPS: " and the rate to one decimal, in
// white, a few pixels from the top and left edges.
TEST(Drawing, TheFrameRateReadsFpsAndTheRateToOneDecimal) {
    const struct {
        double rate;
        const char* text;
    } cases[] = {{0.0, "FPS: 0.0"}, {12.34, "FPS: 12.3"}, {59.96, "FPS: 60.0"}, {1234.5, "FPS: 1234.5"}};
    for (const auto& c : cases) {
        resetToStart(true);
        frameTimer.framesPerSecond = c.rate;
        Frame frame = drawFrame();
        Box shown = litBox(frame, 0, 0, frame.width / 4, frame.height / 8);
        ASSERT_FALSE(shown.empty()) << c.text;
        EXPECT_LT(shown.left, frame.width / 64) << c.text << ": at the left edge";
        EXPECT_LT(shown.top, frame.height / 32) << c.text << ": at the top edge";
        Frame reference = referenceText(c.text);
        Box expected = litBox(reference, 0, 0, reference.width, reference.height);
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(shown.right - shown.left, expected.right - expected.left) << c.text << ": the text's width";
        ASSERT_EQ(shown.bottom - shown.top, expected.bottom - expected.top) << c.text << ": the text's height";
        int differing = 0;
        for (int y = 0; y <= expected.bottom - expected.top; ++y) {
            for (int x = 0; x <= expected.right - expected.left; ++x) {
                differing += std::memcmp(frame.at(shown.left + x, shown.top + y),
                                         reference.at(expected.left + x, expected.top + y), 3) != 0;
            }
        }
        EXPECT_EQ(differing, 0) << c.text << ": the glyphs or their colour differ";
    }
}

}  // namespace
