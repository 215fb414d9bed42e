/*
 * Checks how summary text arrives in a meeting window: the gradual reveal, the steps of completion
 * and what a failure leaves behind. applySummary() takes the text received so far; its heading
 * becomes the meeting's name and the rest is shown bit by bit on a timer. The first text with
 * content also starts completion, which turns the status ready and later puts the glow out, each
 * after its own delay. Reveal and completion run side by side, and the window stays locked until
 * the text is final and fully shown.
 */
#include "MeetingViewModelFixture.h"

namespace velm::test {
namespace {

class MeetingViewModelSummaryTest : public MeetingViewModelFixture {
protected:
    /// A live window whose recording has just ended.
    MeetingViewModel& processingModel()
    {
        auto& model = makeModel(true);
        model.resetForLiveMeeting();
        model.finishRecording(QDateTime::currentDateTimeUtc());
        return model;
    }
};

TEST_F(MeetingViewModelSummaryTest, ABacklogIsRevealedAFifteenthPerTickAndNeverFewerThanThree)
{
    auto& model = processingModel();
    const QString body = QString(300, u'a');
    model.summary().applySummary(body);
    EXPECT_TRUE(model.isStreamingSummary());
    EXPECT_TRUE(model.session().summaryBody.isEmpty());
    std::vector<qsizetype> steps;
    qsizetype shown = 0;
    // The step shrinks with the backlog: 300 / 15 = 20 characters at first, then a fifteenth of
    // the 280 left, and three once less than that would come out.
    while (shown < body.size()) {
        advance(MeetingViewModel::kRevealInterval);
        steps.push_back(model.session().summaryBody.size() - shown);
        shown = model.session().summaryBody.size();
    }
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), 20);
    // The last step is left out, since fewer than three characters may remain for it.
    for (size_t i = 0; i + 1 < steps.size(); ++i)
        EXPECT_GE(steps[i], 3) << "tick " << i;
    // Three characters a tick from the start would take 100 ticks; the larger steps at the
    // beginning keep it within 45.
    EXPECT_LE(steps.size(), 45u);
    EXPECT_EQ(model.session().summaryBody, body);
    EXPECT_TRUE(model.locked()) << "not final yet: the reveal waits for more";
}

TEST_F(MeetingViewModelSummaryTest, CompletionTurnsReadyAfterHalfASecondAndTheGlowOffAfterAnother072)
{
    auto& model = processingModel();
    model.summary().applySummary(QStringLiteral("# Weekly sync\n- one point"));
    EXPECT_EQ(model.session().name, "Weekly sync");
    EXPECT_EQ(model.completionPulse(), 1);
    EXPECT_EQ(model.haptics().performedCount(), 1);
    EXPECT_TRUE(model.auroraCompleting());
    // 0.49 s and 0.51 s lie on either side of the half second. The glow then lasts 0.72 s from the
    // moment of ready, to 1.22 s, which the checks at 1.21 s and 1.23 s enclose.
    advance(0.49);
    EXPECT_EQ(model.summaryStatus(), SummaryStatus::processing);
    advance(0.02);
    EXPECT_EQ(model.summaryStatus(), SummaryStatus::ready);
    EXPECT_TRUE(model.locked()) << "still revealing";
    EXPECT_TRUE(model.showAurora());
    advance(0.70);
    EXPECT_TRUE(model.showAurora());
    advance(0.02);
    EXPECT_FALSE(model.showAurora());
    EXPECT_FALSE(model.auroraCompleting());

    // The flag is set before the text is passed on: the lock opens when the text shown is complete
    // and is known to be the last.
    model.summary().streamedSummaryIsFinal = true;
    model.summary().streamSummary(QStringLiteral("- one point"));
    ASSERT_TRUE(waitUntil([&] {
        advance(MeetingViewModel::kRevealInterval);
        return !model.locked();
    }));
    EXPECT_FALSE(model.isStreamingSummary());
    EXPECT_EQ(model.session().summaryBody, "- one point");
}

TEST_F(MeetingViewModelSummaryTest, TextsWithoutContentOrAfterReadyChangeNothing)
{
    const QString huge = QStringLiteral("- ") + QString(100000, u'x');
    struct Case {
        const char* name;
        QString text;
        bool starts;
    };
    const Case cases[] = {{"empty", QString(), false},
                          {"lone heading mark", QStringLiteral("# "), false},
                          {"headings and blanks", QStringLiteral("# Title\n\n## Part\n   \n"), false},
                          {"very long", huge, true}};
    // Each case gets a new model, because a text with content changes the state and raises the
    // pulse for whatever follows.
    for (const auto& c : cases) {
        auto& model = processingModel();
        model.summary().applySummary(c.text);
        EXPECT_EQ(model.isStreamingSummary(), c.starts) << c.name;
        EXPECT_EQ(model.completionPulse(), c.starts ? 1 : 0) << c.name;
    }
    auto& model = processingModel();
    // Completion can also be started without a text. It raises the pulse to 1, so the late text
    // must leave it there.
    model.summary().completeSummary();
    advance(0.5);
    ASSERT_EQ(model.summaryStatus(), SummaryStatus::ready);
    model.summary().applySummary(QStringLiteral("- late text"));
    EXPECT_FALSE(model.isStreamingSummary());
    EXPECT_EQ(model.completionPulse(), 1);
}

