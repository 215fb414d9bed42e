#pragma once

#include "app/ShutdownParticipant.h"

#include <QList>
#include <QPointer>

namespace velm {

class MeetingViewModel;

/// Joins the meeting windows to the application's quit: every edit still
/// waiting in a meeting window's model is stored before the process ends.
/// Main thread only.
class MeetingViewsQuitParticipant final : public ShutdownParticipant {
public:
    void addModel(MeetingViewModel& model);
    QCoro::Task<void> finishForQuit() override;

private:
    QList<QPointer<MeetingViewModel>> m_models;
};

} // namespace velm
