// The realtime area's rules without its web page: the area is shown here
// only with the HTML module missing, so no web engine is started.
#include "ui/recording/RealtimeTranscriptView.h"
#include "ui/content/HtmlViewModule.h"
#include "ui/recording/RealtimeTranscriptHtml.h"
#include "ui/recording/RecordingViewModel.h"

#include "../kit/ManualScheduler.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace velm;

namespace {

struct RealtimeTranscriptViewTest : ::testing::Test {
    test::ManualScheduler scheduler;
    RecordingViewModel model;
    RealtimeTranscriptView area{model, scheduler};

    void SetUp() override
    {
        model.setRealtimeOutput(true);
        model.setRecordingState(RecordingState::initializing);
        model.setRecordingState(RecordingState::recording);
    }
    void stream(const QString& confirmed, const QString& hypothesis)
    {
        model.setRealtimeText(confirmed, hypothesis);
        scheduler.advance(RealtimeTranscriptView::kDebounceSeconds);
    }
};

QString words(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("w%1").arg(i);
    return list.join(' ');
}

} // namespace

TEST_F(RealtimeTranscriptViewTest, NewWordsAreRevealedAndSettleWhenTheRevealEnds)
{
    EXPECT_EQ(area.body(), RealtimeTranscriptHtml::waitingCursor);
    stream("Hello ", "there");
    EXPECT_EQ(area.stableText(), "");
    EXPECT_EQ(area.animatingText(), "Hello there");
    EXPECT_TRUE(area.body().contains("wave-char"));
    // 11 characters at 60 ms each, plus 150 ms.
    scheduler.advance((11 * 60 + 149) / 1000.0);
    EXPECT_EQ(area.animatingText(), "Hello there");
    scheduler.advance(0.002);
    EXPECT_EQ(area.stableText(), "Hello there");
    EXPECT_EQ(area.animatingText(), "");
}

TEST_F(RealtimeTranscriptViewTest, OnlyTheNewestUpdateOfABurstIsShownAndStaleRevealsAreVoid)
{
    model.setRealtimeText("one", "");
    model.setRealtimeText("one two", "");
    model.setRealtimeText("one two three", "");
    scheduler.advance(0.05);
    EXPECT_EQ(area.animatingText(), "one two three");

    // A new text cuts the running reveal short; its old completion does nothing.
    stream("one two three ", "four");
    EXPECT_EQ(area.stableText(), "one two three ");
    EXPECT_EQ(area.animatingText(), "four");
    scheduler.advance(10);
    EXPECT_EQ(area.stableText(), "one two three four");

    // The same text as the one being revealed does not restart it.
    stream("one two three four ", "five");
    const QString body = area.body();
    area.scheduleUpdate("one two three four ", "five");
    scheduler.advance(0.05);
    EXPECT_EQ(area.body(), body);
    EXPECT_EQ(area.animatingText(), "five");
}

TEST_F(RealtimeTranscriptViewTest, BadStreamedTextIsShownLiterallyAndLargeAdditionsAtOnce)
{
    stream("", "<script>alert(1)</script> & more");
    EXPECT_FALSE(area.body().contains("<script>"));
    EXPECT_TRUE(area.body().contains("&lt;"));
    scheduler.advance(10);

    // Empty updates clear at once, without waiting for the debounce.
    model.setRealtimeText("", "");
    EXPECT_EQ(area.stableText(), "");
    EXPECT_EQ(area.body(), RealtimeTranscriptHtml::waitingCursor);

    stream(words(81), "");
    EXPECT_EQ(area.animatingText(), "");
    EXPECT_FALSE(area.body().contains("wave-char"));
    model.setRealtimeText("", "");

    // A long transcript without spaces is one word: later updates replace it.
    stream(QString(20000, QChar(0x4E00)), "");
    scheduler.advance(10);
    stream(QString(20001, QChar(0x4E00)), "");
    EXPECT_EQ(area.animatingText(), "");
    EXPECT_EQ(area.stableText().size(), 20001);

    // A 20,000-word transcript arrives at once and is not revealed.
    stream(words(20000), "");
    EXPECT_EQ(area.animatingText(), "");
}

