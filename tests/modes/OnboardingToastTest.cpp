/*
 * Runs the onboarding toast store and its manager against in-memory defaults, a private
 * notification bus and a hand-set clock. A dismissal goes from the store into the defaults as
 * comma-separated text. A notification on the bus makes the manager read the modes and dismiss the
 * toasts whose rules are met. A value written to the defaults by someone else reaches the store
 * and the manager's changed signal only after the event loop has run. The tests tell what happened
 * by counting writes of the dismissed key, reads of the modes and change signals.
 */
#include "modes/OnboardingToastManager.h"
#include "modes/OnboardingToastStore.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace velm;

namespace {

const QString kDismissedKey = QLatin1String(OnboardingToastStore::kDismissedKey);
const QString kFirstLaunchKey = QLatin1String(OnboardingToastManager::kFirstLaunchKey);

// Keeps the order of the items, so a comparison with the result checks the order of the toasts as
// well as which ones are shown.
QStringList ids(const QList<OnboardingToastItem>& items)
{
    QStringList list;
    for (const auto& item : items)
        list.append(item.id);
    return list;
}

/// A store and a manager on in-memory defaults, with the modes and the
/// clock in the test's hands; counts the writes of the dismissed key.
struct ToastFixture : ::testing::Test {
    // Members are destroyed in reverse order, so the manager goes before the store, and both go
    // before the bus and the defaults they were built on. Keep the two pointers last.
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    QList<Mode> modes;
    // Goes up by one each time the manager asks for the modes, which shows how many rules have
    // run.
    int modeReads = 0;
    // A whole number of seconds, so the date survives being stored as a double of epoch seconds
    // and compares equal when read back.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
    int writes = 0;
    std::unique_ptr<OnboardingToastStore> store;
    std::unique_ptr<OnboardingToastManager> manager;

    void SetUp() override
    {
        // Connected before the store and the manager exist, so a write made while they are being
        // built would be counted too. Writes of other keys, such as the first launch date, are
        // left out.
        QObject::connect(&defaults, &UserDefaults::valueChanged, [this](const QString& key, const QVariant&) {
            if (key == kDismissedKey)
                ++writes;
        });
        build();
    }

    // Can be called again inside a test to imitate a relaunch: the defaults and what they hold
    // stay, while the store and the manager start afresh.
    void build()
    {
        // The manager was given a reference to the store, so it has to go before the store is
        // replaced.
        manager.reset();
        store = std::make_unique<OnboardingToastStore>(defaults);
        manager =
            std::make_unique<OnboardingToastManager>(OnboardingToastManager::Dependencies{defaults, bus, *store,
                                                                                          [this] {
                                                                                              ++modeReads;
                                                                                              return modes;
                                                                                          },
                                                                                          [this] { return now; }});
    }

    // Sets nothing but the key, so the mode has no activation site, app or shortcut and meets
    // neither of those two rules by itself.
    static Mode mode(const QString& key)
    {
        Mode m;
        m.key = key;
        return m;
    }
};

} // namespace

// Each stored value is parsed and then formatted again. Empty parts between commas are dropped, an
// unknown id is kept, and a number or a boolean reads as no ids.
TEST(OnboardingToastStoreFormat, ReadsAndWritesTheDismissedIds)
{
    const struct {
        QVariant stored;
        QStringList read; // sorted
        QString saved;
    } cases[] = {
        {QVariant(), {}, QString()},
        {QVariant(QString()), {}, QString()},
        {QVariant(QStringLiteral(",modes.create,,modes.shortcut,")),
         {QStringLiteral("modes.create"), QStringLiteral("modes.shortcut")},
         QStringLiteral("modes.create,modes.shortcut")},
        {QVariant(QStringLiteral("vocabulary.firstItem,modes.create")),
         {QStringLiteral("modes.create"), QStringLiteral("vocabulary.firstItem")},
         QStringLiteral("modes.create,vocabulary.firstItem")},
        {QVariant(QStringLiteral("unknown.toast")), {QStringLiteral("unknown.toast")}, QStringLiteral("unknown.toast")},
        {QVariant(QStringLiteral(",,,")), {}, QString()},
        {QVariant(42), {}, QString()},
        {QVariant(true), {}, QString()},
        // A settings file reads an unquoted comma text as a list.
        {QVariant(QStringList{QStringLiteral("modes.shortcut"), QStringLiteral("modes.create")}),
         {QStringLiteral("modes.create"), QStringLiteral("modes.shortcut")},
         QStringLiteral("modes.create,modes.shortcut")},
    };
    for (const auto& c : cases) {
        const QSet<QString> parsed = OnboardingToastStore::parse(c.stored);
        // A QSet has no fixed order, so the ids are sorted before they are compared.
        QStringList sorted(parsed.begin(), parsed.end());
        sorted.sort();
        EXPECT_EQ(sorted, c.read) << c.stored.toString().toStdString();
        // The saved text has an order of its own: "vocabulary.firstItem,modes.create" goes in and
        // "modes.create,vocabulary.firstItem" comes out, so equal sets give equal text.
        EXPECT_EQ(OnboardingToastStore::format(parsed), c.saved) << c.stored.toString().toStdString();
    }
}

