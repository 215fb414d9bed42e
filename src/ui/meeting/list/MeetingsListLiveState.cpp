#include "ui/meeting/list/MeetingsListLiveState.h"

namespace velm {

MeetingsListLiveState::MeetingsListLiveState(MeetingsListLiveSource& source, Clock now, QObject* parent)
    : QObject(parent), m_source(&source),
      m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
    m_state = source.state();
    m_currentCard = MeetingCurrentCardModel::make(source, m_now());
    // Queued: the source announces a change as it makes it; the read comes
    // on a later turn, once every value of the change is in place. A notice
    // still queued when this object goes is dropped with it.
    connect(&source, &MeetingsListLiveSource::changed, this, &MeetingsListLiveState::refresh, Qt::QueuedConnection);
}

void MeetingsListLiveState::refresh()
{
    MeetingsListLiveSource* source = m_source.data();
    if (!source)
        return;
    const MeetingsListLiveSource::State state = source->state();
    if (state != m_state) {
        m_state = state;
        emit stateChanged(state);
    }
    std::optional<MeetingCurrentCardModel> candidate = MeetingCurrentCardModel::make(*source, m_now());
    // Without a start from the controller the card keeps the moment it
    // first stood in for one: a fresh "now" per notice would make every
    // transcript update a change and repaint the list each time.
    if (candidate && m_currentCard && !source->recordingStartedAt().isValid())
        candidate->startedAt = m_currentCard->startedAt;
    if (candidate != m_currentCard) {
        m_currentCard = std::move(candidate);
        emit currentCardChanged();
    }
}

} // namespace velm
