/*
 * Puts a real model behind a real view, with preset figures in place of a database, and reads back
 * what the cards, range picker, share button and gear show. Figures arrive through a load that
 * ends in loadFinished, so the tests wait for that signal, or for loadsInFlight() to reach zero,
 * before they read loaded cards. The queries, defaults, bus and share states stand on the test's
 * stack ahead of the model and the view, so they outlive both.
 */
#include "ui/stats/WeeklyStatsView.h"
#include "support/EventLoop.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/pickers/VelmoPicker.h"
#include "ui/stats/StatsShareState.h"
#include "ui/stats/WeeklyStatsModel.h"

#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Ignores the dates and the speed and hands back its two fields. Loads read them from the thread
// pool without a lock, so set them only while no load is running.
class SetQueries final : public StatsQueries {
public:
    RecordingStats weekly, allTime;
    RecordingStats weeklyStats(const QDateTime&, const QDateTime&, double) override { return weekly; }
    RecordingStats allTimeStats(double) override { return allTime; }
};

} // namespace

TEST(WeeklyStatsViewTest, PlaceholdersThenFiguresThatFollowTheRange)
{
    SetQueries queries;
    // The speed is cut to a whole number, not rounded: 152.9 shows as 152 and the weekly 99.99 as
    // 99, where rounding would give 153 and 100.
    queries.allTime.averageWordsPerMinute = 152.9;
    queries.allTime.totalWordsTranscribed = 12345;
    queries.allTime.totalAppsUsed = 7;
    // Counted in seconds, so 120 shows as "2 minutes". The share button is expected with this
    // figure and not with the weekly 30.
    queries.allTime.timeSaved = 120;
    queries.weekly.averageWordsPerMinute = 99.99;
    queries.weekly.timeSaved = 30;
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    NotificationCenter bus;
    StatsShareState share;
    TypingSpeedTestState typing;
    // Model and view each get their own locale, so that texts such as "12,345" don't depend on the
    // machine's settings.
    WeeklyStatsModel model({queries, defaults, bus, share, typing, [] { return QDateTime::currentDateTime(); },
                            QLocale(QLocale::English, QLocale::UnitedStates)});
    WeeklyStatsView view(model);
    view.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));

    // Before any load there is no card for saved time, and the words card has the longer label.
    const QList<QPair<QString, QString>> placeholders{{QStringLiteral("0 WPM"), QStringLiteral("Average speed")},
                                                      {QStringLiteral("0"), QStringLiteral("Total words")},
                                                      {QStringLiteral("0"), QStringLiteral("Apps used")}};
    EXPECT_EQ(view.cardTexts(), placeholders);
    EXPECT_EQ(view.rangePicker()->selection(), QVariant(true));
    EXPECT_TRUE(view.shareButton()->isHidden());

    // Connected before show(), which starts the load, so the signal can't be missed.
    QSignalSpy loaded(&model, &WeeklyStatsModel::loadFinished);
    view.show(); // coming on screen loads
    ASSERT_TRUE(loaded.wait(5000));
    const QList<QPair<QString, QString>> allTime{{QStringLiteral("152 WPM"), QStringLiteral("Average speed")},
                                                 {QStringLiteral("12,345"), QStringLiteral("Words")},
                                                 {QStringLiteral("7"), QStringLiteral("Apps used")},
                                                 {QStringLiteral("2 minutes"), QStringLiteral("Saved all time")}};
    EXPECT_EQ(view.cardTexts(), allTime);
    EXPECT_FALSE(view.shareButton()->isHidden());

    // The picker's value is true for all time and false for the week. No event loop runs before
    // the checks, so model and cards must follow at once.
    view.rangePicker()->setSelection(false);
    EXPECT_FALSE(model.isAllTime());
    // Stops the test here if a card is missing, since index 3 is read below.
    ASSERT_EQ(view.cardTexts().size(), 4);
    EXPECT_EQ(view.cardTexts()[0].first, QStringLiteral("99 WPM"));
    EXPECT_EQ(view.cardTexts()[3].second, QStringLiteral("Saved this week"));
    EXPECT_TRUE(view.shareButton()->isHidden());

    view.gearButton()->click();
    EXPECT_TRUE(typing.isPresented());
}

// The cards are made again when the figures arrive or the range changes; the
// gear on them stays the same control and keeps the keyboard's focus.
TEST(WeeklyStatsViewTest, TheGearKeepsTheFocusWhenTheCardsAreMadeAgain)
{
    SetQueries queries;
    queries.allTime.timeSaved = 120;
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    NotificationCenter bus;
    StatsShareState share;
    TypingSpeedTestState typing;
    WeeklyStatsModel model({queries, defaults, bus, share, typing, [] { return QDateTime::currentDateTime(); },
                            QLocale(QLocale::English, QLocale::UnitedStates)});
    WeeklyStatsView view(model);
    view.show();
    view.activateWindow();
    // A widget reports hasFocus() only while its window is the active one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // The load begun by show() must be over, or the spy made below could catch its signal instead
    // of the second load's.
    ASSERT_TRUE(test::waitUntil([&] { return view.showsFigures() && model.loadsInFlight() == 0; }));
    QAbstractButton* gear = view.gearButton();
    gear->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(gear->hasFocus());

    QSignalSpy loaded(&model, &WeeklyStatsModel::loadFinished);
    queries.allTime.timeSaved = 240;
    model.load(); // new figures, as after a recording
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_EQ(view.gearButton(), gear);
    EXPECT_TRUE(gear->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), gear);

    view.rangePicker()->setSelection(false);
    ASSERT_EQ(view.cardTexts().size(), 4);
    EXPECT_EQ(view.gearButton(), gear);
    EXPECT_TRUE(gear->hasFocus());
    // A null ring would be dereferenced in the wait below.
    ASSERT_NE(KitFocusRing::of(gear), nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return KitFocusRing::of(gear)->isShown(); })) << "the ring went with the cards";
}
