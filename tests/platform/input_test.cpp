// Key translation, the order of posted and X messages, and dispatch, with key
// presses faked through XTest on a real X server.

#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/linux/x11_window_records.h"
#include "tests/platform/platform_test_support.h"

namespace {

// Fakes key events on a real X server and checks the Win32 messages that come out of the layer's
// queue, translation and dispatch calls. In the key tests, fakeKey or sendKey puts an event on the
// connection, nextKeyMessage fetches the message it became, and the fields are compared with
// expected values. The tests share one window, one message log and the server's own key state, so
// a key pressed is released again and leftovers are drained before the next test or table row. The
// order of calls matters: whether an event is faked before or after the previous message is
// fetched decides what is waiting in the queue together.
constexpr UINT testMessage = 0x0400;  // WM_USER

// The window all key tests type into, focused, with the queue drained.
class KeyInputTest : public testing::Test {
protected:
    // Static because googletest runs SetUpTestSuite once, without a fixture object, while each
    // test gets a new fixture.
    static HWND window;

    static void SetUpTestSuite() {
        window = createTestWindow(200, 100);
        ASSERT_NE(window, nullptr);
        SetFocus(window);
    }

    // Runs before each test. If the window could not be created, the fatal assertion here keeps
    // the test body from running with a null handle. Focus is set again in case it moved since the
    // last test, and the drain comes after it so that messages caused by the focus change are
    // thrown away too.
    void SetUp() override {
        ASSERT_NE(window, nullptr);
        SetFocus(window);
        drainMessages();
    }

    // Fakes a press or release of the key with that keysym; returns its keycode.
    static unsigned fakeKey(KeySym keysym, bool press) {
        Display* display = x11Display();
        KeyCode keycode = XKeysymToKeycode(display, keysym);
        // The last argument is a delay in milliseconds; CurrentTime is 0, so the event is faked at
        // once.
        XTestFakeKeyEvent(display, keycode, press ? True : False, CurrentTime);
        // Waits until the server has handled the request, so the resulting event has reached the
        // connection when this function returns. False keeps the queued events; True would discard
        // the very event just made.
        XSync(display, False);
        return keycode;
    }

