// What counts as a meeting surface, a meeting title, a leave control and a
// tab title; and the presence walk over small scripted trees (cycles,
// followed calls, failed reads).
#include "meeting/detection/MeetingCallSurface.h"
#include "meeting/detection/AccessibilityCallPresenceReader.h"
#include "platform/ApplicationElementProvider.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

namespace S = MeetingCallSurfaces;
using Kind = MeetingPresenceResult::Kind;
using Call = MeetingPresenceResult::Call;

// Each address is judged with a tab title that names no service, so a hit can come only from the
// address. The key is the service's display name, a bar, then the lowercased host with path and
// fragment. The query is dropped: "?authuser=0" is gone from the first key, while "#/meeting/42"
// stays in the Teams one.
TEST(MeetingCallSurface, SurfacesFromAddresses)
{
    struct Case {
        const char* url;
        std::optional<QString> key; ///< None: no surface.
    };
    // The refused rows mark the edges of host matching: a known host as a mere prefix
    // ("meet.google.com.example.net") or as a suffix without a dot before it ("notzoom.us") is no
    // match, though "us02web.zoom.us" is. A wrong or missing scheme, an empty host and an unclosed
    // bracket give no surface either.
    const std::vector<Case> cases{
        {"https://meet.google.com/abc-defg-hij?authuser=0", "Google Meet|meet.google.com/abc-defg-hij"},
        {"HTTPS://MEET.GOOGLE.COM/abc-defg-hij", "Google Meet|meet.google.com/abc-defg-hij"},
        {"https://teams.microsoft.com/v2/#/meeting/42", "Microsoft Teams|teams.microsoft.com/v2/#/meeting/42"},
        {"https://teams.live.com/v2/", "Microsoft Teams|teams.live.com/v2/"},
        {"https://app.slack.com/huddle/T1/C2", "Slack|app.slack.com/huddle/T1/C2"},
        {"https://us02web.zoom.us/wc/123/join", "Zoom|us02web.zoom.us/wc/123/join"},
        {"https://zoom.us/j/1", "Zoom|zoom.us/j/1"},
        {"https://app.zoom.us/wc/1", "Zoom|app.zoom.us/wc/1"},
        {"https://meet.google.com.example.net/abc-defg-hij", std::nullopt},
        {"https://notzoom.us/wc/1", std::nullopt},
        {"https://zoom.us.evil.example/wc/1", std::nullopt},
        {"ftp://meet.google.com/abc", std::nullopt},
        {"meet.google.com/abc", std::nullopt},
        {"https://", std::nullopt},
        {"http://[::1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto found = S::surface(QString::fromUtf8(c.url), QStringLiteral("Tab"), MeetingWebHosts{});
        // Must be an ASSERT: it leaves the test when only one side has a value, so neither
        // dereference below can touch an empty optional.
        ASSERT_EQ(found.has_value(), c.key.has_value());
        if (found) {
            EXPECT_EQ(found->key, *c.key);
            EXPECT_TRUE(found->hasURL);
            EXPECT_EQ(found->title, QStringLiteral("Tab"));
        }
    }
}

// With no address the title alone decides. "Meeting notes" shows that a word beginning with "Meet"
// is not enough to name a service.
TEST(MeetingCallSurface, SurfacesFromTitles)
{
    struct Case {
        const char* title;
        std::optional<MeetingApp> service;
    };
    const std::vector<Case> cases{
        {"Meet \u2013 abc-defg-hij", MeetingApp::meet},
        {"Design review - Google Meet", MeetingApp::meet},
        {"Zoom Meeting", MeetingApp::zoom},
        {"Chat | Microsoft Teams", MeetingApp::teams},
        {"Huddle with Ana | Slack", MeetingApp::slack},
        {"Meeting notes", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const auto found = S::surface(QString(), QString::fromUtf8(c.title), MeetingWebHosts{});
        ASSERT_EQ(found.has_value(), c.service.has_value());
        if (found) {
            EXPECT_EQ(found->service, *c.service);
            EXPECT_FALSE(found->hasURL);
            // Without an address the key falls back to the normalised title. The expected value
            // goes through normalisedText too, so this checks how the key is put together, not
            // what the normalising does.
            EXPECT_EQ(found->key, meetingAppDisplayName(*c.service) + QLatin1Char('|') +
                                      S::normalisedText(QString::fromUtf8(c.title)));
        }
    }
}

TEST(MeetingCallSurface, MeetingTitles)
{
    struct Case {
        const char* windowTitle;
        std::optional<QString> title;
    };
    // Rows without a title hold nothing but a service name, a meeting code, a browser name or
    // blanks. In the last row the direction mark with the line break, and the bell with the space
    // after it, each come out as one space, giving "Plan ning call".
    const std::vector<Case> cases{
        {"Meet \u2013 abc-defg-hij - Google Chrome", std::nullopt},
        {"Weekly sync - Google Meet", "Weekly sync"},
        {"Zoom Workplace", std::nullopt},
        {"Huddle with Ana Lima | Slack", "Ana Lima"},
        {"Meeting compact view | Planning | Microsoft Teams", "Planning"},
        {"Meet - Design review - Chromium", "Design review"},
        {"Meet - Design review - Camera and microphone recording", "Design review"},
        {"  \t", std::nullopt},
        {"Plan\u202e\nning\x07 call", "Plan ning call"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowTitle);
        EXPECT_EQ(S::meetingTitle(QString::fromUtf8(c.windowTitle)), c.title);
    }
    // An overlong title is cut to exactly the limit, not refused: 400 letters go in and
    // kMaxTitleLength come out.
    const auto longTitle = S::meetingTitle(QString(400, QLatin1Char('a')) + QStringLiteral(" - Google Meet"));
    ASSERT_TRUE(longTitle);
    EXPECT_EQ(longTitle->size(), S::kMaxTitleLength);
}

TEST(MeetingCallSurface, LeaveControls)
{
    struct Case {
        const char* role;
        const char* text;
        // Services in which the control ends the call; empty when it counts in none of the four.
        std::vector<MeetingApp> leaveIn;
    };
    const std::vector<MeetingApp> all{MeetingApp::zoom, MeetingApp::meet, MeetingApp::slack, MeetingApp::teams};
    // Case, doubled spaces and a tail after the phrase do not matter: "END  CALL, for everyone"
    // counts everywhere. A bare "Leave" or "End" counts only in the services listed, "leave now"
    // in none, and the right words on static text are no control.
    const std::vector<Case> cases{
        {"AXButton", "Leave call (Ctrl+D)", all},
        {"AXButton", "END  CALL, for everyone", all},
        {"AXMenuButton", "Hang up", all},
        {"AXButton", "leave now", {}},
        {"AXButton", "End", {MeetingApp::zoom}},
        {"AXButton", "Leave", {MeetingApp::zoom, MeetingApp::teams}},
        {"AXButton", "Leave huddle", {MeetingApp::slack}},
        {"AXStaticText", "Leave call", {}},
    };
    for (const Case& c : cases)
        for (MeetingApp app : all) {
            SCOPED_TRACE(std::string(c.text) + " in " + meetingAppRawValue(app).toStdString());
            const bool expected = std::find(c.leaveIn.begin(), c.leaveIn.end(), app) != c.leaveIn.end();
            // The first text is empty, as for an element with no title, so the words must be found
            // in a later entry of the list.
            EXPECT_EQ(S::isLeaveControl(QString::fromUtf8(c.role), {QString(), QString::fromUtf8(c.text)}, app),
                      expected);
        }
}

TEST(MeetingCallSurface, TabTitles)
{
    // Only the recording note is taken off and reported as true; the dash inside "Meet - abc"
    // belongs to the title and stays.
    EXPECT_EQ(S::cleanTabTitle(QStringLiteral("Meet - abc - Microphone recording")),
              (S::TabTitle{QStringLiteral("Meet - abc"), true}));
    // Notes can be stacked: the size, the memory note and "Pinned" all go, and a decimal comma is
    // accepted in the size as the point is below. None of them says the tab is recording, hence
    // false.
    EXPECT_EQ(S::cleanTabTitle(QStringLiteral("Notes - Pinned - High memory usage - 1,2 GB")),
              (S::TabTitle{QStringLiteral("Notes"), false}));
    EXPECT_EQ(S::cleanTabTitle(QStringLiteral("Notes - Memory usage - 22.7 MB")),
              (S::TabTitle{QStringLiteral("Notes"), false}));
    EXPECT_EQ(S::cleanTabTitle(QStringLiteral("Notes")), (S::TabTitle{QStringLiteral("Notes"), false}));
}

/// A scripted element: attributes by name; children may point back up.
class ScriptedElement final : public AccessibleElement {
public:
    ScriptedElement(QString id, QString role, QString title = {}) : m_id(std::move(id))
    {
        values[QStringLiteral("AXRole")] = {AccessibilityValue{role}};
        // An untitled element gets no entry at all, so reading its title fails with noValue
        // instead of giving an empty string.
        if (!title.isEmpty())
            values[QStringLiteral("AXTitle")] = {AccessibilityValue{title}};
    }
    AccessibilityRead<QString> stringAttribute(const QString& name) override
    {
        // Typed reads go through attributeValue, so a failure scripted in the map reaches them as
        // well.
        return typedValue<QString>(attributeValue(name));
    }
    AccessibilityRead<bool> boolAttribute(const QString& name) override
    {
        return typedValue<bool>(attributeValue(name));
    }
    std::optional<TextRange> selectedTextRange() override { return std::nullopt; }
    void setMessagingTimeout(double) override {}
    // Children come from the live list before the map is consulted, so elements added later are
    // seen and an AXChildren entry in the map would have no effect. Any other name not in the map
    // fails with noValue.
    AccessibilityRead<AccessibilityValue> attributeValue(const QString& name) override
    {
        ++reads;
        if (name == QLatin1String("AXChildren"))
            return {AccessibilityValue{children}};
        const auto it = values.find(name);
        return it != values.end() ? it->second
                                  : AccessibilityRead<AccessibilityValue>::failure(AccessibilityError::noValue);
    }
    // The fixture does not make identities unique: window() passes its title and webArea() its
    // address, so a test has to choose different ones.
    QString identity() const override { return m_id; }

    // An entry holds either a value or a failure, which lets a test break a single attribute of
    // one element.
    std::map<QString, AccessibilityRead<AccessibilityValue>> values;
    AccessibleElementList children;
    int reads = 0;

private:
    QString m_id;
};

class ScriptedApplications final : public ApplicationElementProvider {
public:
    // Only process 7 has a tree. Any other number gets null, which stands for an application that
    // exports none.
    AccessibleElementPtr applicationElement(qint32 pid) override { return pid == 7 ? root : nullptr; }
    std::shared_ptr<ScriptedElement> root = std::make_shared<ScriptedElement>("app", "AXApplication");
};

// Tests build a tree under apps.root, windows hanging from its AXWindows attribute and everything
// below them from children, then call read(), which makes a new reader each time. The tree may be
// changed between two reads.
class ScriptedPresenceTest : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedElement> add(const std::shared_ptr<ScriptedElement>& parent, QString id, QString role,
                                         QString title = {})
    {
        auto element = std::make_shared<ScriptedElement>(std::move(id), std::move(role), std::move(title));
        parent->children.push_back(element);
        return element;
    }
    std::shared_ptr<ScriptedElement> window(QString title)
    {
        auto element = std::make_shared<ScriptedElement>(title, QStringLiteral("AXWindow"), title);
        windows.push_back(element);
        // Set again for each window so that the attribute lists all those added so far. Until the
        // first call the attribute is missing, not an empty list.
        apps.root->values[QStringLiteral("AXWindows")] = {AccessibilityValue{windows}};
        return element;
    }
    std::shared_ptr<ScriptedElement> webArea(const std::shared_ptr<ScriptedElement>& parent, QString url, QString title)
    {
        auto area = add(parent, url, QStringLiteral("AXWebArea"), title);
        area->values[QStringLiteral("AXURL")] = {AccessibilityValue{url}};
        return area;
    }
    MeetingPresenceResult read(const QString& bundleID, bool isBrowser, std::optional<QString> expected = {})
    {
        // The one process reported is number 7 under the bundle ID asked for, so the reader
        // arrives at the scripted root whichever application a test names.
        AccessibilityCallPresenceReader reader(apps,
                                               [&] {
                                                   return QList<ProcessAttribution::ApplicationProcess>{{7, bundleID}};
                                               },
                                               nullptr, {});
        return reader.read(bundleID, isBrowser, expected);
    }

    ScriptedApplications apps;
    AccessibleElementList windows;
};

TEST_F(ScriptedPresenceTest, CyclesAreCutAndTheCallStillFound)
{
    auto zoom = window(QStringLiteral("Zoom Meeting"));
    auto group = add(zoom, "group", "AXGroup");
    group->children.push_back(zoom); // back to the window
    group->children.push_back(group);
    // Added after both back links, so a walk taking the children in order meets the cycles before
    // it reaches this button.
    add(group, "leave", "AXButton", "Leave");
    // The window title "Zoom Meeting" is only the service's own wording, so the call has no title,
    // and its key is just the service name.
    EXPECT_EQ(read(QStringLiteral("us.zoom.xos"), false),
              (MeetingPresenceResult{Kind::joined, Call{"Zoom", "Zoom", std::nullopt}}));
}

TEST_F(ScriptedPresenceTest, FollowedCallWinsOverTheFirstOne)
{
    auto browser = window(QStringLiteral("Chromium"));
    auto first =
        webArea(browser, QStringLiteral("https://meet.google.com/aaa-bbbb-ccc"), QStringLiteral("Meet - First"));
    add(first, "leave1", "AXButton", "Leave call");
    auto second =
        webArea(browser, QStringLiteral("https://meet.google.com/ddd-eeee-fff"), QStringLiteral("Meet - Second"));
    add(second, "leave2", "AXButton", "Leave call");
    // The same form of key that surface() gives for this address; it tells the reader which call
    // is being followed.
    const QString secondKey = QStringLiteral("Google Meet|meet.google.com/ddd-eeee-fff");
    EXPECT_EQ(read(QStringLiteral("org.chromium.Chromium"), true, secondKey),
              (MeetingPresenceResult{Kind::joined, Call{secondKey, "Google Meet", "Second"}}));
    // With no call to follow, the first joined one in tree order is reported, and "Meet - First"
    // is shortened to "First".
    EXPECT_EQ(read(QStringLiteral("org.chromium.Chromium"), true).call->title, QStringLiteral("First"));
}

TEST_F(ScriptedPresenceTest, FailedReadsMakeTheAnswerUnknownButNeverHideACall)
{
    auto teams = window(QStringLiteral("Weekly | Microsoft Teams"));
    auto broken = add(teams, "broken", "AXGroup");
    broken->values[QStringLiteral("AXTitle")] =
        AccessibilityRead<AccessibilityValue>::failure(AccessibilityError::cannotComplete);
    // No leave control is found, but one element could not be read, so the reader may not claim
    // that the call is absent.
    EXPECT_EQ(read(QStringLiteral("com.microsoft.teams2"), false).kind, Kind::unknown);
    add(teams, "leave", "AXButton", "Leave");
    // The broken group is still there and comes before the button: the walk has to go on past a
    // failed read, and a leave control found outweighs the failure.
    EXPECT_EQ(read(QStringLiteral("com.microsoft.teams2"), false).kind, Kind::joined);
}

TEST_F(ScriptedPresenceTest, ApplicationsWithoutTreeOrProcess)
{
    AccessibilityCallPresenceReader none(apps, [] { return QList<ProcessAttribution::ApplicationProcess>{}; }, nullptr,
                                         {});
    // No running process is a certain answer, hence absent. The next reader has a process, number
    // 8, but gets no tree for it, so its answer is unknown.
    EXPECT_EQ(none.read(QStringLiteral("us.zoom.xos"), false, std::nullopt).kind, Kind::absent);
    AccessibilityCallPresenceReader notExported(
        apps,
        [] {
            return QList<ProcessAttribution::ApplicationProcess>{{8, QStringLiteral("us.zoom.xos")}};
        },
        nullptr, {});
    EXPECT_EQ(notExported.read(QStringLiteral("us.zoom.xos"), false, std::nullopt).kind, Kind::unknown);
    // "us.zoom" is only the beginning of the running "us.zoom.xos", and such a partial bundle ID
    // matches no process.
    EXPECT_EQ(notExported.processIDs(QStringLiteral("us.zoom"), true), QSet<int64_t>{});
}

} // namespace
} // namespace velm
