// The key handler and the per-frame camera update, over the platform double's
// window (1280x1024 at the origin), cursor and message log.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/camera.h"
#include "shell/app_settings.h"
#include "shell/app_window.h"
#include "shell/frame_timer.h"
#include "shell/message_loop.h"
#include "tests/support/platform_double.h"

namespace {

// Windows virtual-key codes for letters equal their uppercase ASCII values and have no VK_ names,
// so they are spelled out here.
constexpr int keyA = 0x41, keyD = 0x44, keyS = 0x53, keyW = 0x57;
constexpr float twoPi = 6.2831855f;  // the float just above 2π

// Each test starts from one known state: a fresh window, no keys held, lit mode on, the camera at
// height 600 looking level toward -y, and the cursor centred so that nothing turns. The table
// tests call SetUp() again for each row, because camera, keyStates, litMode and frameTimer are
// globals and a row would otherwise start where the last one ended.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetPlatformDouble();
        // The settings are global too; with these zeros the window has the 1280x1024 size that the
        // cursor arithmetic below counts on.
        appSettings.screenWidth = 0;
        appSettings.screenHeight = 0;
        appSettings.bitsPerPixel = 0;
        ASSERT_EQ(createAppWindow("test", 0), 1);
        AppCallbacks callbacks = {handleDemoKey, defaultFrameHandler};
        setAppCallbacks(&callbacks);
        for (uint8_t& key : keyStates.down) key = 0;
        litMode = true;
        // Yaw and direction describe the same heading and have to be set together: startYaw goes
        // with the unit vector (0, -1, 0).
        camera = Camera{startYaw, 0.0f, {0.0f, 0.0f, 600.0f}, {0.0f, -1.0f, 0.0f}};
        // Half a second per frame turns the camera's speed of 100 units per second into the 50
        // units the tables expect.
        frameTimer.frameSeconds = 0.5;
        centreCursor();
    }

    // This writes the double's cursor field directly, so it adds no SetCursorPos to the call log,
    // and the counts below see only calls made by the code under test.
    void centreCursor() { platformDouble.cursor = POINT{640, 512}; }

    // Sends the message straight to the handler, without the message loop. The handler's answer is
    // 1 for every message these tests give it, so the return value does not tell whether a key was
    // used.
    void press(WPARAM key) { EXPECT_EQ(handleDemoKey(shellState.window, WM_KEYDOWN, key, 0), 1); }
    void release(WPARAM key) { EXPECT_EQ(handleDemoKey(shellState.window, WM_KEYUP, key, 0), 1); }
};

struct MoveCase {
    const char* what;
    std::vector<WPARAM> keys;
    Vec3 moved;  // displacement for 0.5 s looking toward -y, level
};

TEST_F(CameraTest, KeysMoveTheCamera) {
    // Forward is tested before back, and the two exclude each other, so forward wins when both are
    // held. Ctrl blocks only the W key: with W, Ctrl and S held the forward test fails and S takes
    // effect. Left and right are summed instead, so a pair cancels, and a forward and a sideways
    // move add up without being scaled back to 50.
    const MoveCase cases[] = {
        {"Up", {VK_UP}, {0, -50, 0}},
        {"W", {keyW}, {0, -50, 0}},
        {"Down", {VK_DOWN}, {0, 50, 0}},
        {"S", {keyS}, {0, 50, 0}},
        {"Up with Down moves forward only", {VK_UP, VK_DOWN}, {0, -50, 0}},
        {"W with S moves forward only", {keyW, keyS}, {0, -50, 0}},
        {"W with Ctrl does not move", {keyW, VK_CONTROL}, {0, 0, 0}},
        {"W with Ctrl and S moves back", {keyW, VK_CONTROL, keyS}, {0, 50, 0}},
        {"Up with Ctrl moves", {VK_UP, VK_CONTROL}, {0, -50, 0}},
        {"S with Ctrl moves", {keyS, VK_CONTROL}, {0, 50, 0}},
        {"D moves right (toward -x when facing -y)", {keyD}, {-50, 0, 0}},
        {"Right moves right", {VK_RIGHT}, {-50, 0, 0}},
        {"A moves left", {keyA}, {50, 0, 0}},
        {"Left moves left", {VK_LEFT}, {50, 0, 0}},
        {"A with D cancel", {keyA, keyD}, {0, 0, 0}},
        {"Left with Right cancel", {VK_LEFT, VK_RIGHT}, {0, 0, 0}},
        {"Up and D together", {VK_UP, keyD}, {-50, -50, 0}},
        {"no key", {}, {0, 0, 0}},
    };
    for (const MoveCase& c : cases) {
        SetUp();
        for (WPARAM key : c.keys) press(key);
        updateCamera();
        EXPECT_NEAR(camera.position.x, c.moved.x, 1e-4) << c.what;
        EXPECT_NEAR(camera.position.y, c.moved.y, 1e-4) << c.what;
        // Compared exactly, unlike x and y: a level direction has z = 0, so not even a rounding
        // error may creep into the height.
        EXPECT_EQ(camera.position.z, 600.0f + c.moved.z) << c.what;
    }
}