    // The next key message (down, up or char, plain or system), or a failed assertion.
    static MSG nextKeyMessage() {
        // Zeroed so that a failed wait returns message 0, which makes the caller's comparisons
        // fail instead of reading garbage.
        MSG msg = {};
        // Other messages do not satisfy the wait, so callers can compare the result directly with
        // the key they faked.
        bool found = waitForMessage(&msg, [](const MSG& m) {
            return m.message == WM_KEYDOWN || m.message == WM_KEYUP || m.message == WM_CHAR ||
                   m.message == WM_SYSKEYDOWN || m.message == WM_SYSKEYUP || m.message == WM_SYSCHAR;
        });
        // A googletest ASSERT needs a function returning void, so this is an EXPECT and the caller
        // carries on with the zeroed message.
        EXPECT_TRUE(found) << "no key message arrived";
        return msg;
    }
};

HWND KeyInputTest::window = nullptr;

TEST_F(KeyInputTest, KeysArriveWithTheirVirtualKeyCodesAndLParamBits) {
    struct Case {
        KeySym keysym;
        WPARAM virtualKey;
    };
    // Letters and digits use their uppercase ASCII value as virtual key, and the left Ctrl and
    // Shift keys are expected under the general VK_CONTROL and VK_SHIFT codes.
    const Case cases[] = {
        {XK_a, 'A'},         {XK_w, 'W'},           {XK_z, 'Z'},           {XK_0, '0'},
        {XK_9, '9'},         {XK_Left, VK_LEFT},    {XK_Up, VK_UP},        {XK_Right, VK_RIGHT},
        {XK_Down, VK_DOWN},  {XK_space, VK_SPACE},  {XK_Escape, VK_ESCAPE}, {XK_Return, VK_RETURN},
        {XK_Tab, VK_TAB},    {XK_BackSpace, VK_BACK}, {XK_Control_L, VK_CONTROL}, {XK_Shift_L, VK_SHIFT},
        {XK_F1, VK_F1},      {XK_F12, VK_F12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(XKeysymToString(c.keysym));
        unsigned keycode = fakeKey(c.keysym, true);
        // Fetched before the release is faked, so the press is judged while the key is still down.
        MSG down = nextKeyMessage();
        fakeKey(c.keysym, false);
        MSG up = nextKeyMessage();

        EXPECT_EQ(down.message, static_cast<UINT>(WM_KEYDOWN));
        EXPECT_EQ(down.hwnd, window);
        EXPECT_EQ(down.wParam, c.virtualKey);
        uint32_t downBits = static_cast<uint32_t>(down.lParam);
        EXPECT_EQ(downBits & 0xFFFFu, 1u) << "repeat count";
        // X keycodes start at 8, so the scan code is the keycode less 8: keycode 38 must give 30
        // in bits 16 to 23.
        EXPECT_EQ((downBits >> 16) & 0xFFu, keycode - 8) << "scan code";
        // The shift leaves two bits: bit 31 (transition) as the value 2 and bit 30 (previously
        // down) as the value 1. A first press gives 0, a repeat 1 and an ordinary release 3.
        EXPECT_EQ(downBits >> 30, 0u) << "first press: not previously down, no transition";

        EXPECT_EQ(up.message, static_cast<UINT>(WM_KEYUP));
        EXPECT_EQ(up.wParam, c.virtualKey);
        uint32_t upBits = static_cast<uint32_t>(up.lParam);
        EXPECT_EQ(upBits & 0xFFFFu, 1u);
        EXPECT_EQ((upBits >> 16) & 0xFFu, keycode - 8);
        EXPECT_EQ(upBits >> 30, 3u) << "key-up: previously down and transition";
    }
}

TEST_F(KeyInputTest, HeldKeyRepeatsKeyDownWithThePreviousStateBit) {
    fakeKey(XK_d, true);
    MSG first = nextKeyMessage();
    fakeKey(XK_d, true);  // the server's repeat: a press without a release
    MSG second = nextKeyMessage();
    fakeKey(XK_d, true);
    MSG third = nextKeyMessage();
    fakeKey(XK_d, false);
    MSG up = nextKeyMessage();

    EXPECT_EQ(first.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(static_cast<uint32_t>(first.lParam) >> 30, 0u);
    // Two repeats are checked so that bit 30 is shown to stay set after the first one.
    for (const MSG& repeat : {second, third}) {
        EXPECT_EQ(repeat.message, static_cast<UINT>(WM_KEYDOWN)) << "no WM_KEYUP between repeats";
        EXPECT_EQ(repeat.wParam, static_cast<WPARAM>('D'));
        EXPECT_EQ(static_cast<uint32_t>(repeat.lParam) >> 30, 1u) << "bit 30 set on a repeat";
    }
    EXPECT_EQ(up.message, static_cast<UINT>(WM_KEYUP));
    EXPECT_EQ(static_cast<uint32_t>(up.lParam) >> 30, 3u);
}

// Sends one key event of the given time straight to the window, as the server
// would deliver it (the server's own key state does not change).
void sendKey(HWND window, KeySym keysym, bool press, Time time) {
    Display* display = x11Display();
    // In this layer an HWND points to its WindowRecord, so the handle passed in must be that of a
    // real window.
    Window xWindow = reinterpret_cast<WindowRecord*>(window)->xWindow;
    // Zeroing leaves xkey.state at 0, so the event itself reports no modifier held.
    XEvent event = {};
    event.xkey.type = press ? KeyPress : KeyRelease;
    event.xkey.display = display;
    event.xkey.window = xWindow;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.time = time;
    event.xkey.keycode = XKeysymToKeycode(display, keysym);
    event.xkey.same_screen = True;
    // Xlib may only buffer this request. Callers follow with XSync, which lets them send a release
    // and a press first and have both waiting before the layer reads either.
    XSendEvent(display, xWindow, False, press ? KeyPressMask : KeyReleaseMask, &event);
}

// A release followed by a press in one batch is the server's auto-repeat only
// when the press is of the same key at the same time; otherwise the key-up of
// the real release arrives, and the press is a fresh one.
TEST_F(KeyInputTest, AReleaseThenPressInOneBatchIsARepeatOnlyAtTheSameTime) {
    struct Expected {
        UINT message;
        WPARAM virtualKey;
        uint32_t topBits;  // bits 31 and 30 of lParam
    };
    struct Case {
        const char* what;
        KeySym pressed;  // the key of the press that follows the release of D
        Time later;      // milliseconds after the release
        std::vector<Expected> messages;
    };
    // In the repeat row the release yields no message at all, just a key-down with bit 30 set. The
    // other rows show that neither the same key 1 ms later nor another key at the same time is
    // enough to swallow the release.
    const Case cases[] = {
        {"the server's repeat: D again at the same time", XK_d, 0, {{WM_KEYDOWN, 'D', 1u}}},
        {"D let go, pressed again 40 ms later", XK_d, 40, {{WM_KEYUP, 'D', 3u}, {WM_KEYDOWN, 'D', 0u}}},
        {"D let go, pressed again 1 ms later", XK_d, 1, {{WM_KEYUP, 'D', 3u}, {WM_KEYDOWN, 'D', 0u}}},
        {"D let go and E pressed at the same time", XK_e, 0, {{WM_KEYUP, 'D', 3u}, {WM_KEYDOWN, 'E', 0u}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drainMessages();
        fakeKey(XK_d, true);
        MSG first = nextKeyMessage();
        ASSERT_EQ(first.message, static_cast<UINT>(WM_KEYDOWN));
        // Puts the sent events a second after the real press. If that press has time 5000, the
        // release is at 6000, a press 40 ms later at 6040, and the closing release at 6540.
        Time release = static_cast<Time>(first.time) + 1000;
        // Both events are in the queue before the layer reads the release.
        sendKey(window, XK_d, false, release);
        sendKey(window, c.pressed, true, release + c.later);
        XSync(x11Display(), False);
        // Messages must come in exactly this order; an extra key-up before the repeat, for
        // instance, would be fetched here and fail the comparison.
        for (const Expected& expected : c.messages) {
            MSG msg = nextKeyMessage();
            EXPECT_EQ(msg.message, expected.message);
            EXPECT_EQ(msg.wParam, expected.virtualKey);
            EXPECT_EQ(static_cast<uint32_t>(msg.lParam) >> 30, expected.topBits);
        }
        // Nothing else came in between: the next key message is the final key-up.
        sendKey(window, c.pressed, false, release + c.later + 500);
        XSync(x11Display(), False);
        MSG up = nextKeyMessage();
        EXPECT_EQ(up.message, static_cast<UINT>(WM_KEYUP));
        EXPECT_EQ(up.wParam, static_cast<WPARAM>(c.pressed == XK_d ? 'D' : 'E'));
        // The server itself still holds D: its release is a key-up of a key no
        // longer down, which still carries the transition bit alone.
        fakeKey(XK_d, false);
        // The sent events never changed the server's key state, so without the faked release D
        // would stay held there and the next row's press would not be a fresh one.
        MSG last = nextKeyMessage();
        EXPECT_EQ(last.message, static_cast<UINT>(WM_KEYUP));
        EXPECT_EQ(last.wParam, static_cast<WPARAM>('D'));
        // 2 is binary 10: the transition bit is set, and the previously-down bit is clear because
        // the sent release had already ended the press.
        EXPECT_EQ(static_cast<uint32_t>(last.lParam) >> 30, 2u);
        drainMessages();
    }
}

TEST_F(KeyInputTest, TranslateMessagePostsCharactersForKeyDowns) {
    struct Case {
        KeySym keysym;
        bool shifted;
        WPARAM character;  // 0: no WM_CHAR
    };
    // Escape does produce a character, the control code 0x1B, whereas arrows and function keys
    // produce none.
    const Case cases[] = {
        {XK_q, false, 'q'}, {XK_q, true, 'Q'},         {XK_5, false, '5'},
        {XK_space, false, ' '}, {XK_Escape, false, 0x1B}, {XK_Left, false, 0}, {XK_F3, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(XKeysymToString(c.keysym));
        drainMessages();
        if (c.shifted) {
            fakeKey(XK_Shift_L, true);
            // Shift's own key-down has to be taken out first, or the next fetch would return it in
            // place of the tested key.
            MSG shiftDown = nextKeyMessage();
            EXPECT_EQ(shiftDown.wParam, static_cast<WPARAM>(VK_SHIFT));
            EXPECT_FALSE(TranslateMessage(&shiftDown)) << "Shift alone makes no character";
        }
        fakeKey(c.keysym, true);
        MSG down = nextKeyMessage();
        ASSERT_EQ(down.message, static_cast<UINT>(WM_KEYDOWN));
        // The return value has to agree with the table: TRUE exactly when a character is expected.
        EXPECT_EQ(TranslateMessage(&down) == TRUE, c.character != 0);
        fakeKey(c.keysym, false);
        if (c.shifted) fakeKey(XK_Shift_L, false);

        // The releases are already faked, so a posted WM_CHAR and the key-up are both waiting and
        // this fetch shows which comes first. For Shift+Q it is WM_CHAR with 'Q'; for Left it is
        // the key-up directly.
        MSG next = nextKeyMessage();
        if (c.character != 0) {
            EXPECT_EQ(next.message, static_cast<UINT>(WM_CHAR)) << "posted WM_CHAR comes before the key-up";
            EXPECT_EQ(next.wParam, c.character);
            // The character carries the key-down's repeat count, scan code and flag bits
            // unchanged.
            EXPECT_EQ(next.lParam, down.lParam);
            EXPECT_EQ(next.hwnd, window);
        } else {
            EXPECT_EQ(next.message, static_cast<UINT>(WM_KEYUP));
        }
        MSG up = {};
        TranslateMessage(&next);
        // Removes the key-ups still queued, including Shift's, so that the next row starts with an
        // empty queue.
        drainMessages();
        (void)up;
    }
    MSG keyUp = {};
    keyUp.message = WM_KEYUP;
    keyUp.wParam = 'A';
    // A key-up makes no character even for a letter, and a null message is refused with FALSE.
    EXPECT_FALSE(TranslateMessage(&keyUp));
    EXPECT_FALSE(TranslateMessage(nullptr));
}

// A key event of a sequence and the message Windows would give for it.
struct KeyStep {
    KeySym keysym;
    bool press;
    UINT message;
    WPARAM virtualKey;
    bool altBit;  // the context bit 29
};

// The rows fix the rule: a key is a system key while Alt is down without Ctrl, and F10 is one even
// alone. Alt's own press and release both count as Alt being down. Bit 29 follows Alt without Ctrl
// and not the message kind, so F10 alone arrives as WM_SYSKEYDOWN with the bit clear.
TEST_F(KeyInputTest, KeysWhileAltIsDownArriveAsSystemKeys) {
    struct Sequence {
        const char* name;
        std::vector<KeyStep> steps;
    };
    const Sequence sequences[] = {
        {"Alt+W",
         {{XK_Alt_L, true, WM_SYSKEYDOWN, VK_MENU, true},
          {XK_w, true, WM_SYSKEYDOWN, 'W', true},
          {XK_w, false, WM_SYSKEYUP, 'W', true},
          {XK_Alt_L, false, WM_SYSKEYUP, VK_MENU, true}}},
        // Ctrl and Alt together are plain keys (AltGr reaches Windows as Ctrl+Alt).
        {"Ctrl+Alt+W",
         {{XK_Control_L, true, WM_KEYDOWN, VK_CONTROL, false},
          {XK_Alt_L, true, WM_KEYDOWN, VK_MENU, false},
          {XK_w, true, WM_KEYDOWN, 'W', false},
          {XK_w, false, WM_KEYUP, 'W', false},
          {XK_Alt_L, false, WM_KEYUP, VK_MENU, false},
          {XK_Control_L, false, WM_KEYUP, VK_CONTROL, false}}},
        // Ctrl let go first: Alt's release is a system key again.
        {"Ctrl, Alt, Ctrl up, Alt up",
         {{XK_Control_L, true, WM_KEYDOWN, VK_CONTROL, false},
          {XK_Alt_L, true, WM_KEYDOWN, VK_MENU, false},
          {XK_Control_L, false, WM_KEYUP, VK_CONTROL, false},
          {XK_Alt_L, false, WM_SYSKEYUP, VK_MENU, true}}},
        // A key pressed before Alt and released while Alt is down ends as a system key-up.
        {"W, Alt, W up, Alt up",
         {{XK_w, true, WM_KEYDOWN, 'W', false},
          {XK_Alt_L, true, WM_SYSKEYDOWN, VK_MENU, true},
          {XK_w, false, WM_SYSKEYUP, 'W', true},
          {XK_Alt_L, false, WM_SYSKEYUP, VK_MENU, true}}},
        {"F10 alone", {{XK_F10, true, WM_SYSKEYDOWN, VK_F10, false}, {XK_F10, false, WM_SYSKEYUP, VK_F10, false}}},
        {"Shift+W", {{XK_Shift_L, true, WM_KEYDOWN, VK_SHIFT, false}, {XK_w, true, WM_KEYDOWN, 'W', false},
                     {XK_w, false, WM_KEYUP, 'W', false}, {XK_Shift_L, false, WM_KEYUP, VK_SHIFT, false}}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        drainMessages();
        // Modifiers stay held from one step to the next, so the steps depend on their order and
        // each sequence ends with all its keys released.
        for (const KeyStep& step : sequence.steps) {
            SCOPED_TRACE(std::string(XKeysymToString(step.keysym)) + (step.press ? " down" : " up"));
            fakeKey(step.keysym, step.press);
            MSG msg = nextKeyMessage();
            EXPECT_EQ(msg.message, step.message);
            EXPECT_EQ(msg.wParam, step.virtualKey);
            uint32_t bits = static_cast<uint32_t>(msg.lParam);
            // For Alt+W with scan code 17, the press is 0x20110001, where bit 29 is set and bit 31
            // clear. The release is 0xE0110001, with bits 29 to 31 all set.
            EXPECT_EQ((bits >> 29) & 1u, step.altBit ? 1u : 0u) << "context bit";
            EXPECT_EQ(bits >> 31, step.press ? 0u : 1u) << "transition bit";
        }
    }
}

TEST_F(KeyInputTest, SystemKeyDownTranslatesToSysChar) {
    fakeKey(XK_Alt_L, true);
    fakeKey(XK_q, true);
    // Both presses are already queued, and they come out in the order they were faked: Alt first,
    // then Q.
    MSG alt = nextKeyMessage();
    EXPECT_FALSE(TranslateMessage(&alt)) << "Alt alone makes no character";
    MSG down = nextKeyMessage();
    ASSERT_EQ(down.message, static_cast<UINT>(WM_SYSKEYDOWN));
    EXPECT_TRUE(TranslateMessage(&down));
    fakeKey(XK_q, false);
    fakeKey(XK_Alt_L, false);
    // Both key-ups are waiting by now, so fetching WM_SYSCHAR here shows that the posted character
    // goes ahead of them.
    MSG next = nextKeyMessage();
    EXPECT_EQ(next.message, static_cast<UINT>(WM_SYSCHAR));
    EXPECT_EQ(next.wParam, static_cast<WPARAM>('q'));
    EXPECT_EQ(next.lParam, down.lParam);
    drainMessages();
}

TEST_F(KeyInputTest, DefaultProcessingClosesOnAltF4Only) {
    const LPARAM altBit = LPARAM(1) << 29;
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        UINT sent;  // what the window's procedure then receives; 0 = nothing
        WPARAM sentWParam;
    };
    // Each row tests one step of the chain: Alt+F4 makes WM_SYSCOMMAND with SC_CLOSE, and that
    // command in turn makes WM_CLOSE. The low four bits of a system command are not part of its
    // code, so 0xF063 still means SC_CLOSE (0xF060).
    const Case cases[] = {
        {"Alt+F4", WM_SYSKEYDOWN, VK_F4, altBit | 1, WM_SYSCOMMAND, SC_CLOSE},
        {"SC_CLOSE", WM_SYSCOMMAND, SC_CLOSE, 0, WM_CLOSE, 0},
        {"SC_CLOSE with the low bits set", WM_SYSCOMMAND, SC_CLOSE | 3, 0, WM_CLOSE, 0},
        {"F4 without Alt", WM_SYSKEYDOWN, VK_F4, 1, 0, 0},
        {"Alt+F4 released", WM_SYSKEYUP, VK_F4, altBit | 1, 0, 0},
        {"Ctrl+Alt+F4", WM_KEYDOWN, VK_F4, 1, 0, 0},
        {"Alt+F5", WM_SYSKEYDOWN, VK_F5, altBit | 1, 0, 0},
        {"another command", WM_SYSCOMMAND, 0xF020 /* SC_MINIMIZE */, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row so that the size checks below count just the messages this call
        // caused.
        messageLog().clear();
        EXPECT_EQ(DefWindowProcA(window, c.message, c.wParam, c.lParam), 0);
        if (c.sent == 0) {
            EXPECT_TRUE(messageLog().empty());
        } else {
            // Exactly one entry means that the test window's procedure records the message without
            // starting the next step of the chain.
            ASSERT_EQ(messageLog().size(), 1u);
            EXPECT_EQ(messageLog()[0].window, window);
            EXPECT_EQ(messageLog()[0].message, c.sent);
            EXPECT_EQ(messageLog()[0].wParam, c.sentWParam);
        }
    }
}

TEST_F(KeyInputTest, PostedMessagesComeBeforeWaitingXInput) {
    fakeKey(XK_b, true);
    fakeKey(XK_b, false);
    // The key events are already in the connection's queue; posted ones still win.
    PostMessageA(window, testMessage, 7, 8);
    PostQuitMessage(3);

    MSG msg = {};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, testMessage);
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(msg.lParam, 8);
    // The quit message comes after the earlier posted one but still before the keys. It carries
    // the exit code in wParam and belongs to no window.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(msg.hwnd, nullptr);

    // The key events were only held back: both still arrive afterwards, press before release.
    MSG down = nextKeyMessage();
    EXPECT_EQ(down.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(down.wParam, static_cast<WPARAM>('B'));
    MSG up = nextKeyMessage();
    EXPECT_EQ(up.message, static_cast<UINT>(WM_KEYUP));
}

TEST_F(KeyInputTest, PeekWithoutRemoveAndFiltersLeaveOtherMessagesQueued) {
    PostMessageA(window, testMessage, 1, 0);
    PostMessageA(window, testMessage + 1, 2, 0);
    MSG msg = {};
    // The queue holds messages 1 and 2. This peek shows 1 and leaves it there, the range filter
    // then takes 2 from behind it, and the last successful peek returns 1 again.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, testMessage + 1, testMessage + 1, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    // The address of a local variable serves as a handle that matches no queued message, so
    // message 1 must stay in place.
    EXPECT_FALSE(PeekMessageA(&msg, reinterpret_cast<HWND>(&msg), 0, 0, PM_REMOVE)) << "other window";
    ASSERT_TRUE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "never blocks on an empty queue";
    EXPECT_FALSE(PeekMessageA(nullptr, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(KeyInputTest, DispatchAndSendCallTheClassProcedure) {
    messageLog().clear();
    // The 1 is the test procedure's own return value, passed back to the caller. It differs from
    // the 0 expected below for handles without a window.
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 1);
    ASSERT_EQ(messageLog().size(), 1u);
    EXPECT_EQ(messageLog()[0].message, static_cast<UINT>(WM_CLOSE));

    fakeKey(XK_Escape, true);
    MSG down = nextKeyMessage();
    fakeKey(XK_Escape, false);
    // Fetching the key-down logged nothing; the procedure sees it only now, as the second entry
    // after WM_CLOSE.
    EXPECT_EQ(DispatchMessageA(&down), 1);
    ASSERT_EQ(messageLog().size(), 2u);
    EXPECT_EQ(messageLog()[1].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(messageLog()[1].wParam, static_cast<WPARAM>(VK_ESCAPE));
    EXPECT_EQ(messageLog()[1].window, window);

    MSG unknown = down;
    unknown.hwnd = nullptr;
    // A null window and a handle that is no window both give 0 without reaching a procedure; the
    // unchanged log size at the end covers these calls as well.
    EXPECT_EQ(DispatchMessageA(&unknown), 0);
    EXPECT_EQ(SendMessageA(reinterpret_cast<HWND>(&unknown), WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(DefWindowProcA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(messageLog().size(), 2u) << "DefWindowProcA does not reach the procedure";
}

TEST_F(KeyInputTest, TerminationSignalArrivesAsWmCloseForTheApplicationWindow) {
    // The first window created is the application window.
    HWND application = x11ApplicationWindow();
    ASSERT_NE(application, nullptr);
    // raise returns after the signal handler has run, so the signal is already noted when the
    // queue is read. Without a handler installed, SIGTERM would end the test process here.
    raise(SIGTERM);
    MSG msg = {};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(msg.hwnd, application);
    // Filtered to WM_CLOSE so that unrelated messages cannot affect the check that one signal
    // gives one close message.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE)) << "once per signal";
}

}  // namespace
