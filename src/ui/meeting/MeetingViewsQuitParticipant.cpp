#include "ui/meeting/MeetingViewsQuitParticipant.h"

#include "ui/meeting/MeetingViewModel.h"

#include <QCoroTask>

namespace velm {

void MeetingViewsQuitParticipant::addModel(MeetingViewModel& model)
{
    m_models.append(QPointer(&model));
}

QCoro::Task<void> MeetingViewsQuitParticipant::finishForQuit()
{
    // Every model starts its writes before any is awaited, so one slow
    // meeting does not hold back the others' writes.
    std::vector<QCoro::Task<void>> flushes;
    for (const auto& model : m_models) {
        if (model)
            flushes.push_back(model->flushSummaryWrites());
    }
    for (auto& flush : flushes)
        co_await flush;
    // The notes are on disk first: whatever the stop takes, they are kept.
    if (m_stopRecordingMeeting) {
        auto stopping = m_stopRecordingMeeting();
        co_await std::move(stopping);
    }
}

void MeetingViewsQuitParticipant::storeAtSaveRequest()
{
    for (const auto& model : m_models) {
        if (!model)
            continue;
        // Started here, its writes are queued before anything awaits; the
        // quit that may follow waits for them.
        auto flushing = model->flushSummaryWrites();
        QCoro::connect(std::move(flushing), model.data(), [] {});
    }
}

void MeetingViewsQuitParticipant::storeAtSessionEnd()
{
    storeAtSaveRequest();
    if (m_storeRecordingMeetingAtOnce)
        m_storeRecordingMeetingAtOnce();
}

} // namespace velm
