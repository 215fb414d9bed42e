/*
 * Drives the typing speed sheet through its own field and buttons and checks what reaches
 * UserDefaults. Presenting the state makes the overlay build a sheet; saving, cancelling or Escape
 * ends the presentation, and the next one gets a fresh sheet. Time moves only when a test calls
 * advance on the ticker it handed in, so no test waits for real seconds. A sheet pointer is good
 * only until its presentation ends, so it is fetched again after reopening.
 */
#include "ui/stats/TypingSpeedSheet.h"
#include "ui/stats/DimmingOverlay.h"
#include "ui/stats/StatsFigures.h"
#include "ui/stats/StatsShareState.h"
#include "ui/stats/TypingSpeedTestOverlay.h"
#include "ui/stats/TypingSpeedTestSession.h"

#include "util/UserDefaults.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace velm;

namespace {

class HandTicker final : public SecondTicker {
public:
    std::function<void()> onTick;
    bool active = false;
    void start(std::function<void()> tick) override
    {
        onTick = std::move(tick);
        active = true;
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }
    void advance(int seconds)
    {
        // The flag is tested before each tick because a tick may lead to a call of stop; the
        // remaining seconds are then dropped.
        for (int i = 0; i < seconds && active; ++i)
            onTick();
    }
};

} // namespace

TEST(TypingSpeedSheetTest, TypingThroughTheFieldThenSaveStoresTheSpeed)
{
    HandTicker ticker; // outlives the sheets, which stop it when they go
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    TypingSpeedTestState state;
    QWidget window;
    window.resize(900, 700);
    TypingSpeedTestOverlay overlay(state, defaults, &window, &ticker);
    state.setPresented(true);
    TypingSpeedSheet* sheet = overlay.sheet();
    ASSERT_NE(sheet, nullptr);
    sheet->nextButton()->click(); // the fox, 27 words
    EXPECT_FALSE(sheet->saveButton()->isEnabled());

    sheet->input()->setText(QStringLiteral("The"));
    EXPECT_FALSE(sheet->nextButton()->isEnabled());
    EXPECT_FALSE(sheet->previousButton()->isEnabled());
    EXPECT_FALSE(sheet->shuffleButton()->isEnabled());
    // Clicking a disabled button does nothing, so the index stays at 1.
    sheet->nextButton()->click();
    EXPECT_EQ(sheet->session().sampleIndex(), 1);

    // The clock has run since the first letters, so 27 words in 45 seconds give 27 * 60 / 45 = 36
    // words per minute.
    ticker.advance(45);
    sheet->input()->setText(stats::typingSamples().at(1));
    EXPECT_TRUE(sheet->session().isCompleted());
    EXPECT_FALSE(sheet->input()->isEnabled());
    EXPECT_TRUE(sheet->nextButton()->isEnabled());
    ASSERT_TRUE(sheet->saveButton()->isEnabled());
    sheet->saveButton()->click();
    EXPECT_DOUBLE_EQ(defaults.doubleValue(QStringLiteral("typingWPM")), 36.0);
    EXPECT_FALSE(state.isPresented());
    EXPECT_EQ(overlay.sheet(), nullptr);

    // Reopening starts afresh on the first sample.
    state.setPresented(true);
    ASSERT_NE(overlay.sheet(), nullptr);
    EXPECT_EQ(overlay.sheet()->session().sampleIndex(), 0);
    EXPECT_TRUE(overlay.sheet()->input()->text().isEmpty());
}

TEST(TypingSpeedSheetTest, EscapeInTheFieldAndCancelStoreNothing)
{
    for (const bool useEscape : {true, false}) {
        HandTicker ticker;
        UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
        // With 52 stored first, the check at the end catches both an overwrite and a removal of
        // the old value.
        defaults.setValue(QStringLiteral("typingWPM"), 52.0);
        TypingSpeedTestState state;
        QWidget window;
        window.resize(900, 700);
        TypingSpeedTestOverlay overlay(state, defaults, &window, &ticker);
        state.setPresented(true);
        TypingSpeedSheet* sheet = overlay.sheet();
        ASSERT_NE(sheet, nullptr);
        // Starts the clock, so that closing has a running ticker to stop.
        sheet->input()->setText(QStringLiteral("By the"));
        ticker.advance(5);
        if (useEscape)
            QTest::keyClick(sheet->input(), Qt::Key_Escape);
        else
            sheet->cancelButton()->click();
        EXPECT_FALSE(state.isPresented()) << useEscape;
        EXPECT_FALSE(ticker.active) << useEscape;
        EXPECT_DOUBLE_EQ(defaults.doubleValue(QStringLiteral("typingWPM")), 52.0) << useEscape;
    }
}