TEST_F(RealtimeTranscriptViewTest, TheCursorWaitsForSoundAndFollowsItThereafter)
{
    model.setLevels({});
    area.sampleAudioLevel();
    EXPECT_EQ(area.body(), RealtimeTranscriptHtml::waitingCursor);

    std::vector<int> levels(100, 0);
    levels.back() = 15;
    model.setLevels(levels);
    area.sampleAudioLevel();
    EXPECT_DOUBLE_EQ(area.audioLevel(), 1.0);
    EXPECT_TRUE(area.everHadAudio());

    model.setLevels(std::vector<int>(100, 0));
    area.sampleAudioLevel();
    EXPECT_DOUBLE_EQ(area.audioLevel(), 0.85); // falls by 15 % a tick
    EXPECT_EQ(area.body(), RealtimeTranscriptHtml::waveformCursor);

    // Negative, huge and short lists stay within 0…1.
    for (const std::vector<int>& odd : {std::vector<int>{-50, -1}, std::vector<int>{1 << 30}, std::vector<int>{3}}) {
        model.setLevels(odd);
        area.sampleAudioLevel();
        EXPECT_GE(area.audioLevel(), 0.0);
        EXPECT_LE(area.audioLevel(), 1.0);
    }

    model.setRecordingState(RecordingState::processing);
    model.setRealtimeOutput(false);
    EXPECT_EQ(area.body(), ""); // processing without text: nothing
}

TEST_F(RealtimeTranscriptViewTest, TheAreaGrowsWithoutShrinkingWhileRecordingAndFollowsTheResultAfter)
{
    EXPECT_EQ(area.areaHeight(), RealtimeTranscriptView::kMinHeight);
    area.setContentHeight(200);
    area.setContentHeight(120);
    EXPECT_EQ(area.areaHeight(), 200);
    EXPECT_FALSE(area.topFades());
    area.setContentHeight(900);
    EXPECT_EQ(area.areaHeight(), RealtimeTranscriptView::kMaxHeight);
    EXPECT_TRUE(area.topFades());

    stream("Some words ", "here");
    model.setRecordingState(RecordingState::processing);
    EXPECT_EQ(model.realtimePhase(), RealtimePhase::finalizing);
    EXPECT_EQ(area.stableText(), "Some words here");
    model.setRealtimeText("ignored", "now");
    scheduler.advance(1);
    EXPECT_EQ(area.stableText(), "Some words here");

    model.setResultText("Some words here.");
    model.setRecordingState(RecordingState::complete);
    EXPECT_EQ(model.realtimePhase(), RealtimePhase::completed);
    EXPECT_EQ(area.body(), RealtimeTranscriptHtml::htmlOf("Some words here."));
    area.setContentHeight(40);
    EXPECT_EQ(area.areaHeight(), RealtimeTranscriptView::kMinHeight);

    // The next dictation starts afresh.
    model.setRecordingState(RecordingState::initializing);
    EXPECT_EQ(model.realtimePhase(), RealtimePhase::inactive);
    EXPECT_EQ(area.highWaterHeight(), 0);
    EXPECT_EQ(area.stableText(), "");
}

TEST_F(RealtimeTranscriptViewTest, AFileTranscriptionResetsTheAreaAtProcessing)
{
    stream("from a file", "");
    model.setDictationFromFile(true);
    model.setRecordingState(RecordingState::processing);
    EXPECT_EQ(model.realtimePhase(), RealtimePhase::inactive);
    EXPECT_EQ(area.stableText(), "");
}

TEST_F(RealtimeTranscriptViewTest, WithoutTheHtmlModuleTheTranscriptIsShownAsPlainText)
{
    const QString missing = QStringLiteral("/nonexistent/velm-test/") + HtmlViewModule::fileName();
    HtmlViewModule::setSearchPaths({missing});
    // Whoever runs the test, the module is looked for (CI runs as root).
    HtmlViewModule::setStartConditions(WebEngineStartConditions{});
    area.resize(360, 100);
    area.show();
    HtmlViewModule::setSearchPaths({});
    HtmlViewModule::setStartConditions(std::nullopt);

    EXPECT_EQ(area.htmlView(), nullptr);
    ASSERT_NE(area.plainTextView(), nullptr);
    EXPECT_TRUE(HtmlViewModule::loadError().contains(missing)) << HtmlViewModule::loadError().toStdString();
    EXPECT_EQ(area.plainTextView()->toolTip(), HtmlViewModule::loadError());

    stream("Hello ", "there");
    EXPECT_EQ(area.plainTextView()->text(), "Hello there");
    // Long text grows the area as the page would.
    stream(words(120), "");
    EXPECT_GT(area.areaHeight(), RealtimeTranscriptView::kMinHeight);

    model.setResultText("Hello there.");
    model.setRecordingState(RecordingState::processing);
    model.setRecordingState(RecordingState::complete);
    EXPECT_EQ(area.plainTextView()->text(), "Hello there.");
}
