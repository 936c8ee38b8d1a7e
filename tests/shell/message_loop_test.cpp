// The window procedure, the loop and the default handlers, over a window of the double.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/app_settings.h"
#include "shell/app_window.h"
#include "shell/frame_timer.h"
#include "shell/message_loop.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/platform_double.h"

namespace {

// What the test handlers saw.
struct Seen {
    int frames;
    int peekAtFirstFrame;
    double frameSecondsAtFirstFrame;
    int quitAfterFrames;       // the frame handler posts the quit message at this frame
    int depth;                 // nesting of the key handler
    int closeDepth;            // nesting when WM_CLOSE arrived
    bool quitPostedAtClose;    // whether the quit was already posted then
    std::vector<UINT> messages;
    int refills;               // peeks left on which the hook queues a message
};

Seen seen;

// Counts frames and ends the loop after quitAfterFrames of them.
void countingFrameHandler() {
    if (seen.frames == 0) {
        seen.peekAtFirstFrame = platformDouble.peekCalls;
        seen.frameSecondsAtFirstFrame = frameTimer.frameSeconds;
    }
    ++seen.frames;
    if (seen.frames == seen.quitAfterFrames) {
        PostQuitMessage(0);
    }
}

// Records every message; closes on Escape down like the demo's handler; answers 7.
int32_t recordingKeyHandler(HWND, UINT message, WPARAM wParam, LPARAM) {
    ++seen.depth;
    logCall("keyHandler(" + messageName(message) + ")");
    seen.messages.push_back(message);
    if (message == WM_CLOSE) {
        seen.closeDepth = seen.depth;
        seen.quitPostedAtClose = platformDouble.quitPosted;
    }
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
        closeAppWindow();
    }
    --seen.depth;
    return 7;
}

// Keeps the queue non-empty for the first peeks.
void refillingPeekHook() {
    if (seen.refills > 0) {
        --seen.refills;
        injectMessage(nullptr, WM_MOUSEMOVE, 0, 0);
    }
}

class MessageLoopTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        seen = Seen();
        ASSERT_EQ(createAppWindow("test", 0), 1);
        platformDouble.calls.clear();
    }

    // Installs the recording key handler and the counting frame handler.
    void installRecorders() {
        AppCallbacks callbacks = {recordingKeyHandler, countingFrameHandler};
        setAppCallbacks(&callbacks);
    }
};

}  // namespace

// WM_CLOSE skips the default processing and posts quit; the handler sees it and answers.
TEST_F(MessageLoopTest, WindowProcRoutesEveryMessageToTheHandler) {
    installRecorders();
    EXPECT_EQ(appWindowProc(shellState.window, WM_SETFOCUS, 3, 4), 7);
    EXPECT_EQ(findCall("DefWindowProcA(WM_SETFOCUS, 3, 4)"), 0) << callLog();
    EXPECT_EQ(findCall("keyHandler(WM_SETFOCUS)"), 1) << "after the default processing";

    EXPECT_EQ(appWindowProc(shellState.window, WM_CLOSE, 0, 0), 7);
    EXPECT_EQ(countCallsStartingWith("DefWindowProcA(WM_CLOSE"), 0);
    EXPECT_LT(findCall("PostQuitMessage(1)"), findCall("keyHandler(WM_CLOSE)"));
    EXPECT_TRUE(seen.quitPostedAtClose);
    EXPECT_EQ(platformDouble.quitExitCode, 1);
}

// The loop waits for GL, starts the timer and returns on a quit that is already waiting.
TEST_F(MessageLoopTest, QuitEndsTheLoopWithoutFrames) {
    installRecorders();
    platformDouble.counterValue = 12345;
    frameTimer.frameSeconds = 0.5;
    frameTimer.framesPerSecond = 42.0;
    frameTimer.meterFrames = 3;
    PostQuitMessage(0);

    runMessageLoop();
    EXPECT_EQ(seen.frames, 0);
    EXPECT_EQ(platformDouble.finishCalls, 1);
    EXPECT_EQ(frameTimer.lastCounter, 12345);
    EXPECT_EQ(frameTimer.frameSeconds, 0.0);
    EXPECT_EQ(frameTimer.framesPerSecond, 42.0) << "the meter is not reset";
    EXPECT_EQ(frameTimer.meterFrames, 3u);
    EXPECT_EQ(platformDouble.peekCalls, 1);
    EXPECT_FALSE(platformDouble.peekLimitReached);
}

// Frames run only on peeks that find the queue empty; the first sees frameSeconds 0.
TEST_F(MessageLoopTest, FramesOnlyWhenTheQueueIsEmpty) {
    installRecorders();
    seen.refills = 5;
    seen.quitAfterFrames = 3;
    platformDouble.peekHook = refillingPeekHook;
    frameTimer.frameSeconds = 0.75;

    runMessageLoop();
    EXPECT_EQ(seen.frames, 3);
    EXPECT_EQ(seen.peekAtFirstFrame, 6) << "five full peeks, then the first empty one";
    EXPECT_EQ(seen.frameSecondsAtFirstFrame, 0.0);
    EXPECT_EQ(countCalls("DispatchMessageA(WM_MOUSEMOVE, 0, 0)"), 5);
    EXPECT_EQ(countCalls("TranslateMessage(WM_MOUSEMOVE, 0, 0)"), 5);
    EXPECT_LT(findCall("glFinish"), findCall("TranslateMessage(WM_MOUSEMOVE, 0, 0)"));
    EXPECT_FALSE(platformDouble.peekLimitReached);
}

