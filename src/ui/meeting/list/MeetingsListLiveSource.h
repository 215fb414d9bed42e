#pragma once

#include "meeting/session/MeetingSession.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

namespace velm {

/// The meeting session controller as the meetings list reads it: the state,
/// the start, the live title and the latest line of the live transcript.
/// `changed` is sent once for every change notice of the controller's
/// published values that can touch the current-meeting card; it carries no
/// value, the reader asks again. `MeetingManagerListSource` answers it from
/// `MeetingManager`; tests answer with a fake. Main thread only.
class MeetingsListLiveSource : public QObject {
    Q_OBJECT
public:
    enum class State { idle, recording, processing };

    using QObject::QObject;

    virtual State state() const = 0;
    /// Invalid when the controller holds no start.
    virtual QDateTime recordingStartedAt() const = 0;
    virtual QString liveTitle() const = 0;
    /// The last row of the live transcript in time order (unconfirmed words
    /// merged in), none while nothing was heard.
    virtual std::optional<MeetingTranscriptSegment> latestSegment() = 0;

signals:
    void changed();
};

} // namespace velm
