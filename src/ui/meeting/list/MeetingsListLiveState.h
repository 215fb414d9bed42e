#pragma once

#include "ui/meeting/list/MeetingCurrentCardModel.h"
#include "ui/meeting/list/MeetingsListLiveSource.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace velm {

/// Sits between the session controller's fast-changing values and the
/// meetings list: every change notice of the source is read one turn of the
/// event loop later (after the change has landed), and only the session
/// state and the card model are republished, each only when it really
/// changed, so live transcript traffic never repaints the list. Holds the
/// source weakly. Main thread only.
class MeetingsListLiveState : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    /// Reads the source's state and card at once; `now` stands in for a
    /// missing start (the wall clock when empty).
    explicit MeetingsListLiveState(MeetingsListLiveSource& source, Clock now = {}, QObject* parent = nullptr);

    MeetingsListLiveSource::State state() const { return m_state; }
    const std::optional<MeetingCurrentCardModel>& currentCard() const { return m_currentCard; }

signals:
    void stateChanged(MeetingsListLiveSource::State state);
    void currentCardChanged();

private:
    void refresh();

    QPointer<MeetingsListLiveSource> m_source;
    Clock m_now;
    MeetingsListLiveSource::State m_state = MeetingsListLiveSource::State::idle;
    std::optional<MeetingCurrentCardModel> m_currentCard;
};

} // namespace velm