// The key table at every quarter heading and one between: forward follows the
// view, and right is always a quarter turn clockwise from it, seen from above.
TEST_F(CameraTest, KeysMoveTheSameWayRelativeToTheViewAtEveryHeading) {
    const float quarter = 1.5707964f;
    // Yaw and forward state the same heading twice because the test sets both in the camera. Right
    // is forward turned clockwise, (x, y) to (y, -x): facing +x, D gives (0, -50); facing +y, it
    // gives (50, 0). On the diagonal each axis gets 50 * 0.7071 = 35.355.
    const struct {
        const char* heading;
        float yaw;
        Vec3 forward;  // unit view direction, level
        WPARAM key;
        float movedX, movedY;  // for 0.5 s
    } cases[] = {
        {"facing +x", 0.0f, {1, 0, 0}, keyW, 50, 0},
        {"facing +x", 0.0f, {1, 0, 0}, keyS, -50, 0},
        {"facing +x", 0.0f, {1, 0, 0}, keyD, 0, -50},
        {"facing +x", 0.0f, {1, 0, 0}, VK_RIGHT, 0, -50},
        {"facing +x", 0.0f, {1, 0, 0}, keyA, 0, 50},
        {"facing +x", 0.0f, {1, 0, 0}, VK_LEFT, 0, 50},
        {"facing +y", quarter, {0, 1, 0}, keyW, 0, 50},
        {"facing +y", quarter, {0, 1, 0}, keyD, 50, 0},
        {"facing +y", quarter, {0, 1, 0}, keyA, -50, 0},
        {"facing -x", 2 * quarter, {-1, 0, 0}, keyS, 50, 0},
        {"facing -x", 2 * quarter, {-1, 0, 0}, keyD, 0, 50},
        {"facing -x", 2 * quarter, {-1, 0, 0}, keyA, 0, -50},
        {"facing -y", startYaw, {0, -1, 0}, keyD, -50, 0},
        {"facing +x+y", quarter / 2, {0.70710677f, 0.70710677f, 0}, keyW, 35.355339f, 35.355339f},
        {"facing +x+y", quarter / 2, {0.70710677f, 0.70710677f, 0}, keyD, 35.355339f, -35.355339f},
        {"facing +x+y", quarter / 2, {0.70710677f, 0.70710677f, 0}, keyA, -35.355339f, 35.355339f},
    };
    for (const auto& c : cases) {
        SetUp();
        camera.yaw = c.yaw;
        camera.direction = c.forward;
        press(c.key);
        updateCamera();
        EXPECT_NEAR(camera.position.x, c.movedX, 1e-3) << c.heading << ", key " << c.key;
        EXPECT_NEAR(camera.position.y, c.movedY, 1e-3) << c.heading << ", key " << c.key;
        EXPECT_EQ(camera.position.z, 600.0f) << c.heading << ", key " << c.key;
    }
}

// The key-up must clear the table entry before the next frame reads it, otherwise the camera would
// run on.
TEST_F(CameraTest, ReleasedKeysStopMoving) {
    press(VK_UP);
    release(VK_UP);
    updateCamera();
    EXPECT_EQ(camera.position.y, 0.0f);
    EXPECT_EQ(keyStates.down[VK_UP], 0);
}