// Every pending message is handled before the next frame.
TEST_F(MessageLoopTest, PendingMessagesBeforeTheNextFrame) {
    installRecorders();
    seen.quitAfterFrames = 1;
    for (int i = 0; i < 4; ++i) {
        injectMessage(nullptr, WM_KEYDOWN, 'A' + i, 0);
    }
    runMessageLoop();
    EXPECT_EQ(seen.frames, 1);
    EXPECT_EQ(seen.peekAtFirstFrame, 5);
    EXPECT_EQ(countCallsStartingWith("keyHandler(WM_KEYDOWN)"), 4);
}

// Escape with the default handler: one WM_CLOSE, one quit, out at the next peek.
TEST_F(MessageLoopTest, EscapeClosesWithTheDefaultHandler) {
    injectMessage(nullptr, WM_KEYDOWN, VK_ESCAPE, 0);
    runMessageLoop();
    EXPECT_EQ(countCalls("SendMessageA(WM_CLOSE, 0, 0)"), 1) << callLog();
    EXPECT_EQ(countCallsStartingWith("PostQuitMessage"), 1);
    EXPECT_EQ(platformDouble.peekCalls, 2);
    EXPECT_EQ(countCallsStartingWith("DefWindowProcA(WM_CLOSE"), 0) << "the window is not destroyed";
    EXPECT_EQ(platformDouble.windows.size(), 1u);
}

// Closing from inside a key handler re-enters it with WM_CLOSE, after the quit was posted.
TEST_F(MessageLoopTest, CloseFromHandlerReentersIt) {
    installRecorders();
    injectMessage(nullptr, WM_KEYDOWN, VK_ESCAPE, 0);
    runMessageLoop();
    EXPECT_EQ(seen.closeDepth, 2) << "WM_CLOSE arrives inside the key-down call";
    EXPECT_TRUE(seen.quitPostedAtClose);
    EXPECT_EQ(seen.frames, 0);
    ASSERT_EQ(seen.messages.size(), 2u);
    EXPECT_EQ(seen.messages[0], static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(seen.messages[1], static_cast<UINT>(WM_CLOSE));
}

// A WM_CLOSE from outside (the platform, another program) ends the loop the same way.
TEST_F(MessageLoopTest, PostedCloseEndsTheLoop) {
    installRecorders();
    injectMessage(nullptr, WM_CLOSE, 0, 0);
    runMessageLoop();
    EXPECT_EQ(seen.closeDepth, 1);
    EXPECT_TRUE(seen.quitPostedAtClose);
    EXPECT_EQ(seen.frames, 0);
}

namespace {

struct NotClosing {
    const char* name;
    UINT message;
    WPARAM wParam;
};

const NotClosing notClosing[] = {
    {"EscapeUp", WM_KEYUP, VK_ESCAPE},
    {"EscapeCharacter", WM_CHAR, VK_ESCAPE},
    {"EscapeSystemKeyDown", WM_SYSKEYDOWN, VK_ESCAPE},
    {"SpaceDown", WM_KEYDOWN, VK_SPACE},
    {"EscapeCodeInMouseMove", WM_MOUSEMOVE, VK_ESCAPE},
};

// Names the case in test output.
void PrintTo(const NotClosing& c, std::ostream* os) {
    *os << c.name;
}

class DefaultHandlerTest : public MessageLoopTest, public ::testing::WithParamInterface<NotClosing> {};

}  // namespace

// Only WM_KEYDOWN with VK_ESCAPE closes; everything else gets 1 and leaves the window open.
TEST_P(DefaultHandlerTest, DoesNotClose) {
    const NotClosing& c = GetParam();
    EXPECT_EQ(appWindowProc(shellState.window, c.message, c.wParam, 0), 1);
    EXPECT_EQ(countCallsStartingWith("SendMessageA"), 0);
    EXPECT_FALSE(platformDouble.quitPosted);
    EXPECT_EQ(defaultKeyHandler(shellState.window, c.message, c.wParam, 0), 1);
    EXPECT_FALSE(platformDouble.quitPosted);
}

INSTANTIATE_TEST_SUITE_P(Messages, DefaultHandlerTest, ::testing::ValuesIn(notClosing),
                         [](const ::testing::TestParamInfo<NotClosing>& info) { return info.param.name; });

// setAppCallbacks copies the pair, so the caller's record may go away.
TEST_F(MessageLoopTest, SetCallbacksCopiesATemporary) {
    {
        AppCallbacks temporary = {recordingKeyHandler, countingFrameHandler};
        setAppCallbacks(&temporary);
        temporary.keyHandler = nullptr;
        temporary.frameHandler = nullptr;
    }
    EXPECT_EQ(shellState.callbacks.keyHandler, &recordingKeyHandler);
    EXPECT_EQ(shellState.callbacks.frameHandler, &countingFrameHandler);
}

// The handlers installed while the window was created saw WM_CREATE.
TEST_F(ShellTest, DefaultHandlerSeesCreationMessages) {
    ASSERT_EQ(createAppWindow("test", 0), 1);
    int create = findCall("DefWindowProcA(WM_CREATE, 0, 0)");
    EXPECT_GE(create, 0) << callLog();
    EXPECT_LT(create, findCall("GetDC(window 0)"));
}
