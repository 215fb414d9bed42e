/*
 * Checks the toast slots from before the meeting services are connected until a suggestion is
 * withdrawn. Fake detection and recording state stand in for the services, and desktop URL
 * handlers catch links that would otherwise leave the process. Each suggestion goes in through the
 * connected prompts, and its join action is taken from the model of the toast that the slots
 * present.
 */
#include "app/MeetingToastSlots.h"
#include "ui/meetingtoasts/MeetingToastModel.h"

#include <QCoreApplication>
#include <QDesktopServices>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Receives links from QDesktopServices, which invokes the handler by its slot name, so "open" has
// to stay a slot taking a QUrl.
class OpenedLinks : public QObject {
    Q_OBJECT
public:
    QList<QUrl> links;
public slots:
    void open(const QUrl& link) { links << link; }
};

// Counts starts only; detection reports itself as on.
class Detection final : public MeetingSuggestionSource {
public:
    int starts = 0;
    void startSuggestedMeeting(const MeetingSuggestion&, bool, bool) override { ++starts; }
    void dismissSuggestion() override {}
    bool isDetectionOff() const override { return false; }
};

class Meeting final : public MeetingRecordingState {
public:
    bool isRecording() const override { return false; }
    std::optional<QDateTime> recordingStartedAt() const override { return std::nullopt; }
    std::optional<QString> sessionTitle() const override { return std::nullopt; }
    void stopMeeting() override {}
};

} // namespace

TEST(MeetingToastSlots, PromptsComeWithTheMeetingServicesAndJoinOnlyMeetingLinks)
{
    MeetingToastSlots toastSlots;
    // Before connecting there are no prompts, yet the toast itself can already be queried.
    EXPECT_FALSE(toastSlots.prompts());
    EXPECT_FALSE(toastSlots.prompt().isPresenting());

    OpenedLinks opened;
    // The file scheme is caught too, so a wrongly opened file link would show up in the list.
    for (const char* scheme : {"https", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opened, "open");
    Detection detection;
    Meeting meeting;
    MeetingPromptToasts& prompts = toastSlots.connectMeetingPrompts(
        detection, meeting, [] { return false; }, [] { return false; });
    EXPECT_EQ(toastSlots.prompts(), &prompts);

    // A calendar invitation's link that is no meeting link is never opened; the recording still starts.
    for (const char* link : {"file:///etc/passwd", "https://zoom.us/j/42"}) {
        MeetingSuggestion suggestion;
        suggestion.startingSoon = true;
        suggestion.meetingLink = QUrl(QString::fromLatin1(link));
        prompts.showMeetingSuggestion(suggestion);
        ASSERT_TRUE(toastSlots.prompt().model());
        const MeetingToastModel::Action join = toastSlots.prompt().model()->onJoinAndRecord();
        ASSERT_TRUE(join);
        join();
    }
    // The first pass adds no link and the second adds one, while both raise the start count, hence
    // one link and two starts.
    EXPECT_EQ(opened.links, QList<QUrl>{QUrl(QStringLiteral("https://zoom.us/j/42"))});
    EXPECT_EQ(detection.starts, 2);
    // URL handlers are registered for the whole process, so they are removed before later tests
    // run.
    for (const char* scheme : {"https", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));

    // A withdrawn suggestion takes its toast away.
    prompts.showMeetingSuggestion(MeetingSuggestion{});
    // Presence is asserted first, so the later absence can only come from the withdrawal.
    ASSERT_TRUE(toastSlots.prompt().isPresenting());
    toastSlots.suggestionWithdrawn();
    EXPECT_FALSE(toastSlots.prompt().isPresenting());
}

#include "MeetingToastSlotsTest.moc"
