/*
 * Declares the adapter through which the live window's bridge reads the meeting manager and sends
 * it the window's edits. It has no state of its own beyond the reference to the manager, so the
 * answers are as current as the manager's.
 */
#pragma once

#include "ui/meeting/MeetingLiveSource.h"

namespace velm {

// A forward declaration is enough, as only a reference is held; files that include this header
// don't pull in the manager's.
class MeetingManager;

/// The live bridge's view of the application's meeting session controller.
/// Main thread only.
class MeetingManagerLiveSource final : public MeetingLiveSource {
    Q_OBJECT
public:
    explicit MeetingManagerLiveSource(MeetingManager& manager, QObject* parent = nullptr);

    State state() const override;
    bool usesRealtimeTranscription() const override;
    bool isMeetingPaused() const override;
    bool isMicMuted() const override;
    float inputLevel() const override;
    std::optional<QDateTime> recordingStartedAt() const override;
    QString startTitle() const override;
    std::optional<QString> detectedCallTitle() const override;
    const std::vector<WindowTranscriptSegment>& windowTranscriptSegments() override;
    std::optional<RecordingSegment> hypothesisSegment() const override;
    QStringList knownSpeakerNames() const override;
    std::shared_ptr<RecordingSession> session() const override;
    std::shared_ptr<RecordingSession> lastFinishedSession() const override;
    std::optional<Partial> partialSummary() const override;
    std::optional<Final> lastSummary() const override;
    void renameLiveTitle(const QString& title) override;
    // `done` may be empty. It can also run before this call returns, when there is no recording to
    // write to.
    void saveWindowNotes(const QString& title, const QString& privateNotes, const QString& privateNotesTitle,
                         std::function<void(bool written)> done) override;

private:
    MeetingManager& m_manager;
};

} // namespace velm
