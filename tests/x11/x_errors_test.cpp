// The X error catcher, on two connections to a private X server: a connection's errors
// are kept for it, the first of them until asked; another connection's go to the handler
// there was before, as SDL's own connection's do beside a second one of ours; nested
// catchers, and the handler before back once the last is gone.
#include <gtest/gtest.h> // before Xlib, whose macros (None, Bool) it would trip over

#include "devices/xlib/x_errors.h"

#include <vector>

namespace {

const Window kNoSuchWindow = 0x7fffff01; // an id no client of the server was given

struct Seen {
    Display* display;
    int error;
};
std::vector<Seen> seenBefore; // what the handler there was before saw

int handlerBefore(Display* display, XErrorEvent* error) {
    seenBefore.push_back({display, error->error_code});
    return 0;
}

class XErrors : public ::testing::Test {
  protected:
    void SetUp() override {
        ours = XOpenDisplay(nullptr);
        theirs = XOpenDisplay(nullptr);
        if (!ours || !theirs) GTEST_SKIP() << "no X display";
        seenBefore.clear();
        XSetErrorHandler(handlerBefore);
    }
    void TearDown() override {
        if (ours) XCloseDisplay(ours);
        if (theirs) XCloseDisplay(theirs);
    }
    static void badRequest(Display* display) { XMapWindow(display, kNoSuchWindow); }

    Display* ours = nullptr;
    Display* theirs = nullptr;
};

TEST_F(XErrors, KeepsTheFirstErrorOfItsConnectionUntilAsked) {
    XErrorCatcher catcher(ours);
    EXPECT_EQ(catcher.sync(), 0);
    XMapWindow(ours, kNoSuchWindow);
    XFreePixmap(ours, kNoSuchWindow);
    EXPECT_EQ(catcher.sync(), BadWindow); // not the BadPixmap after it
    EXPECT_EQ(catcher.sync(), 0);
    EXPECT_TRUE(seenBefore.empty());
}

TEST_F(XErrors, AnotherConnectionsErrorsGoToTheHandlerBefore) {
    XErrorCatcher catcher(ours);
    badRequest(theirs);
    XSync(theirs, False);
    EXPECT_EQ(catcher.sync(), 0);
    ASSERT_EQ(seenBefore.size(), 1u);
    EXPECT_EQ(seenBefore[0].display, theirs);
    EXPECT_EQ(seenBefore[0].error, BadWindow);
}

TEST_F(XErrors, TheLatestCatcherOfAConnectionTakesItsErrorsAndTheHandlerBeforeComesBack) {
    {
        XErrorCatcher outer(ours);
        {
            XErrorCatcher inner(ours);
            badRequest(ours);
            EXPECT_EQ(inner.sync(), BadWindow);
            EXPECT_EQ(outer.sync(), 0);
        }
        badRequest(ours);
        EXPECT_EQ(outer.sync(), BadWindow);
    }
    EXPECT_TRUE(seenBefore.empty());
    badRequest(ours);
    XSync(ours, False);
    ASSERT_EQ(seenBefore.size(), 1u);
    EXPECT_EQ(seenBefore[0].display, ours);
    EXPECT_EQ(XSetErrorHandler(handlerBefore), &handlerBefore);
}

} // namespace
