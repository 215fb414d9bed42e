#include "app/SessionEventPosting.h"
#include "app/DesktopSessionBackends.h"
#include "platform/linux/UnavailableKeyOutput.h"
#include "platform/linux/XTestEventPosting.h"

#include <gtest/gtest.h>

using namespace velm;

// The launch check asks the key route the session chose, not XTest on
// every desktop: a Wayland session must not be told it "can't post events"
// because XWayland's XTest would reach no native window.
TEST(SessionEventPosting, TheLaunchCheckAsksTheKeyRouteTheSessionChose)
{
    struct Case {
        const char* name;
        DesktopSession session;
        bool expectedMayPost;
    };
    const Case cases[] = {
        {"wayland, portal", {DisplaySessionKind::wayland, {true, false}, true, {true, true}}, true},
        {"wayland without any route: its own notice tells", {DisplaySessionKind::wayland, {}, true, {}}, true},
        {"xwayland only without any route", {DisplaySessionKind::xwaylandOnly, {}, true, {}}, true},
        {"wayland, virtual keyboard the compositor refused",
         {DisplaySessionKind::wayland, {}, true, {true, true}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionInputBackends backends;
        backends.keyOutput = std::make_unique<UnavailableKeyOutput>();
        auto posting = makeSessionEventPosting(c.session, backends);
        ASSERT_TRUE(posting);
        EXPECT_EQ(dynamic_cast<XTestEventPosting*>(posting.get()), nullptr) << "XTest reaches no native window";
        EXPECT_EQ(posting->mayPostEvents(), c.expectedMayPost);
    }

    SessionInputBackends x11Backends;
    auto x11 = makeSessionEventPosting({DisplaySessionKind::x11, {}, true}, x11Backends);
    EXPECT_NE(dynamic_cast<XTestEventPosting*>(x11.get()), nullptr) << "an X11 session asks the X server";
}