TEST_F(MeetingViewModelSummaryTest, ALaterTextThatRewritesCutsTheShownTextBackToTheCommonPrefix)
{
    auto& model = processingModel();
    model.summary().applySummary(QStringLiteral("- alpha beta"));
    // At three characters or more a tick, the 12 characters are fully shown after four of these
    // ten ticks.
    for (int i = 0; i < 10; ++i)
        advance(MeetingViewModel::kRevealInterval);
    ASSERT_EQ(model.session().summaryBody, "- alpha beta");
    model.summary().applySummary(QStringLiteral("- alpha beta gamma"));
    EXPECT_EQ(model.session().summaryBody, "- alpha beta") << "an extension keeps what is shown";
    model.summary().applySummary(QStringLiteral("- alpha delta"));
    // "beta" and "delta" differ in their first letter, so the common part ends after the space.
    // The cut is made at once, with no tick in between; the new ending would follow with later
    // ticks.
    EXPECT_EQ(model.session().summaryBody, "- alpha ");
}

TEST_F(MeetingViewModelSummaryTest, AFailedSummaryWithNothingStreamingEndsWithoutTheSuccessFeedback)
{
    auto& model = processingModel();
    // A failure skips the half second of completion: the status is ready and the lock is open with
    // no time advanced.
    model.summary().finishFailedSummary();
    EXPECT_EQ(model.summaryStatus(), SummaryStatus::ready);
    EXPECT_FALSE(model.locked());
    EXPECT_FALSE(model.showAurora());
    EXPECT_EQ(model.completionPulse(), 0);
    EXPECT_EQ(model.haptics().performedCount(), 0);
    EXPECT_FALSE(model.auroraCompleting());
    EXPECT_EQ(model.contentMode(), MeetingContentMode::panes) << "the empty notes, from which to regenerate";
}

TEST_F(MeetingViewModelSummaryTest, AFailedSummaryWhileStreamingPutsTheEarlierTextBack)
{
    auto& model = processingModel();
    model.summary().applySummary(QStringLiteral("# Title\n- partial"));
    // One tick puts part of the text on show, so there is something for the failure to take back.
    // The name set by the heading has to go as well.
    advance(MeetingViewModel::kRevealInterval);
    model.summary().finishFailedSummary();
    EXPECT_FALSE(model.isStreamingSummary());
    EXPECT_FALSE(model.locked());
    EXPECT_TRUE(model.session().summaryBody.isEmpty());
    EXPECT_TRUE(model.session().name.isEmpty());
    EXPECT_EQ(model.contentMode(), MeetingContentMode::panes);
}

TEST_F(MeetingViewModelSummaryTest, AReviewWindowsOwnRecordingCompletesThreeSecondsAfterItsStop)
{
    auto& model = makeModel(false);
    model.finishLocalRecording();
    EXPECT_TRUE(model.locked());
    EXPECT_TRUE(model.showAurora());
    // The 3 s pass before completion begins: no pulse at 2.99 s, one at 3.01 s. The delay until
    // ready is added on top of that.
    advance(2.99);
    EXPECT_EQ(model.completionPulse(), 0);
    advance(0.02);
    EXPECT_EQ(model.completionPulse(), 1);
    advance(MeetingViewModel::kCompletionReadyDelay);
    EXPECT_EQ(model.summaryStatus(), SummaryStatus::ready);
    EXPECT_EQ(model.contentMode(), MeetingContentMode::summary);
}

TEST_F(MeetingViewModelSummaryTest, TwoCompletionsWithinHalfASecondFinishOnce)
{
    auto& model = processingModel();
    int readyWrites = 0;
    // The signal is counted just when the status it announces is ready, so other changes of status
    // do not matter.
    QObject::connect(&model, &MeetingViewModel::summaryStatusChanged, [&] {
        if (model.summaryStatus() == SummaryStatus::ready)
            ++readyWrites;
    });
    model.summary().completeSummary();
    advance(0.2);
    model.summary().completeSummary();
    // Two seconds cover the half second after both calls, so a second timer left running would
    // have shown itself as another ready.
    advance(2);
    EXPECT_EQ(readyWrites, 1);
    // The pulse rises with both calls, unlike the change to ready, which happens once.
    EXPECT_EQ(model.completionPulse(), 2);
}

} // namespace
} // namespace velm::test
