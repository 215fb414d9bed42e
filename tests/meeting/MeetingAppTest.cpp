// Recognising calls: the services' window and tab rules, the native call
// applications, identifier matching and the Google Meet code.
#include "meeting/detection/MeetingApp.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

// Checks with plain strings how a window, a browser tab or an application identifier is recognised
// as part of a call. The table rows go through one parameterised test; the other tests call the
// identifier, name and Meet code functions directly. A row leaves a piece of evidence out by
// giving an empty string, so it shows which of title, address or identifier is enough by itself.
// Many cases come in pairs, a match beside a near miss.
struct WindowCase {
    const char* name;
    MeetingApp app;
    const char* title;
    const char* url;
    const char* bundleID;
    bool matches;
};

class MeetingAppWindows : public ::testing::TestWithParam<WindowCase> {};

TEST_P(MeetingAppWindows, MatchesTheServicesRules)
{
    const WindowCase& c = GetParam();
    // Default hosts are the public addresses of the services; a later test replaces one of them.
    EXPECT_EQ(meetingAppMatchesWindow(c.app, QString::fromUtf8(c.title), QString::fromUtf8(c.url),
                                      QString::fromUtf8(c.bundleID), MeetingWebHosts{}),
              c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MeetingAppWindows,
    ::testing::Values(
        WindowCase{"ZoomTitleAnyApp", MeetingApp::zoom, "Zoom Meeting", "", "org.mozilla.firefox", true},
        WindowCase{"ZoomOwnApp", MeetingApp::zoom, "", "", "us.zoom.xos", true},
        WindowCase{"ZoomWebClientPath", MeetingApp::zoom, "", "https://app.zoom.us/wc/123/join", "", true},
        WindowCase{"ZoomSubdomainPath", MeetingApp::zoom, "", "https://us02web.zoom.us/wc/9/start", "", true},
        WindowCase{"ZoomHostOtherPath", MeetingApp::zoom, "", "https://us02web.zoom.us/j/9", "", false},
        WindowCase{"ZoomLookAlikeHost", MeetingApp::zoom, "", "https://evilzoom.us/wc/1", "", false},
        WindowCase{"MeetPrefix", MeetingApp::meet, "Meet - abc-defg-hij", "", "", true},
        WindowCase{"MeetSuffix", MeetingApp::meet, "Team sync - Google Meet", "", "", true},
        WindowCase{"MeetNotes", MeetingApp::meet, "Meeting notes", "", "", false},
        WindowCase{"MeetHost", MeetingApp::meet, "", "https://meet.google.com/abc-defg-hij", "", true},
        WindowCase{"MeetLookAlike", MeetingApp::meet, "", "https://meet.google.com.example.net/x", "", false},
        WindowCase{"MeetUnparsable", MeetingApp::meet, "", "https://exa mple.com:xx/", "", false},
        WindowCase{"SlackHuddleAnyCase", MeetingApp::slack, "HUDDLE with Ana", "", "", true},
        WindowCase{"SlackOwnAppNoHuddle", MeetingApp::slack, "general", "", "com.tinyspeck.slackmacgap", false},
        WindowCase{"TeamsWorkHost", MeetingApp::teams, "", "https://teams.microsoft.com/v2/", "", true},
        WindowCase{"TeamsPersonalHost", MeetingApp::teams, "", "https://teams.live.com/", "", true},
        WindowCase{"TeamsTitle", MeetingApp::teams, "Chat | Microsoft Teams", "", "", true},
        WindowCase{"TeamsOwnApp", MeetingApp::teams, "", "", "com.microsoft.teams", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeetingApp, FixtureHostsStandInForTheServices)
{
    MeetingWebHosts hosts;
    // The given host replaces the public one instead of joining it, so the real Meet address no
    // longer matches. The port plays no part in the comparison.
    hosts.meet = QStringLiteral("127.0.0.1");
    EXPECT_TRUE(meetingAppMatchesWindow(MeetingApp::meet, {}, QStringLiteral("http://127.0.0.1:8123/call"), {}, hosts));
    EXPECT_FALSE(meetingAppMatchesWindow(MeetingApp::meet, {}, QStringLiteral("https://meet.google.com/x"), {}, hosts));
}

TEST(MeetingApp, IdentifiersAndNames)
{
    EXPECT_EQ(meetingAppForBundleID(QStringLiteral("com.microsoft.teams")), MeetingApp::teams);
    // This lookup wants the exact identifier, whereas matchingCallApp also accepts a longer one
    // that continues after a dot and returns the application it belongs to. Without the dot, as in
    // teamsx, there is no match.
    EXPECT_FALSE(meetingAppForBundleID(QStringLiteral("com.microsoft.teams.renderer")));
    EXPECT_EQ(matchingCallApp(QStringLiteral("com.microsoft.teams.renderer")), QStringLiteral("com.microsoft.teams"));
    EXPECT_FALSE(matchingCallApp(QStringLiteral("com.microsoft.teamsx")));
    // Two steps: the helper process is first matched as a call application, then mapped to the
    // identifier of the main Zoom application.
    EXPECT_EQ(canonicalHostBundleID(*matchingCallApp(QStringLiteral("us.zoom.caphost"))),
              QStringLiteral("us.zoom.xos"));
    EXPECT_EQ(meetingAppForDisplayName(QStringLiteral("Google Meet")), MeetingApp::meet);
    EXPECT_EQ(meetingAppFromRawValue(QStringLiteral("slack")), MeetingApp::slack);
    // Raw values are case-sensitive.
    EXPECT_FALSE(meetingAppFromRawValue(QStringLiteral("Slack")));
    EXPECT_EQ(callAppDisplayName(QStringLiteral("com.apple.avconferenced")), QStringLiteral("FaceTime"));

    // One entry extends the other, so app.x.helper fits both and the longer one must win. A set
    // has no fixed order, so the result must not depend on which entry is tried first.
    const QSet<QString> browsers{QStringLiteral("com.google.Chrome"), QStringLiteral("com.google.Chrome.app.x")};
    EXPECT_EQ(matchingBrowser(QStringLiteral("com.google.Chrome.app.x.helper"), browsers),
              QStringLiteral("com.google.Chrome.app.x"));
    EXPECT_EQ(matchingBrowser(QStringLiteral("com.google.Chrome.helper"), browsers),
              QStringLiteral("com.google.Chrome"));
    EXPECT_FALSE(matchingBrowser(QStringLiteral("com.google.Chromex"), browsers));
}

TEST(MeetingApp, MeetCodeFromTheTitle)
{
    EXPECT_EQ(meetCode(QStringLiteral("Meet - ABC-DEFG-HIJ")), QStringLiteral("abc-defg-hij"));
    // The last group has four letters here; the code is cut after three instead of being rejected.
    // A first group that is too short, as below, gives no code.
    EXPECT_EQ(meetCode(QStringLiteral("x abc-defg-hijk")), QStringLiteral("abc-defg-hij"));
    EXPECT_FALSE(meetCode(QStringLiteral("Meet - ab-defg-hij")));
    EXPECT_FALSE(meetCode(QString()));
}

} // namespace
} // namespace velm
