#include "ShareSheetTestSupport.h"

#include "history/RecordingMetadata.h"
#include "ui/meeting/share/ShareSheetRules.h"

#include <gtest/gtest.h>

namespace velm::test {
namespace {

using Policy = MeetingSharePolicy::Policy;
using namespace ShareSheetRules;

const QString kAddress = QStringLiteral("https://app.velmorandine.example/share/6f1c2a3b");

ShareSheetSnapshot state(std::optional<MeetingSharePolicy> policy, bool live, bool copying = false,
                         bool copied = false, bool pending = false, bool signIn = false)
{
    ShareSheetSnapshot s;
    s.policy = std::move(policy);
    s.liveLink = live;
    s.linkAddress = live ? kAddress : QString();
    s.isCopying = copying;
    s.copied = copied;
    s.pendingLink = pending;
    s.signInRequired = signIn;
    return s;
}

// One row per situation of the link row: what it says, which symbol it
// shows, and whether each segment takes clicks.
TEST(ShareSheetRules, TheLinkRowFollowsTheStateTable)
{
    const auto open = sharePolicy(Policy::publicAccess, true);
    const auto solo = sharePolicy(Policy::publicAccess, false);
    const auto orgOnly = sharePolicy(Policy::authenticated, true);
    const auto off = sharePolicy(Policy::disabled, true);
    const struct {
        const char* situation;
        ShareSheetSnapshot state;
        const char* label;
        const char* symbol;
        bool linkEnabled;
        bool accessShown;
        bool accessEnabled;
    } rows[] = {
        {"policy unknown, no link", state(std::nullopt, false), "Click to create link", "link", false, false, true},
        {"policy unknown, live link", state(std::nullopt, true), "app.velmorandine.example/share/6f1c2a3b",
         "doc.on.doc", true, false, true},
        {"ready, no link", state(open, false), "Click to create link", "link", true, true, true},
        {"ready without organisation", state(solo, false), "Click to create link", "link", true, false, true},
        {"creating", state(open, false, true), "Creating link…", "link", false, true, false},
        {"live link", state(open, true), "app.velmorandine.example/share/6f1c2a3b", "doc.on.doc", true, true, true},
        {"busy with live link", state(open, true, true), "app.velmorandine.example/share/6f1c2a3b", "doc.on.doc",
         false, true, false},
        {"copied", state(open, true, false, true), "app.velmorandine.example/share/6f1c2a3b", "checkmark", true,
         true, true},
        {"waiting to store", state(open, false, false, false, true), "Click to create link", "link", true, true,
         false},
        {"disabled by policy", state(off, false), "Sharing is turned off for your organization", "link", false,
         false, true},
        {"disabled by policy, live link", state(off, true), "Sharing is turned off for your organization",
         "doc.on.doc", false, false, true},
        {"organisation only", state(orgOnly, false), "Click to create link", "link", true, true, true},
        {"no account", state(std::nullopt, false, false, false, false, true), "Share links need a signed-in account.",
         "link", false, false, true},
        {"no account, cached policy", state(open, true, false, false, false, true),
         "Share links need a signed-in account.", "link", false, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.situation);
        EXPECT_EQ(linkLabel(row.state), QString::fromUtf8(row.label));
        EXPECT_EQ(linkSymbol(row.state), QString::fromLatin1(row.symbol));
        EXPECT_EQ(linkEnabled(row.state), row.linkEnabled);
        EXPECT_EQ(showsAccessPill(row.state), row.accessShown);
        EXPECT_EQ(accessEnabled(row.state), row.accessEnabled);
    }
}

TEST(ShareSheetRules, LinkTextIsHostAndPathAndNamesTheCopy)
{
    EXPECT_EQ(linkDisplayText(QStringLiteral("https://a.example/")), QStringLiteral("a.example"));
    EXPECT_EQ(linkDisplayText(QStringLiteral("https://a.example/share/x?y=1")), QStringLiteral("a.example/share/x"));
    EXPECT_EQ(linkDisplayText(QStringLiteral("share-123")), QStringLiteral("share-123"));
    const auto copied = state(sharePolicy(Policy::publicAccess, true), true, false, true);
    EXPECT_EQ(linkAccessibleName(copied), QStringLiteral("Link copied"));
    EXPECT_EQ(linkToolTip(copied), QStringLiteral("Copy share link"));
    EXPECT_EQ(linkAccessibleName(state(std::nullopt, false)), QStringLiteral("Click to create link"));
}

TEST(ShareSheetRules, AccessChoicesAndLabels)
{
    EXPECT_EQ(accessOptions(sharePolicy(Policy::authenticated, true)),
              QList<MeetingShareAccess>{MeetingShareAccess::authenticated});
    EXPECT_EQ(accessOptions(sharePolicy(Policy::publicAccess, true)),
              (QList<MeetingShareAccess>{MeetingShareAccess::publicAccess, MeetingShareAccess::authenticated}));
    EXPECT_EQ(accessLabel(MeetingShareAccess::publicAccess, QStringLiteral("Acme")),
              QStringLiteral("Anyone with the link"));
    EXPECT_EQ(accessLabel(MeetingShareAccess::authenticated, QStringLiteral("Acme")), QStringLiteral("Everyone at Acme"));
}

TEST(ShareSheetRules, DefaultAccessFollowsPolicyThenLink)
{
    const auto withLink = [](const char* access) {
        MeetingShareLink link = shareLink();
        link.access = access ? std::optional(QString::fromLatin1(access)) : std::nullopt;
        return std::optional(link);
    };
    const struct {
        const char* name;
        MeetingSharePolicy policy;
        std::optional<MeetingShareLink> link;
        MeetingShareAccess expected;
    } rows[] = {
        {"no organisation", sharePolicy(Policy::authenticated, false), withLink("authenticated"),
         MeetingShareAccess::publicAccess},
        {"organisation only", sharePolicy(Policy::authenticated, true), withLink("public"),
         MeetingShareAccess::authenticated},
        {"public, no link", sharePolicy(Policy::publicAccess, true), std::nullopt, MeetingShareAccess::authenticated},
        {"public, public link", sharePolicy(Policy::publicAccess, true), withLink("public"),
         MeetingShareAccess::publicAccess},
        {"public, link without access", sharePolicy(Policy::publicAccess, true), withLink(nullptr),
         MeetingShareAccess::authenticated},
        {"disabled falls to the link", sharePolicy(Policy::disabled, true), withLink("public"),
         MeetingShareAccess::publicAccess},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ShareLinkController::defaultAccess(row.policy, row.link), row.expected) << row.name;
}

TEST(ShareSheetRules, CardTitleAndSubtitle)
{
    MeetingShareContent content;
    content.meetingTitle = QStringLiteral(" \n\t ");
    EXPECT_EQ(cardTitle(content), QStringLiteral("Meeting"));
    content.meetingTitle = QStringLiteral("  Planning \n");
    EXPECT_EQ(cardTitle(content), QStringLiteral("Planning"));

    const auto recording = [](const char* date, qint64 durationMs, int attendees) {
        Recording r;
        r.dateString = QString::fromLatin1(date);
        r.durationString = QStringLiteral("1 min");
        r.metadata = std::make_shared<RecordingMetadata>();
        r.metadata->duration = durationMs;
        QStringList names;
        for (int i = 0; i < attendees; ++i)
            names << QStringLiteral("Person %1").arg(i);
        r.metadata->attendees = names;
        return r;
    };
    const struct {
        const char* date;
        qint64 duration;
        int attendees;
        std::optional<QString> expected;
    } rows[] = {
        {"Dec 19", 59'999, 1, QStringLiteral("Dec 19")},
        {"Dec 19", 60'000, 1, QStringLiteral("Dec 19 \u00B7 1 min")},
        {"Dec 19", 60'000, 2, QStringLiteral("Dec 19 \u00B7 1 min \u00B7 2 people")},
        {"", 59'999, 2, QStringLiteral("2 people")},
        {"", 59'999, 1, std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(cardSubtitle(recording(row.date, row.duration, row.attendees)), row.expected)
            << row.date << " " << row.duration << " " << row.attendees;
    Recording bare;
    EXPECT_EQ(cardSubtitle(bare), std::nullopt);
}

} // namespace
} // namespace velm::test
