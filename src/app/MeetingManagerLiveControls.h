#pragma once

#include "ui/meeting/MeetingLiveControls.h"

namespace velm {

class MeetingManager;

/// The live meeting window's controls on the application's meeting session
/// controller: start, the reason a start failed, pause and resume, and the
/// names given to speakers while the meeting records. Main thread only.
class MeetingManagerLiveControls final : public MeetingLiveControls {
public:
    explicit MeetingManagerLiveControls(MeetingManager& manager) : m_manager(manager) {}

    QCoro::Task<bool> startMeeting() override;
    std::optional<QString> statusMessage() const override;
    bool isMeetingPaused() const override;
    void pauseMeeting() override;
    void resumeMeeting() override;
    void renameLiveSpeaker(qint64 mint, const QString& name) override;

private:
    MeetingManager& m_manager;
};

} // namespace velm
