#pragma once

#include "ui/meeting/list/MeetingsListLiveSource.h"

namespace velm {

class MeetingManager;

/// The meetings list's view of the application's meeting session controller:
/// its state, start, live title, confirmed and unconfirmed transcript and
/// the speaker attribution (diarizer turns, renamed speakers and language
/// spans all move the attribution revision). Main thread only.
class MeetingManagerListSource final : public MeetingsListLiveSource {
    Q_OBJECT
public:
    explicit MeetingManagerListSource(MeetingManager& manager, QObject* parent = nullptr);

    State state() const override;
    QDateTime recordingStartedAt() const override;
    QString liveTitle() const override;
    std::optional<MeetingTranscriptSegment> latestSegment() override;

private:
    MeetingManager& m_manager;
};

} // namespace velm
