/*
 * Covers announcement records and the actions behind their button. The record tests compare plain
 * values and use an in-memory defaults store. The action tests go through a fixture whose
 * callbacks write into its own members, so a test performs an action and then reads what was
 * recorded. Posts for the settings window are delivered by the event loop, so processEvents() has
 * to run before they can be counted, or before their absence means anything.
 */
#include "modes/FeatureAnnouncement.h"
#include "modes/FeatureAnnouncementActions.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace velm;
using Action = FeatureAnnouncement::PrimaryAction;

namespace {

// Only the id and the group vary, because the seen key is built from them; no test here reads the
// other texts.
FeatureAnnouncement announcement(const QString& id, std::optional<QString> group = std::nullopt)
{
    FeatureAnnouncement record;
    record.id = id;
    record.seenGroup = std::move(group);
    record.videoResource = QStringLiteral("clip");
    record.message = QStringLiteral("Message");
    record.buttonTitle = QStringLiteral("Try it");
    return record;
}

/// Actions wired to recording stand-ins of the settings state, the mode
/// manager and the link opener.
struct ActionsFixture : ::testing::Test {
    NotificationCenter bus;
    QString pendingTab;
    // Starts as a marker that no test expects, so a comparison cannot succeed unless the observer
    // has run.
    QString tabWhenPosted = QStringLiteral("<not posted>");
    int posts = 0;
    // What the mode callback returns. Empty means refused; the bool says whether the mode was
    // created (true) or already there (false).
    std::optional<std::pair<Mode, bool>> modeResult;
    QList<std::pair<QString, std::optional<QString>>> modeCalls;
    QList<QUrl> opened;
    // Declared last because the callbacks capture this: the bus and the recorders are then
    // constructed earlier and destroyed later.
    FeatureAnnouncementActions actions{{
        bus,
        [this](const QString& tab) { pendingTab = tab; },
        [this](const QString& name, const std::optional<QString>& key) {
            modeCalls.append({name, key});
            return modeResult;
        },
        [this](const QUrl& url) { opened.append(url); },
    }};

    void SetUp() override
    {
        // Copies the pending tab at delivery, which lets a test tell whether the tab was already
        // set when the window would open.
        bus.addObserver(notifications::openSettingsWindow, nullptr, [this](const Notification&) {
            ++posts;
            tabWhenPosted = pendingTab;
        });
    }
};

} // namespace

TEST(FeatureAnnouncementRecord, SeenKeyUsesTheGroupElseTheId)
{
    EXPECT_EQ(announcement(QStringLiteral("k4-launch")).seenDefaultsKey(),
              QStringLiteral("seenFeatureAnnouncement.k4-launch"));
    EXPECT_EQ(announcement(QStringLiteral("k4-launch"), QStringLiteral("k4")).seenDefaultsKey(),
              QStringLiteral("seenFeatureAnnouncement.k4"));

    // Two announcements of one group share the flag.
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    announcement(QStringLiteral("a"), QStringLiteral("g")).markSeen(defaults);
    EXPECT_TRUE(announcement(QStringLiteral("b"), QStringLiteral("g")).isSeen(defaults));
    // The same id without a group reads the key ending in ".a", which markSeen() did not write, as
    // it stored the flag under ".g".
    EXPECT_FALSE(announcement(QStringLiteral("a")).isSeen(defaults));
}

TEST(FeatureAnnouncementRecord, OnlyAStoredTrueCountsAsSeen)
{
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    const FeatureAnnouncement record = announcement(QStringLiteral("x"));
    const QString key = record.seenDefaultsKey();
    // A plain QVariant::toBool() would also accept "yes" and 1, so these rows fail if the check is
    // relaxed to that conversion.
    const struct {
        QVariant stored;
        bool seen;
    } cases[] = {
        {QVariant(), false},
        {QVariant(true), true},
        {QVariant(false), false},
        {QVariant(QStringLiteral("true")), true}, // how a settings file gives a boolean back
        {QVariant(QStringLiteral("yes")), false},
        {QVariant(1), false},
        {QVariant(QStringList{QStringLiteral("true")}), false},
    };
    for (const auto& c : cases) {
        // An invalid variant stands for a key that is absent, so the key is removed instead of
        // stored.
        if (c.stored.isValid())
            defaults.setValue(key, c.stored);
        else
            defaults.remove(key);
        EXPECT_EQ(record.isSeen(defaults), c.seen) << c.stored.toString().toStdString();
    }
}

