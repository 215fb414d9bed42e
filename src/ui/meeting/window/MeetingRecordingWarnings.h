#pragma once

#include "meeting/MeetingRecordingFailure.h"
#include "ui/dialogs/WarningConfig.h"
#include "ui/dialogs/WarningState.h"

#include <QObject>

#include <optional>
#include <set>

namespace velm {

class MeetingLiveSource;

/// The live meeting window's in-window warning: every failure the meeting
/// session controller tells while a meeting records or is finished is put
/// over the window in words the user can act on, until "OK". The window's
/// content shows `state()`. Main thread only.
class MeetingRecordingWarnings final : public QObject {
    Q_OBJECT
public:
    explicit MeetingRecordingWarnings(MeetingLiveSource& source, QObject* parent = nullptr);

    WarningState& state() { return m_state; }
    /// Presents the warning held again (for a window made after it came).
    void retell();

    /// What the window says about a failure.
    static WarningConfig configFor(const MeetingRecordingFailure& failure);

private:
    WarningState m_state{nullptr};
    std::optional<MeetingRecordingFailure::Kind> m_shownKind;
    /// Kinds of refused writes told and not landed yet.
    std::set<MeetingRecordingFailure::Kind> m_held;
    /// Where the meeting keeps a copy of what the disk refused.
    std::optional<QString> m_copiedTo;
};

} // namespace velm
