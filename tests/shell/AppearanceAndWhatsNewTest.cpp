/*
 * Exercises the application's theme and its what's-new cards, with defaults held in memory as the
 * store behind both. The appearance tests write the theme key or call apply(), then read back the
 * theme, the dark flag and the application's palette; one draws a menu into an image and measures
 * its pixels, and one talks to a mock settings portal on a private bus. The what's-new tests check
 * the order of the built-in list, dismiss cards through a store and follow the array it keeps in
 * the defaults. Changes from the bus or from another writer of the defaults arrive in the event
 * loop, so those tests turn it and wait.
 */
#include "support/DBusMockBus.h"

#include "platform/fake/ScriptedColorScheme.h"
#include "platform/linux/PortalColorScheme.h"
#include "shell/AppearanceService.h"
#include "shell/WhatsNewStore.h"
#include "support/EventLoop.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QDBusVariant>
#include <QImage>
#include <QMenu>
#include <QPalette>

#include <gtest/gtest.h>

#include <algorithm>

using namespace velm;

namespace {
std::unique_ptr<UserDefaults> memoryDefaults()
{
    // A new, empty backend for each call, so no setting passes from one test to another.
    return std::make_unique<UserDefaults>(std::make_unique<InMemoryDefaultsBackend>());
}

QStringList ids(const QList<WhatsNewItem>& items)
{
    QStringList result;
    // Keeps the order of the items, so comparing the result checks their order as well as which
    // ones are there.
    for (const WhatsNewItem& item : items)
        result << item.id;
    return result;
}
} // namespace

TEST(Appearance, StoredThemeReadsOnlyExactRawValues)
{
    auto defaults = memoryDefaults();
    NotificationCenter notifications;
    AppearanceService appearance(*defaults, notifications, nullptr);
    EXPECT_EQ(appearance.current(), AppTheme::system);
    // Matching is by exact text: "Dark" with a capital, an empty string and the number 42 all read
    // as system. No turn of the event loop lies between writing and reading, so current() has to
    // see a new value at once.
    const std::pair<QVariant, AppTheme> cases[] = {
        {QStringLiteral("light"), AppTheme::light},   {QStringLiteral("dark"), AppTheme::dark},
        {QStringLiteral("system"), AppTheme::system}, {QStringLiteral("Dark"), AppTheme::system},
        {QStringLiteral(""), AppTheme::system},       {42, AppTheme::system},
    };
    for (const auto& [stored, theme] : cases) {
        defaults->setValue(QString::fromLatin1(kAppThemeKey), stored);
        EXPECT_EQ(appearance.current(), theme) << stored.toString().toStdString();
    }
}

TEST(Appearance, ApplyingSetsThePalettePostsEachTimeAndStoresNothing)
{
    auto defaults = memoryDefaults();
    NotificationCenter notifications;
    ScriptedColorScheme desktop;
    AppearanceService appearance(*defaults, notifications, &desktop);
    int posts = 0;
    // The counter is compared directly after apply(), so the notification has to be delivered
    // within the call.
    notifications.addObserver(QString(notifications::appThemeDidChange), nullptr,
                              [&](const Notification&) { ++posts; });

    appearance.apply(AppTheme::dark);
    EXPECT_EQ(posts, 1);
    EXPECT_TRUE(appearance.isDark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              AppearanceService::darkPalette().color(QPalette::Window));
    appearance.apply(AppTheme::light);
    // The same theme a second time still posts: one for dark and two for light make three.
    appearance.apply(AppTheme::light);
    EXPECT_EQ(posts, 3);
    EXPECT_FALSE(appearance.isDark());
    // Showing a theme and storing the choice are separate steps; apply() must leave the key
    // unwritten.
    EXPECT_FALSE(defaults->contains(QString::fromLatin1(kAppThemeKey)));

    // "system" follows the desktop; a fixed theme does not.
    desktop.set(ColorScheme::dark);
    EXPECT_FALSE(appearance.isDark());
    appearance.apply(AppTheme::system);
    EXPECT_TRUE(appearance.isDark());
    desktop.set(ColorScheme::light);
    EXPECT_FALSE(appearance.isDark());
    // Four posts for four calls of apply(). Neither change of the desktop's scheme posted,
    // although the second one turned isDark() to false.
    EXPECT_EQ(posts, 4);
}