TEST(FeatureAnnouncementRecord, ActionsCompareByKindAndTheirPayloads)
{
    EXPECT_EQ(Action::openSettings(QStringLiteral("modes")), Action::openSettings(QStringLiteral("modes")));
    EXPECT_NE(Action::openSettings(QStringLiteral("modes")), Action::openSettings(QStringLiteral("general")));
    EXPECT_NE(Action::openURL(QStringLiteral("https://a")), Action::openURL(QStringLiteral("https://b")));
    EXPECT_EQ(Action::dismiss(), Action::dismiss());
    EXPECT_NE(Action::dismiss(), Action::activateK4Mode());
}

TEST_F(ActionsFixture, OpenSettingsSetsThePendingTabBeforeThePostAndConfirmsNothing)
{
    // An empty result means there is no confirmation to show.
    EXPECT_FALSE(actions.perform(Action::openSettings(QStringLiteral("vocabulary"))));
    EXPECT_EQ(posts, 0); // posted from the main loop, not inside the click
    QCoreApplication::processEvents();
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(tabWhenPosted, QStringLiteral("vocabulary"));
}

TEST_F(ActionsFixture, OpenURLOpensOnlyWellFormedWebAddresses)
{
    // A null second field means the address must be refused. Surrounding spaces are trimmed before
    // opening, while a space inside the host is refused, and so is a scheme with no host behind
    // it.
    const struct {
        const char* text;
        const char* opened;
    } cases[] = {
        {"https://example.org/new?x=1", "https://example.org/new?x=1"},
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080/a"},
        {"  https://example.org  ", "https://example.org"},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"velmorandine://settings", nullptr},
        {"https://", nullptr},
        {"not a url", nullptr},
        {"http://exa mple.org", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        // The fixture lives through the whole table, so the previous row's address has to go
        // first.
        opened.clear();
        EXPECT_FALSE(actions.perform(Action::openURL(QString::fromUtf8(c.text)))) << c.text;
        if (c.opened) {
            ASSERT_EQ(opened.size(), 1) << c.text;
            EXPECT_EQ(opened.first(), QUrl(QString::fromUtf8(c.opened))) << c.text;
        } else {
            EXPECT_TRUE(opened.isEmpty()) << c.text;
        }
    }
    QCoreApplication::processEvents();
    // Run after the loop, this shows that no address, opened or refused, also asked for the
    // settings window.
    EXPECT_EQ(posts, 0);
}

TEST_F(ActionsFixture, ActivateK4ModeConfirmsByWhetherTheModeWasCreated)
{
    Mode mode;
    mode.key = QStringLiteral("message");
    for (const bool created : {true, false}) {
        posts = 0;
        pendingTab.clear();
        modeCalls.clear();
        // The mode is the same in both rounds, so a difference in the texts can come only from the
        // created flag.
        modeResult = std::pair{mode, created};
        const auto confirmation = actions.perform(Action::activateK4Mode());
        ASSERT_TRUE(confirmation);
        EXPECT_EQ(confirmation->title,
                  created ? QStringLiteral("Your new K4 mode is ready") : QStringLiteral("You're on K4"));
        EXPECT_EQ(confirmation->message, created
                                             ? QStringLiteral("We added a Message mode on K4 and switched you to it.")
                                             : QStringLiteral("We switched you to your K4 mode."));
        EXPECT_EQ(confirmation->buttonTitle, QStringLiteral("Done"));
        ASSERT_EQ(modeCalls.size(), 1);
        EXPECT_EQ(modeCalls.first().first, QStringLiteral("Message"));
        // Only the name is handed over; no key is asked for.
        EXPECT_FALSE(modeCalls.first().second);
        QCoreApplication::processEvents();
        EXPECT_EQ(posts, 1);
        // Both outcomes lead to the modes tab, whether or not a mode was added.
        EXPECT_EQ(tabWhenPosted, QStringLiteral("modes"));
    }
}

TEST_F(ActionsFixture, ActivateK4ModeRefusedOpensNothingAndCloses)
{
    // An empty result stands for a refusal: there is no confirmation, and the pending tab is left
    // alone as well as the window.
    modeResult.reset();
    EXPECT_FALSE(actions.perform(Action::activateK4Mode()));
    QCoreApplication::processEvents();
    EXPECT_EQ(posts, 0);
    EXPECT_TRUE(pendingTab.isEmpty());
    EXPECT_FALSE(actions.perform(Action::dismiss()));
}
