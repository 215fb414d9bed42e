/*
 * Checks which text and widget RecordingDetailContent shows in each display mode, and how it fades
 * between modes. A fading change has two timed steps: the old content stays rendered while it
 * fades out, then the new one is swapped in and fades in. m_clock drives both steps, so the tests
 * can stop between them or change the mode again midway.
 */
#include "ui/history/RecordingDetailContent.h"

#include "HistoryTestFixture.h"
#include "ui/history/RecordingSegmentView.h"
#include "ui/history/SearchHighlightedLabel.h"
#include "ui/kit/ManualScheduler.h"

#include <QLabel>

namespace velm {
namespace {

class RecordingDetailContentTest : public test::HistoryFixture {
protected:
    // Builds the content for a recording that exists only in memory. "shown text" differs from the
    // results the tests pass in, so seeing it proves that the fallback was used. A model of
    // std::nullopt means no model result, while QString() is a result that is empty.
    std::unique_ptr<RecordingDetailContent> make(const QString& result, std::optional<QString> model, DisplayMode mode,
                                                 bool fullScreen = false, bool animates = true)
    {
        Recording recording;
        recording.id = QUuid::createUuid();
        recording.metadata = std::make_shared<RecordingMetadata>();
        recording.metadata->result = result;
        recording.metadata->llmResult = model;
        HistorySegment block;
        block.id = QUuid::createUuid();
        block.text = QStringLiteral("hello");
        block.segments.push_back(RecordingSegment{.text = block.text, .start = 0, .end = 1, .speaker = 0});
        block.speaker = 0;
        return std::make_unique<RecordingDetailContent>(
            RecordingDetailContent::Dependencies{m_playback, m_history, m_clock}, recording,
            QStringLiteral("shown text"), fullScreen, mode, QStringLiteral("hel"), std::vector<HistorySegment>{block},
            animates);
    }
    // Declared in the fixture so that it outlives the contents, which are locals of the tests.
    test::ManualScheduler m_clock;
};

TEST_F(RecordingDetailContentTest, TextOfEachMode)
{
    auto content = make(QStringLiteral("spoken words"), std::nullopt, DisplayMode::Voice);
    EXPECT_EQ(content->textFor(DisplayMode::Voice), QStringLiteral("spoken words"));
    EXPECT_EQ(content->textFor(DisplayMode::Ai), QStringLiteral("shown text")); // no model result
    ASSERT_NE(content->highlightedText(), nullptr);
    EXPECT_FALSE(content->highlightedText()->isPlaceholderStyle());

    auto silent = make(QString(), QString(), DisplayMode::Voice);
    EXPECT_TRUE(silent->hasNoText());
    // An empty result falls back to the shown text too, but here it is styled as a placeholder.
    EXPECT_EQ(silent->textFor(DisplayMode::Voice), QStringLiteral("shown text"));
    EXPECT_TRUE(silent->highlightedText()->isPlaceholderStyle()); // italic at half opacity

    // The reading view: plain, selectable text, no marks.
    auto reading = make(QStringLiteral("hello there"), std::nullopt, DisplayMode::Voice, true);
    ASSERT_NE(reading->selectableText(), nullptr);
    // Plain text keeps markup-like characters in a transcript from being interpreted.
    EXPECT_EQ(reading->selectableText()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(reading->selectableText()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));

    auto speakers = make(QStringLiteral("x"), std::nullopt, DisplayMode::Speakers);
    EXPECT_NE(speakers->segmentView(), nullptr);
}

TEST_F(RecordingDetailContentTest, FadesOnlyWhenTheLengthsDifferByAFifthOrMore)
{
    struct Case {
        QString voice;
        QString model;
        bool fades;
    };
    // The first case also fixes the divisor: 19 of 100 is 19 %, but 19 of the shorter 81 would be
    // about 23 % and would fade.
    const QList<Case> cases{
        {QString(100, 'a'), QString(81, 'b'), false}, // 19 %
        {QString(100, 'a'), QString(80, 'b'), true},  // exactly 20 %
        {QString(10, 'a'), QString(40, 'b'), true},
    };
    for (const Case& c : cases) {
        auto content = make(c.voice, c.model, DisplayMode::Voice);
        content->setDisplayMode(DisplayMode::Ai);
        if (!c.fades) {
            EXPECT_EQ(content->renderedDisplayMode(), DisplayMode::Ai) << c.model.size();
            EXPECT_EQ(content->contentOpacity(), 1.0);
            continue;
        }
        EXPECT_EQ(content->renderedDisplayMode(), DisplayMode::Voice) << c.model.size();
        // The opacity reads 0 before the clock has moved, so it is the value the fade is heading
        // for, not a point along the way.
        EXPECT_EQ(content->contentOpacity(), 0.0);
        m_clock.advance(RecordingDetailContent::kFadeOut);
        EXPECT_EQ(content->renderedDisplayMode(), DisplayMode::Ai);
        m_clock.advance(RecordingDetailContent::kFadeIn);
        EXPECT_EQ(content->contentOpacity(), 1.0);
    }

    // To and from the speaker blocks always fades.
    auto content = make(QStringLiteral("same"), QStringLiteral("same"), DisplayMode::Voice);
    content->setDisplayMode(DisplayMode::Speakers);
    EXPECT_EQ(content->renderedDisplayMode(), DisplayMode::Voice);
    m_clock.advance(0.3);
    EXPECT_EQ(content->renderedDisplayMode(), DisplayMode::Speakers);
    // Without animation the content follows at once.
    auto still = make(QString(10, 'a'), QString(40, 'b'), DisplayMode::Voice, false, false);
    still->setDisplayMode(DisplayMode::Ai);
    EXPECT_EQ(still->renderedDisplayMode(), DisplayMode::Ai);
}

TEST_F(RecordingDetailContentTest, StaleStepsAreIgnored)
{
    // Away and back before the swap: nothing changes, fully opaque.
    auto content = make(QString(10, 'a'), QString(40, 'b'), DisplayMode::Voice);
    content->setDisplayMode(DisplayMode::Ai);
    m_clock.advance(0.04);
    content->setDisplayMode(DisplayMode::Voice);
    // The voice text was never swapped out, so going back restores it at once without a second
    // fade.
    EXPECT_EQ(content->contentOpacity(), 1.0);
    // Long enough for the abandoned swap to come due, which must then do nothing.
    m_clock.advance(0.5);
    EXPECT_EQ(content->renderedDisplayMode(), DisplayMode::Voice);
    EXPECT_EQ(content->contentOpacity(), 1.0);

    // Two changes in a row: only the last one swaps.
    content->setDisplayMode(DisplayMode::Speakers);
    m_clock.advance(0.04);
    content->setDisplayMode(DisplayMode::Ai);
    // 0.09 s after the first change but only 0.05 s after the second. The first swap is due by now
    // and must be ignored, or the speaker blocks would appear.
    m_clock.advance(0.05);
    EXPECT_EQ(content->renderedDisplayMode(), DisplayMode::Voice);
    // Now 0.09 s after the second change, so its own swap has run.
    m_clock.advance(0.04);
    EXPECT_EQ(content->renderedDisplayMode(), DisplayMode::Ai);
    m_clock.advance(0.2);
    EXPECT_EQ(content->contentOpacity(), 1.0);
}

TEST_F(RecordingDetailContentTest, TappingTheTextReportsIt)
{
    auto content = make(QStringLiteral("words"), std::nullopt, DisplayMode::Voice);
    int taps = 0;
    QObject::connect(content.get(), &RecordingDetailContent::contentTapped, [&] { ++taps; });
    // Emits the label's signal directly, so the test covers the forwarding and needs no visible
    // widget or mouse event.
    emit content->highlightedText()->clicked();
    EXPECT_EQ(taps, 1);
}

} // namespace
} // namespace velm