// The stock style draws disabled text over a copy of it in the palette's
// light colour, one pixel down and right: on a dark ground that copy is a
// bright ghost beside the grey text.
TEST(Appearance, DisabledTextInTheDarkAppearanceIsDrawnWithoutALightCopy)
{
    // The palette is shared by the whole process, so the one in force is kept to be put back.
    const QPalette before = QApplication::palette();
    const QPalette dark = AppearanceService::darkPalette();
    QApplication::setPalette(dark);
    QMenu menu;
    QAction* missing = menu.addAction(QStringLiteral("Obsidian (not installed)"));
    missing->setEnabled(false);
    menu.addAction(QStringLiteral("Notion"));
    // The menu is never shown, so it is polished and sized by hand; the image then takes its size
    // from the result.
    menu.ensurePolished();
    menu.adjustSize();
    QImage image(menu.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(dark.color(QPalette::Window));
    menu.render(&image);
    // Clipping to the image keeps image.pixel() within bounds. An empty row would give the loops
    // nothing to look at and the test would pass without having checked a pixel, hence the
    // assertion.
    const QRect row = menu.actionGeometry(missing).intersected(image.rect());
    ASSERT_FALSE(row.isEmpty());
    int brightest = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x)
            brightest = std::max(brightest, qGray(image.pixel(x, y)));
    // Either role may be the one the text is drawn in, so the lighter of the two greys is the
    // limit. With 8 levels of slack, an ink of 120 allows 128 and rejects 129.
    const int ink = std::max(qGray(dark.color(QPalette::Disabled, QPalette::Text).rgb()),
                             qGray(dark.color(QPalette::Disabled, QPalette::WindowText).rgb()));
    EXPECT_LE(brightest, ink + 8) << "a pixel of the disabled row is lighter than its text";
    QApplication::setPalette(before);
}

TEST(DBusAppearance, ColourSchemeComesFromTheDesktopPortal)
{
    test::DBusMockBus bus;
    ASSERT_TRUE(bus.isRunning());
    const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    const QString settings = QStringLiteral("org.freedesktop.portal.Settings");
    ASSERT_TRUE(bus.startMock({}, service, path, settings));
    // The portal wraps the value in a second variant.
    bus.callMock(service, path, QStringLiteral("AddMethod"),
                 {settings, QStringLiteral("Read"), QStringLiteral("ss"), QStringLiteral("v"),
                  QStringLiteral("ret = dbus.UInt32(1, variant_level=1) if args == ['org.freedesktop.appearance', "
                                 "'color-scheme'] else dbus.UInt32(0, variant_level=1)")});

    PortalColorScheme portal(bus.connect(QStringLiteral("velm-portal")));
    // The mock answers 1 only for the exact namespace and key, and 1 means dark; the 2 sent in the
    // signal below means light.
    ASSERT_TRUE(test::waitUntil([&] { return portal.colorScheme() == ColorScheme::dark; }));

    bus.callMock(service, path, QStringLiteral("EmitSignal"),
                 {settings, QStringLiteral("SettingChanged"), QStringLiteral("ssv"),
                  QVariantList{QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), uint(2)}});
    EXPECT_TRUE(test::waitUntil([&] { return portal.colorScheme() == ColorScheme::light; }));
    // A string is not the number the portal sends, so it counts as no preference even when it
    // spells a scheme.
    EXPECT_EQ(PortalColorScheme::fromPortalValue(QStringLiteral("dark")), ColorScheme::noPreference);
}