TEST_F(ToastFixture, DismissAndResetWriteOnlyWhatChanges)
{
    EXPECT_TRUE(store->dismissed().isEmpty());
    // With nothing dismissed, a reset must not even create the key.
    store->reset();
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(defaults.contains(kDismissedKey));

    store->dismiss(QStringLiteral("modes.shortcut"));
    store->dismiss(QStringLiteral("modes.create"));
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(defaults.value(kDismissedKey).toString(), QStringLiteral("modes.create,modes.shortcut"));
    // This id is already in the set, so the count of writes stays at 2.
    store->dismiss(QStringLiteral("modes.create"));
    EXPECT_EQ(writes, 2);

    store->reset();
    EXPECT_EQ(writes, 3);
    // A reset stores an empty text and does not remove the key.
    EXPECT_EQ(defaults.value(kDismissedKey), QVariant(QString()));
    // Lets the store take in any change of the value that is still queued; the set has to be empty
    // after that as well.
    QCoreApplication::processEvents();
    EXPECT_TRUE(store->dismissed().isEmpty());
}

TEST_F(ToastFixture, EachRuleDismissesItsToastOnTheNotifications)
{
    // One mode without sites, apps or shortcut meets none of the three rules, so start() dismisses
    // nothing.
    modes = {mode(QStringLiteral("a"))};
    manager->start();
    EXPECT_TRUE(store->dismissed().isEmpty());

    // The steps build on each other: the first adds a second mode, the next gives that mode a
    // site, and the last gives the first mode a shortcut, for which a default config is enough.
    const struct {
        QLatin1StringView notification;
        std::function<void(QList<Mode>&)> change;
        const char* dismissed;
    } steps[] = {
        {notifications::modesUpdated, [](QList<Mode>& list) { list.append(mode(QStringLiteral("b"))); },
         "modes.create"},
        {notifications::settingsUpdated,
         [](QList<Mode>& list) { list[1].activationSites = {QStringLiteral("example.org")}; }, "modes.activation"},
        {notifications::modesUpdated, [](QList<Mode>& list) { list[0].shortcut = ModeShortcutConfig{}; },
         "modes.shortcut"},
    };
    QSet<QString> expected;
    for (const auto& step : steps) {
        step.change(modes);
        // Changing the modes has no effect by itself; the rule runs when the notification is
        // posted.
        EXPECT_FALSE(store->isDismissed(QLatin1String(step.dismissed)));
        bus.post(step.notification);
        expected.insert(QLatin1String(step.dismissed));
        // Compares the whole set, so a step that dismissed a further toast would fail here.
        EXPECT_EQ(store->dismissed(), expected) << step.dismissed;
    }
}

TEST_F(ToastFixture, ActivationAppsAloneDismissActivationToo)
{
    Mode withApps = mode(QStringLiteral("a"));
    // Activation sites stay empty. With a single mode the "modes.create" rule is not met either,
    // so exactly one toast is dismissed.
    withApps.activationApps = {QStringLiteral("org.gnome.TextEditor.desktop")};
    modes = {withApps};
    manager->applyAutoDismissRules();
    EXPECT_EQ(store->dismissed(), QSet<QString>{QStringLiteral("modes.activation")});
}

TEST_F(ToastFixture, RulesOfDismissedToastsAreNotEvaluated)
{
    for (const char* id : {"modes.create", "modes.activation", "modes.shortcut"})
        store->dismiss(QLatin1String(id));
    // Starts the count here, so reads made during building or dismissing do not matter.
    modeReads = 0;
    manager->applyAutoDismissRules();
    EXPECT_EQ(modeReads, 0);
}

TEST_F(ToastFixture, StartRunsOnceAndRecordsTheFirstLaunch)
{
    // No rule is met by this mode, so all three toasts stay open and each later pass reads the
    // modes three times.
    modes = {mode(QStringLiteral("a"))};
    manager->start();
    EXPECT_DOUBLE_EQ(defaults.value(kFirstLaunchKey).toDouble(), double(now.toSecsSinceEpoch()));
    const int readsAfterStart = modeReads;

    // Moves the clock so that a second recording of the first launch would show as a different
    // date.
    now = now.addDays(3);
    manager->start(); // registers nothing more and runs no rules
    EXPECT_EQ(modeReads, readsAfterStart);
    bus.post(notifications::modesUpdated);
    // If the second start() had registered again, one notification would cause six reads.
    EXPECT_EQ(modeReads, readsAfterStart + 3); // one pass of the three rules, not two
    EXPECT_EQ(manager->firstLaunchDate(), now.addDays(-3));
}