// At the steepest downward pitch the horizontal part of the view direction is tiny. Sideways
// movement must not be scaled by it, so D still covers the full 50 units, while W follows the
// whole direction vector and spends nearly all of its 50 on height.
TEST_F(CameraTest, SidewaysKeepsTheHeightWhileForwardFollowsThePitch) {
    camera.pitch = -pitchClamp;
    camera.direction = {std::cos(camera.yaw) * std::cos(camera.pitch), std::sin(camera.yaw) * std::cos(camera.pitch),
                        std::sin(camera.pitch)};
    press(keyD);
    updateCamera();
    EXPECT_EQ(camera.position.z, 600.0f) << "D keeps the height";
    EXPECT_NEAR(std::hypot(camera.position.x, camera.position.y), 50.0, 1e-3) << "at full speed";

    SetUp();
    camera.pitch = -pitchClamp;
    // The components are the cosine and sine of 89 degrees, so W moves 0.87 units along -y and
    // 49.99 down.
    camera.direction = {0.0f, -0.0174524f, -0.9998477f};
    press(keyW);
    updateCamera();
    EXPECT_NEAR(camera.position.z, 600.0f - 50.0f * 0.9998477f, 1e-3) << "W goes almost straight down";
    EXPECT_NEAR(camera.position.y, -50.0f * 0.0174524f, 1e-4);
}

TEST_F(CameraTest, FirstFrameDoesNotMoveButTurnsByTheCursorOffset) {
    // A frame time of zero makes every key movement zero. The turn depends on the cursor offset
    // alone and is not scaled by time, so it still happens in full.
    frameTimer.frameSeconds = 0.0;
    press(VK_UP);
    press(keyD);
    platformDouble.cursor = POINT{640 + 64, 512};  // u = 0.1
    updateCamera();
    EXPECT_EQ(camera.position.x, 0.0f);
    EXPECT_EQ(camera.position.y, 0.0f);
    EXPECT_EQ(camera.position.z, 600.0f);
    // u = 2 * 704 / 1280 - 1 = 0.1, and a positive u lowers the yaw because yaw grows
    // counterclockwise seen from above.
    EXPECT_NEAR(camera.yaw, startYaw - 0.1 * lookRange, 1e-6) << "right of centre turns right";
    EXPECT_EQ(platformDouble.cursor.x, 640);
    EXPECT_EQ(platformDouble.cursor.y, 512);
}

TEST_F(CameraTest, CursorAtTheCentreDoesNotTurn) {
    for (int frame = 0; frame < 5; ++frame) {
        updateCamera();
        EXPECT_EQ(camera.yaw, startYaw);
        EXPECT_EQ(camera.pitch, 0.0f);
    }
    // The cursor is put back once per frame even when it has not moved.
    EXPECT_EQ(countCalls("SetCursorPos(640, 512)"), 5) << callLog();
}

