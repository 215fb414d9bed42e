/*
 * Exercises the What's New cards and the section that holds them through real mouse clicks,
 * rendered pixels and a notification bus. One helper builds the items, so a test varies just the
 * page, the web address or the title. What a click causes ends up in a recorder: an object
 * registered as the https handler, or a lambda that collects tab names.
 */
#include "DialogTestSupport.h"
#include "support/EventLoop.h"
#include "ui/dialogs/WhatsNewDateText.h"
#include "ui/dialogs/WhatsNewSection.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QDesktopServices>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// Receives the web addresses the cards open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Must stay a slot with this name and a single QUrl argument, because QDesktopServices calls
    // it through the string "open".
    void open(const QUrl& url) { opened.append(url); }
};

WhatsNewItem item(std::optional<QString> tab, std::optional<QUrl> url, QString title = QStringLiteral("Title"))
{
    WhatsNewItem value;
    // The id is the title, so items that must be distinct need different titles, as "new" and
    // "old" have below.
    value.id = title;
    value.date = QDateTime(QDate(2026, 10, 15), QTime(9, 0), QTimeZone::utc());
    value.title = title;
    value.description = QStringLiteral("Description");
    value.provider = IntelligenceProvider::openai();
    value.actionTab = tab;
    value.actionURL = url;
    return value;
}

} // namespace

TEST(WhatsNewCard, TheWebAddressWinsOverThePageAndNeitherDoesNothing)
{
    UrlCatcher catcher;
    // The handler is registered for the whole process and must be unset before the catcher is
    // destroyed. The checks in between are EXPECT, not ASSERT, so a failure still reaches the
    // unset call.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QStringList tabs;
    const auto selectTab = [&](const QString& tab) { tabs.append(tab); };
    const QUrl url(QStringLiteral("https://example.test/news"));

    WhatsNewWideCard both(item(QStringLiteral("modes"), url), selectTab, QStringLiteral("en"));
    both.resize(360, 42);
    QTest::mouseClick(&both, Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_EQ(catcher.opened, QList<QUrl>{url});
    EXPECT_TRUE(tabs.isEmpty());

    WhatsNewWideCard page(item(QStringLiteral("meetings"), std::nullopt), selectTab, QStringLiteral("en"));
    page.resize(360, 42);
    QTest::mouseClick(&page, Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_EQ(tabs, QStringList{QStringLiteral("meetings")});

    WhatsNewWideCard nothing(item(std::nullopt, std::nullopt), selectTab, QStringLiteral("en"));
    nothing.resize(360, 42);
    QTest::mouseClick(&nothing, Qt::LeftButton, {}, QPoint(200, 20));
    // Both recorders are shared by the three cards, so a count still at 1 means the third click
    // added nothing.
    EXPECT_EQ(tabs.size(), 1);
    EXPECT_EQ(catcher.opened.size(), 1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

TEST(WhatsNewCard, DateTexts)
{
    // Half an hour before midnight UTC: converted to a zone one hour ahead, this would read
    // October 6.
    const QDateTime date(QDate(2026, 10, 5), QTime(23, 30), QTimeZone::utc());
    for (const char* english : {"en", "c", "posix", ""})
        EXPECT_EQ(WhatsNewDateText::format(date, QString::fromLatin1(english)), QStringLiteral("October 5, 2026"))
            << english;
    EXPECT_EQ(WhatsNewDateText::format(date, QStringLiteral("de")), QStringLiteral("5. Oktober 2026"));
    const QString french = WhatsNewDateText::format(date, QStringLiteral("fr"));
    EXPECT_EQ(french, QStringLiteral("5 octobre 2026"));
}

TEST(WhatsNewCard, LongTextsStayOnOneLineWithTheMinimumGap)
{
    const QString longText = QString(QStringLiteral("A very long title that does not fit ")).repeated(6);
    WhatsNewWideCard card(item(std::nullopt, std::nullopt, longText), {}, QStringLiteral("en"));
    card.resize(300, card.sizeHint().height());
    EXPECT_GE(card.height(), 42);
    // QRect::right() is the last pixel inside the rectangle, hence the extra 1: a column ending at
    // 199 and a date starting at 208 leave 8 free pixels.
    EXPECT_EQ(card.dateRect().left() - card.textColumnRect().right() - 1, WhatsNewWideCard::kMinimumGap);
    EXPECT_EQ(card.dateRect().right(), card.width() - 10 - 1);
    // The title is cut to its column: nothing is drawn in the gap.
    card.setPalette(test::paletteFor(ColorScheme::light));
    const QImage image = test::render(card);
    // The fourth pixel of the gap, so the minimum gap must be at least 4 wide for this to miss the
    // date.
    const int gapX = card.textColumnRect().right() + 4;
    const QColor background = image.pixelColor(gapX, 2);
    for (int y = card.textColumnRect().top(); y < card.textColumnRect().bottom(); ++y)
        EXPECT_EQ(image.pixelColor(gapX, y), background) << y;
}

TEST(WhatsNewSection, ListsEveryItemInOrder)
{
    const QList<WhatsNewItem> items{item(std::nullopt, std::nullopt, QStringLiteral("new")),
                                    item(std::nullopt, std::nullopt, QStringLiteral("old"))};
    WhatsNewSection section({}, items, QStringLiteral("en"));
    ASSERT_EQ(section.cards().size(), 2);
    EXPECT_EQ(section.cards()[0]->item().title, QStringLiteral("new"));
    // Without a list of its own the section shows the built-in items; comparing with all() keeps
    // this valid when items are added.
    WhatsNewSection catalogue({});
    EXPECT_EQ(catalogue.cards().size(), WhatsNewItem::all().size());
}

TEST(WhatsNewSection, APageRequestSetsThePendingTabThenOpensTheSettingsWindow)
{
    NotificationCenter bus;
    QStringList events;
    // Both callbacks append to the same list, which is what makes their order visible.
    bus.addObserver(QString(notifications::openSettingsWindow), &bus,
                    [&](const Notification&) { events.append(QStringLiteral("open")); });
    WhatsNewWideCard card(item(QStringLiteral("audio"), std::nullopt),
                          WhatsNewSection::openingSettingsPage(
                              bus, [&](const QString& tab) { events.append(QStringLiteral("tab:") + tab); }),
                          QStringLiteral("en"));
    card.activate();
    ASSERT_TRUE(test::waitUntil([&] { return events.size() == 2; }, 2000));
    EXPECT_EQ(events, (QStringList{"tab:audio", "open"}));
}

#include "WhatsNewTest.moc"
