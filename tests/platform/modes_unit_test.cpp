// The display-mode layer's parts that need no X server: the watcher's
// command-line form of a CRTC configuration, and the close-signal flag.

#include <signal.h>

#include <cstring>

#include <gtest/gtest.h>

#include "platform/linux/modes/crtc_config.h"
#include "platform/linux/x11_internal.h"

namespace {

// Gives each field a non-zero value unlike its neighbours', so a round trip that swaps two fields
// or drops one shows up. The negative x checks the sign, and the rotation carries a reflection bit
// as well.
CrtcConfig sampleConfig() {
    // Zeroing first matters: the slots past outputCount are compared too when the tests use memcmp
    // on the whole record.
    CrtcConfig config = {};
    config.crtc = 0x3f;
    config.mode = 0x5e;
    config.x = -1280;
    config.y = 16;
    config.rotation = RR_Rotate_90 | RR_Reflect_X;
    config.outputCount = 2;
    config.outputs[0] = 0x4e;
    config.outputs[1] = 0x4f;
    config.screenWidth = 2304;
    config.screenHeight = 1024;
    config.screenWidthMm = 609;
    config.screenHeightMm = 270;
    return config;
}

TEST(CrtcConfigText, RoundTripsEveryField) {
    CrtcConfig config = sampleConfig();
    char text[256];
    ASSERT_TRUE(formatCrtcConfig(config, text, sizeof text));
    // Nothing is set here, so the memcmp below passes only if the parser fills the whole record,
    // unused output slots included.
    CrtcConfig parsed;
    ASSERT_TRUE(parseCrtcConfig(text, &parsed)) << text;
    EXPECT_EQ(std::memcmp(&config, &parsed, sizeof config), 0) << text;
    EXPECT_TRUE(sameCrtcConfig(config, parsed));
}

TEST(CrtcConfigText, RoundTripsWithoutOutputsAndWithTheMostOutputs) {
    CrtcConfig none = sampleConfig();
    none.outputCount = 0;
    // With a count of 0 the old ids 0x4e and 0x4f would still sit in the array and be compared, so
    // they are cleared as well.
    none.outputs[0] = none.outputs[1] = 0;
    CrtcConfig most = sampleConfig();
    most.outputCount = kMaxCrtcOutputs;
    for (int i = 0; i < kMaxCrtcOutputs; ++i) {
        // Different ids, counting up from 100, make a lost or reordered output visible.
        most.outputs[i] = 100 + i;
    }
    for (const CrtcConfig& config : {none, most}) {
        char text[256];
        ASSERT_TRUE(formatCrtcConfig(config, text, sizeof text));
        CrtcConfig parsed;
        ASSERT_TRUE(parseCrtcConfig(text, &parsed)) << text;
        EXPECT_EQ(std::memcmp(&config, &parsed, sizeof config), 0) << text;
    }
}

TEST(CrtcConfigText, RefusesABufferTooSmall) {
    char text[16];
    // In the decimal form used below, "63:94:-1280:16:" and its NUL already fill 16 bytes, so the
    // text cannot fit from the rotation on.
    EXPECT_FALSE(formatCrtcConfig(sampleConfig(), text, sizeof text));
}

TEST(CrtcConfigText, RejectsMalformedText) {
    // Variations on 63:94:0:0:1:1024:768:270:203:78, which reads as CRTC, mode, x, y, rotation,
    // screen width and height, the same in millimetres, then the outputs separated by commas. The
    // last case is a number too large for 64 bits.
    const char* cases[] = {
        "",
        "63:94:0:0:1:1024:768:270:203",        // the outputs' field is missing
        "63:94:0:0:1:1024:768:270:203:78,",    // trailing comma
        "63:94:0:0:1:1024:768:270:203:78,,79", // empty output
        "63:94:0:0:1:1024:768:270",            // too few fields
        "0:94:0:0:1:1024:768:270:203:78",      // no CRTC
        "63:94:0:0:1:0:768:270:203:78",        // empty screen
        "63:94:0:0:1:40000:768:270:203:78",    // screen beyond X's limit
        "63:94:x:0:1:1024:768:270:203:78",     // not a number
        "63:94:0:0:-1:1024:768:270:203:78",    // negative rotation
        "63:94:0:0:1:1024:768:270:203:78 ",    // trailing junk
        "63:94:0:0:1:1024:768:270:203:1,2,3,4,5,6,7,8,9",  // more outputs than a CRTC record holds
        "99999999999999999999999:94:0:0:1:1024:768:270:203:78",
    };
    for (const char* text : cases) {
        CrtcConfig parsed;
        EXPECT_FALSE(parseCrtcConfig(text, &parsed)) << '"' << text << '"';
    }
}

TEST(CrtcConfigCompare, LooksAtWhatAModeChangeAlters) {
    CrtcConfig base = sampleConfig();
    struct Change {
        const char* name;
        void (*apply)(CrtcConfig*);
        bool same;
    } changes[] = {
        {"mode", [](CrtcConfig* c) { c->mode = 0x60; }, false},
        {"x", [](CrtcConfig* c) { c->x = 0; }, false},
        {"y", [](CrtcConfig* c) { c->y = 0; }, false},
        {"rotation", [](CrtcConfig* c) { c->rotation = RR_Rotate_0; }, false},
        {"screen width", [](CrtcConfig* c) { c->screenWidth = 800; }, false},
        {"screen height", [](CrtcConfig* c) { c->screenHeight = 600; }, false},
        {"crtc", [](CrtcConfig* c) { c->crtc = 0x40; }, false},
        // The server's millimetres and the output list are not ours to restore.
        {"millimetres", [](CrtcConfig* c) { c->screenWidthMm = 0; }, true},
        {"outputs", [](CrtcConfig* c) { c->outputCount = 1; }, true},
    };
    for (const Change& change : changes) {
        // A fresh copy each time keeps an earlier change from deciding a later result.
        CrtcConfig changed = base;
        change.apply(&changed);
        EXPECT_EQ(sameCrtcConfig(base, changed), change.same) << change.name;
    }
}

TEST(CloseSignals, EachSignalGivesOneRequest) {
    installCloseSignals();
    installCloseSignals();  // a second install changes nothing
    // Installing must not leave a request pending by itself.
    EXPECT_FALSE(takeCloseRequest());
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        // Each request is taken before the next signal is raised, because a second signal while
        // one is pending ends the process.
        raise(signalNumber);
        EXPECT_TRUE(takeCloseRequest()) << strsignal(signalNumber);
        EXPECT_FALSE(takeCloseRequest()) << strsignal(signalNumber);
    }
}

TEST(CloseSignalsDeathTest, ASecondSignalBeforeTheFirstIsTakenEndsTheProcess) {
    // This style runs the test program anew for the child, so signal state from earlier tests is
    // not carried in.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // If the second SIGTERM were merely recorded, the child would reach _exit(0) and the
    // KilledBySignal check would fail.
    EXPECT_EXIT(
        {
            installCloseSignals();
            raise(SIGTERM);
            raise(SIGTERM);
            _exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