// A window manager may put the window elsewhere (a frame, a panel, a compositor's
// placement); the cursor then goes back to the centre of the window's rectangle,
// and left there it turns nothing, frame after frame.
TEST_F(CameraTest, AWindowAwayFromTheOriginHoldsTheViewStill) {
    const struct {
        const char* what;
        RECT rect;
        POINT centre;
    } cases[] = {
        {"at the origin, as on Windows", {0, 0, 1280, 1024}, {640, 512}},
        {"moved right and down", {32, 64, 32 + 1280, 64 + 1024}, {672, 576}},
        {"moved up and left, partly off the screen", {-64, -64, 1216, 960}, {576, 448}},
        {"moved and cut short at the bottom", {32, 64, 32 + 1280, 64 + 900}, {672, 576}},
    };
    for (const auto& c : cases) {
        SetUp();
        // Only the double's rectangle changes. The last row is 900 high, yet its centre stays at
        // 64 + 512 = 576: the centre comes from half of the 1024 height the window was created
        // with, not from half the rectangle.
        platformDouble.windows.back().rect = c.rect;
        platformDouble.cursor = POINT{0, 0};  // the start offset turns the first frame
        updateCamera();
        // The first frame turns by the offset of (0, 0) from the centre; its result is the
        // baseline that the following frames must hold exactly.
        float yaw = camera.yaw, pitch = camera.pitch;
        EXPECT_EQ(platformDouble.cursor.x, c.centre.x) << c.what;
        EXPECT_EQ(platformDouble.cursor.y, c.centre.y) << c.what;
        // Drops the first frame's SetCursorPos, so that the count of 5 covers just the loop.
        platformDouble.calls.clear();
        for (int frame = 0; frame < 5; ++frame) {
            updateCamera();
            EXPECT_EQ(camera.yaw, yaw) << c.what << " frame " << frame;
            EXPECT_EQ(camera.pitch, pitch) << c.what << " frame " << frame;
        }
        std::string put = "SetCursorPos(" + std::to_string(c.centre.x) + ", " + std::to_string(c.centre.y) + ")";
        EXPECT_EQ(countCalls(put), 5) << c.what << "\n" << callLog();

        // An offset from that centre turns as much as the same offset at the origin.
        platformDouble.cursor = POINT{c.centre.x + 64, c.centre.y - 51};
        updateCamera();
        // The 64 pixels right and 51 up are the offsets used at the origin: u = 0.1 and v = 2 *
        // 563 / 1024 - 1, where 563 is 1024 - (512 - 51).
        EXPECT_NEAR(camera.yaw, yaw - 0.1 * lookRange, 1e-6) << c.what;
        EXPECT_NEAR(camera.pitch, pitch + (2.0 * 563 / 1024 - 1) * lookRange, 1e-6) << c.what;
    }
}

// Without a rectangle to read, nothing turns and the cursor goes to the screen centre.
TEST_F(CameraTest, AnUnreadableRectangleTurnsNothing) {
    platformDouble.windows.clear();  // the handle no longer names a window
    // A corner position would turn the view strongly if it were measured against a guessed
    // rectangle, so unchanged angles show that the offset was not used at all.
    platformDouble.cursor = POINT{0, 0};
    updateCamera();
    EXPECT_EQ(camera.yaw, startYaw);
    EXPECT_EQ(camera.pitch, 0.0f);
    EXPECT_EQ(platformDouble.cursor.x, 640);
    EXPECT_EQ(platformDouble.cursor.y, 512);
}

TEST_F(CameraTest, CursorAboveTheCentreLooksUp) {
    platformDouble.cursor = POINT{640, 512 - 51};  // v ≈ 0.0996
    updateCamera();
    // Screen y grows downward, so the row is flipped first: 1024 - 461 = 563, which gives a
    // positive v and raises the pitch.
    EXPECT_NEAR(camera.pitch, (2.0 * 563 / 1024 - 1) * lookRange, 1e-6);
    EXPECT_EQ(camera.yaw, startYaw);
}

TEST_F(CameraTest, YawWrapsIntoOneTurnBothWays) {
    const struct {
        const char* what;
        LONG cursorX;
    } cases[] = {{"turning right", 1280}, {"turning left", 0}, {"turning right a little", 700}};
    for (const auto& c : cases) {
        SetUp();
        camera.yaw = 0.0f;
        for (int frame = 0; frame < 40; ++frame) {
            // Set anew in each frame, since updateCamera() puts the cursor back to the centre and
            // the turn would otherwise stop after one frame. Starting at yaw 0, a right turn
            // crosses below zero in the very first frame.
            platformDouble.cursor = POINT{c.cursorX, 512};
            updateCamera();
            EXPECT_GE(camera.yaw, 0.0f) << c.what << " frame " << frame;
            EXPECT_LT(camera.yaw, twoPi) << c.what << " frame " << frame;
        }
    }
    // A turn that lands a hair below zero would round to the float 2π itself; it becomes 0.
    SetUp();
    // One pixel right of centre gives u = 0.0015625. The yaw is set 1e-8 short of that turn, so
    // the update lands at about -1e-8. Adding a full turn gives 6.28318530, whose nearest float is
    // 6.28318548, which is twoPi and outside the half-open range.
    float u = 2.0f * 641.0f / 1280.0f - 1.0f;
    camera.yaw = float(u * lookRange - 1e-8);
    // These two checks guard the setup: float rounding of the yaw must leave the result below
    // zero, but only just, or the edge case would not be reached.
    ASSERT_LT(camera.yaw - u * lookRange, 0.0);
    ASSERT_GT(camera.yaw - u * lookRange, -1e-7);
    platformDouble.cursor = POINT{641, 512};
    updateCamera();
    EXPECT_EQ(camera.yaw, 0.0f);
}

