#pragma once

#include <QObject>

namespace velm {

/// The playhead of a meeting window, in seconds from the start of the
/// recording. Kept apart from the model so that the many views that only
/// follow the playhead are not woken by every other change. Main thread only.
class MeetingPlaybackPosition : public QObject {
    Q_OBJECT
    Q_PROPERTY(double playhead READ playhead NOTIFY playheadChanged)
public:
    using QObject::QObject;
    double playhead() const { return m_playhead; }
    /// Stores and announces only a changed value.
    void setPlayhead(double seconds)
    {
        if (seconds == m_playhead)
            return;
        m_playhead = seconds;
        emit playheadChanged();
    }

signals:
    void playheadChanged();

private:
    double m_playhead = 0;
};

} // namespace velm