TEST(WhatsNew, ListIsNewestFirstAndEqualDatesKeepTheirOrder)
{
    const QList<WhatsNewItem>& all = WhatsNewItem::all();
    ASSERT_EQ(all.size(), 25);
    const QStringList order = ids(all);
    // The loop below accepts equal dates and would not notice two items of one day changing
    // places; these pairs pin their order by id.
    EXPECT_LT(order.indexOf(QStringLiteral("z4-odiva-language")), order.indexOf(QStringLiteral("mode-shortcuts")));
    EXPECT_LT(order.indexOf(QStringLiteral("parakeet-realtime")),
              order.indexOf(QStringLiteral("gemini-3-flash-grok-4-1")));
    for (qsizetype i = 1; i < all.size(); ++i)
        EXPECT_GE(all[i - 1].date, all[i].date);
    EXPECT_EQ(all[0].actionTab, QStringLiteral("meetings"));
    EXPECT_EQ(all[1].provider, IntelligenceProvider::velmorandine());
    EXPECT_EQ(WhatsNewItem::formattedDate(all[0].date, QStringLiteral("en")), QStringLiteral("October 15, 2026"));
    const QString german = WhatsNewItem::formattedDate(all[0].date, QStringLiteral("de"));
    EXPECT_TRUE(german.startsWith(QStringLiteral("15."))) << german.toStdString();
}

TEST(WhatsNew, DismissingHidesCardsWithoutMovingOlderOnesUp)
{
    auto defaults = memoryDefaults();
    WhatsNewStore store(*defaults);
    // The cards come from the first three items, and that choice is made before dismissed ones are
    // taken out. Dismissing "muffle" therefore leaves two cards rather than pulling up a fourth
    // item, and dismissing all three leaves none although 22 items remain.
    EXPECT_EQ(ids(store.visibleItems()), (QStringList{"meetings", "muffle", "k4-mini"}));
    const QList<WhatsNewItem>& all = WhatsNewItem::all();

    store.dismiss(all[1]);
    EXPECT_EQ(ids(store.visibleItems()), (QStringList{"meetings", "k4-mini"}));
    store.dismiss(all[0]);
    // "muffle" was dismissed first but is stored second: the array does not follow the order of
    // dismissal, nor may it depend on the unstable order of a QSet.
    EXPECT_EQ(defaults->value(QString::fromLatin1(WhatsNewStore::kDismissedIDsKey)).toStringList(),
              (QStringList{"meetings", "muffle"}));
    store.dismiss(all[0]); // again: same set, same array
    EXPECT_EQ(store.dismissedIDs().size(), 2);
    store.dismiss(all[2]);
    EXPECT_TRUE(store.visibleItems().isEmpty());
    EXPECT_EQ(WhatsNewItem::all().size(), 25);
}

TEST(WhatsNew, FollowsOtherWritersAndIgnoresValuesThatAreNotArrays)
{
    auto defaults = memoryDefaults();
    const QString key = QString::fromLatin1(WhatsNewStore::kDismissedIDsKey);
    defaults->setValue(key, QStringLiteral("muffle"));
    WhatsNewStore store(*defaults);
    // QVariant would by itself convert a lone string to a list of one, so the stored type has to
    // be looked at before converting.
    EXPECT_TRUE(store.dismissedIDs().isEmpty());

    int published = 0;
    QObject::connect(&store, &WhatsNewStore::dismissedIDsChanged, [&] { ++published; });
    defaults->setValue(key, QStringList{QStringLiteral("muffle")});
    EXPECT_EQ(published, 0); // arrives on a later main turn
    ASSERT_TRUE(test::waitUntil([&] { return published == 1; }));
    EXPECT_EQ(store.dismissedIDs(), QSet<QString>{QStringLiteral("muffle")});
    defaults->setValue(key, QStringList{QStringLiteral("muffle")});
    // An equal array leaves the set as it was. The loop is turned so that a wrongly published
    // change would have time to be counted.
    test::spinFor(50);
    EXPECT_EQ(published, 1);

    // A store's own write comes back equal and publishes nothing more.
    store.dismiss(WhatsNewItem::all()[0]);
    test::spinFor(50);
    // The dismissal itself is the second publication; the echo of its write would have made a
    // third.
    EXPECT_EQ(published, 2);
}