TEST_F(ToastFixture, FirstLaunchDateMissingOrNotANumberIsRecordedAsNow)
{
    // Zero counts as no date, and so does a list, even when its one entry is a number in text
    // form.
    for (const QVariant& stored :
         {QVariant(), QVariant(0.0), QVariant(QStringLiteral("soon")), QVariant(QStringList{QStringLiteral("1")})}) {
        if (stored.isValid())
            defaults.setValue(kFirstLaunchKey, stored);
        else
            defaults.remove(kFirstLaunchKey);
        EXPECT_EQ(manager->firstLaunchDate(), now) << stored.toString().toStdString();
        // The replacement date is written back as well as returned, so later calls have a valid
        // value to read.
        EXPECT_DOUBLE_EQ(defaults.value(kFirstLaunchKey).toDouble(), double(now.toSecsSinceEpoch()));
    }
    // Stored as text by a settings file, a number still reads.
    defaults.setValue(kFirstLaunchKey, QStringLiteral("1700000000.5"));
    // The fraction is kept: 1700000000.5 seconds become 1,700,000,000,500 milliseconds.
    EXPECT_EQ(manager->firstLaunchDate().toMSecsSinceEpoch(), 1'700'000'000'500);
}

TEST_F(ToastFixture, ToastsIntroducedAfterTheFirstLaunchStayHidden)
{
    // Records the present time as the first launch, which the dates below are compared with.
    manager->start();
    QList<OnboardingToastItem> items = OnboardingToastItem::modesToasts();
    items[1].introducedAt = now.addSecs(1);
    // A toast introduced at the very moment of the first launch is still shown; the one dated a
    // second later is hidden. The first item has no date and is shown.
    items[2].introducedAt = now;
    EXPECT_EQ(ids(manager->visibleToasts(items)),
              (QStringList{QStringLiteral("modes.create"), QStringLiteral("modes.shortcut")}));
    store->dismiss(QStringLiteral("modes.create"));
    EXPECT_EQ(ids(manager->visibleToasts(items)), QStringList{QStringLiteral("modes.shortcut")});
}

TEST_F(ToastFixture, AnotherWritersValueReplacesTheSetOnTheNextTurns)
{
    QSignalSpy managerChanged(manager.get(), &OnboardingToastManager::changed);
    // Written past the store, as another writer of the same defaults would do it.
    defaults.setValue(kDismissedKey, QStringLiteral("vocabulary.firstItem,modes.create"));
    EXPECT_TRUE(store->dismissed().isEmpty()); // applied on the main loop
    QCoreApplication::processEvents();
    // A second pass covers work that the first one queues.
    QCoreApplication::processEvents();
    EXPECT_EQ(store->dismissed(),
              (QSet<QString>{QStringLiteral("vocabulary.firstItem"), QStringLiteral("modes.create")}));
    EXPECT_EQ(ids(manager->visibleToasts(OnboardingToastItem::vocabularyToasts())),
              QStringList{QStringLiteral("vocabulary.firstReplacement")});
    // Two ids arrived in one value, so there is one change signal.
    EXPECT_EQ(managerChanged.count(), 1);

    // Our own save reads back as an equal set and publishes nothing more.
    store->dismiss(QStringLiteral("modes.shortcut"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // One signal came from the other writer and one from the dismissal above.
    EXPECT_EQ(managerChanged.count(), 2);

    // A fresh store reads the stored value.
    build();
    // The two ids from the other writer and "modes.shortcut".
    EXPECT_EQ(store->dismissed().size(), 3);
}

// The ids are what the defaults store, so after a rename an earlier dismissal would no longer
// match its toast.
TEST(OnboardingToastCatalogue, FiveToastsInPageOrder)
{
    EXPECT_EQ(ids(OnboardingToastItem::modesToasts()),
              (QStringList{QStringLiteral("modes.create"), QStringLiteral("modes.activation"),
                           QStringLiteral("modes.shortcut")}));
    EXPECT_EQ(ids(OnboardingToastItem::vocabularyToasts()),
              (QStringList{QStringLiteral("vocabulary.firstItem"), QStringLiteral("vocabulary.firstReplacement")}));
    for (const auto& item : OnboardingToastItem::modesToasts() + OnboardingToastItem::vocabularyToasts()) {
        EXPECT_EQ(item.icon.name, QStringLiteral("lightbulb.fill"));
        EXPECT_FALSE(item.icon.tint);
        // Without a date a toast is shown whatever the first launch was.
        EXPECT_FALSE(item.introducedAt);
    }
}
