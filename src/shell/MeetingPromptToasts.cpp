/*
 * Turns meeting suggestions into toasts and offers to end a recording that seems over. A
 * suggestion becomes either a scheduled or a detected toast, whose buttons start the recording
 * through the detection service and then dismiss the toast. End reminders go through a separate
 * toast controller and are tied to the start time of one recording. The callbacks outlast the
 * calls that create them, so those using this object hold it through a QPointer.
 */
#include "shell/MeetingPromptToasts.h"

#include <QCoreApplication>
#include <QPointer>

namespace velm {

MeetingPromptToasts::MeetingPromptToasts(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

void MeetingPromptToasts::showMeetingSuggestion(const MeetingSuggestion& suggestion)
{
    if (m_deps.meetingModelsNeedSetup && m_deps.meetingModelsNeedSetup())
        return;
    MeetingToastController& toast = m_deps.suggestionToast;
    MeetingSuggestionSource& detection = m_deps.detection;
    // Captures the detection service itself rather than this object, so the service must live as
    // long as the toast may call back.
    toast.setUserDismissAction([&detection] { detection.dismissSuggestion(); });

    // Each action keeps its own copy of the suggestion and closes its toast afterwards.
    QPointer<MeetingPromptToasts> self(this);
    auto record = [self, suggestion] {
        if (!self)
            return;
        self->m_deps.detection.startSuggestedMeeting(suggestion, false, true);
        self->m_deps.suggestionToast.dismiss();
    };

    if (suggestion.startingSoon) {
        MeetingToastState state;
        state.kind = MeetingToastState::Kind::scheduled;
        state.title = suggestion.eventTitle.value_or(suggestion.suggestedTitle);
        // A suggestion without a start time is shown as starting now.
        state.startsAt = suggestion.startsAt.value_or(m_deps.now());
        state.platform = suggestion.appName;
        std::function<void()> joinAndRecord;
        if (suggestion.meetingLink) {
            joinAndRecord = [self, suggestion] {
                if (!self)
                    return;
                // A link that does not open still lets the recording start.
                if (self->m_deps.openURL)
                    self->m_deps.openURL(*suggestion.meetingLink);
                // Joining starts the meeting as automatic and unannounced, whereas the plain
                // record action passes the opposite flags.
                self->m_deps.detection.startSuggestedMeeting(suggestion, true, false);
                self->m_deps.suggestionToast.dismiss();
            };
        }
        toast.show(state, kSuggestionSeconds, false, joinAndRecord, record);
        if (suggestion.meetingLink && m_deps.meetingPlatform) {
            const std::optional<QString> platform = m_deps.meetingPlatform(*suggestion.meetingLink);
            // Checked after show(), since tracking is wanted only when a toast model exists and
            // the link belongs to a recognised platform.
            if (platform && toast.hasToastModel())
                toast.trackJoinedCall(*suggestion.meetingLink);
        }
        return;
    }

    MeetingToastState state;
    state.kind = MeetingToastState::Kind::detected;
    if (suggestion.appName)
        state.source = *suggestion.appName;
    else if (suggestion.eventTitle)
        state.source = *suggestion.eventTitle;
    else
        state.source = QCoreApplication::translate("meetings.toast.prompt", "Meeting",
                                                   "Fallback source line when neither app nor event is known.")
                           .toLower();
    toast.show(state, kSuggestionSeconds, false, {}, record);
}

void MeetingPromptToasts::remindMeetingSeemsOver()
{
    // Queued, so arming runs from the event loop of this object's thread after the caller returns,
    // and is dropped if this object is destroyed first.
    QMetaObject::invokeMethod(this, &MeetingPromptToasts::armEndReminder, Qt::QueuedConnection);
}

void MeetingPromptToasts::armEndReminder()
{
    const std::optional<QDateTime> startedAt = m_deps.meeting.recordingStartedAt();
    if (!m_deps.meeting.isRecording() || !startedAt)
        return;
    // The start time identifies the recording: if it stops and another begins while the reminder
    // waits, the times differ and the old reminder no longer applies.
    const QDateTime identity = *startedAt;
    const QString title = m_deps.meeting.sessionTitle().value_or(QString());
    m_deps.endReminderToast.closeNow();
    QPointer<MeetingPromptToasts> self(this);
    // The three callbacks are, in order, whether to go on, whether the user is busy editing notes,
    // and what to run on stop. Once this object is gone the first answers false, which ends the
    // wait.
    m_deps.endReminderToast.startEndReminder(
        title, [self, identity] { return self && self->isSameMeetingStillRecording(identity); },
        [self] { return self && self->m_deps.isEditingNotes && self->m_deps.isEditingNotes(); },
        [self, identity] {
            if (self)
                self->stopMeetingIfStillRecording(identity);
        });
}

void MeetingPromptToasts::withdrawEndReminder()
{
    // Queued like the arming, so a withdrawal requested after a reminder from the same thread also
    // runs after it and is not overtaken.
    QMetaObject::invokeMethod(
        this, [this] { m_deps.endReminderToast.dismiss(); }, Qt::QueuedConnection);
}

bool MeetingPromptToasts::isSameMeetingStillRecording(const QDateTime& startedAt) const
{
    // Switching detection off also counts as no longer the same meeting, which makes a pending
    // reminder lapse without stopping the recording.
    return m_deps.meeting.isRecording() && m_deps.meeting.recordingStartedAt() == startedAt &&
           !m_deps.detection.isDetectionOff();
}

void MeetingPromptToasts::stopMeetingIfStillRecording(const QDateTime& startedAt)
{
    // Checked again at the moment of stopping, because the recording may have ended or been
    // replaced while the toast was up.
    if (isSameMeetingStillRecording(startedAt))
        m_deps.meeting.stopMeeting();
}

} // namespace velm
