#pragma once

#include <QString>

#include <optional>

namespace velm {

/// The inline naming of a block's speaker: renaming the speaker, or naming
/// a new speaker for the block; the first way the naming ends wins, and a
/// committed rename is shown until the meeting's name arrives or 3 s pass.
/// Plain state on the motion clock's seconds.
class TranscriptSpeakerNaming {
public:
    static constexpr double kPendingSeconds = 3;

    struct Outcome {
        std::optional<QString> rename;     ///< Rename the block's speaker.
        std::optional<QString> newSpeaker; ///< Move the block to a new speaker.
    };

    bool isEditing() const { return m_editing; }
    bool isNamingNewSpeaker() const { return m_namingNewSpeaker; }

    /// A click on the name chip: nothing for a block without a speaker.
    void beginRename(qint64 speakerIndex);
    void beginNewSpeaker();
    /// Return or a lost focus commit; Escape does not. Later calls after
    /// the first find the naming ended and change nothing.
    Outcome finish(bool commit, const QString& draft, bool canReassign, double now);

    /// The name the chip shows now.
    QString shownName(const QString& speakerName, double now) const;
    /// The meeting's name changed: a pending name is dropped.
    void speakerNameChanged();

private:
    bool m_editing = false;
    bool m_namingNewSpeaker = false;
    std::optional<QString> m_pendingName;
    double m_pendingSince = 0;
};

} // namespace velm