TEST_F(CameraTest, PitchSaturatesAndNeverWraps) {
    for (int frame = 0; frame < 5; ++frame) {
        platformDouble.cursor = POINT{640, 0};  // v = 1
        updateCamera();
    }
    // Exact equality holds because a saturated pitch is the limit itself, not a sum that came
    // close to it.
    EXPECT_EQ(camera.pitch, pitchClamp);
    for (int frame = 0; frame < 5; ++frame) {
        platformDouble.cursor = POINT{640, 1024};  // v = -1
        updateCamera();
        EXPECT_GE(camera.pitch, -pitchClamp);
    }
    EXPECT_EQ(camera.pitch, -pitchClamp);
}

TEST_F(CameraTest, EverySpaceKeyDownTogglesLitMode) {
    // Lit mode starts true, so the first of five key-downs without a key-up between them turns it
    // off, and an odd number of them leaves it off.
    const bool expected[] = {false, true, false, true, false};
    for (bool lit : expected) {
        press(VK_SPACE);  // the system repeats key-downs while Space is held
        EXPECT_EQ(litMode, lit);
    }
    release(VK_SPACE);
    EXPECT_FALSE(litMode) << "the key-up does not toggle";
    EXPECT_EQ(keyStates.down[VK_SPACE], 0);
}

TEST_F(CameraTest, EscapeClosesTheWindow) {
    platformDouble.calls.clear();
    press(VK_ESCAPE);
    EXPECT_EQ(countCalls("SendMessageA(WM_CLOSE, 0, 0)"), 1) << callLog();
    // SendMessageA returns only after the message has been handled, so the quit is already posted
    // when press() comes back.
    EXPECT_TRUE(platformDouble.quitPosted);
    EXPECT_EQ(keyStates.down[VK_ESCAPE], 1) << "the key is still recorded";
    EXPECT_EQ(handleDemoKey(shellState.window, WM_CLOSE, 0, 0), 1);
}

// Up is held beforehand so that a wrongly accepted key-up would show as well as a wrongly accepted
// key-down. The codes from 256 up are chosen for their low 8 bits: 256 + VK_SPACE cut to a byte
// would toggle lit mode, 256 + VK_ESCAPE would close the window and 256 + VK_UP would release Up.
// WPARAM(-1) is the largest code, and would pass a signed "below 256" test.
TEST_F(CameraTest, OtherMessagesAndCodesBeyondTheTableChangeNothing) {
    press(VK_UP);
    platformDouble.calls.clear();
    const struct {
        UINT message;
        WPARAM wParam;
    } cases[] = {
        {WM_SYSKEYDOWN, keyW},      {WM_SYSKEYUP, VK_UP},       {WM_CHAR, VK_SPACE},
        {WM_MOUSEMOVE, VK_ESCAPE},  {WM_CLOSE, VK_DOWN},        {WM_KEYDOWN, 256},
        {WM_KEYDOWN, 256 + VK_SPACE}, {WM_KEYDOWN, 256 + VK_ESCAPE}, {WM_KEYUP, 256 + VK_UP},
        {WM_KEYDOWN, WPARAM(-1)},   {WM_NULL, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(handleDemoKey(shellState.window, c.message, c.wParam, 7), 1) << messageName(c.message);
    }
    // Looks at the whole table, so a write to an entry no row mentions is found too.
    for (int key = 0; key < 256; ++key) {
        EXPECT_EQ(keyStates.down[key], key == VK_UP ? 1 : 0) << "key " << key;
    }
    EXPECT_TRUE(litMode);
    EXPECT_FALSE(platformDouble.quitPosted);
    EXPECT_EQ(countCallsStartingWith("SendMessageA"), 0) << callLog();
}

}  // namespace
