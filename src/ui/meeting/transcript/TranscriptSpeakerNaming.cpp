/*
 * Tracks one inline edit from either begin method to the first `finish`, which turns the draft
 * into at most one request. A committed rename also becomes the pending name that `shownName`
 * prefers for a short time.
 */
#include "ui/meeting/transcript/TranscriptSpeakerNaming.h"

#include "ui/meeting/transcript/TranscriptBlockMenu.h"

namespace velm {

void TranscriptSpeakerNaming::beginRename(qint64 speakerIndex)
{
    if (speakerIndex < 0)
        return;
    m_editing = true;
    m_namingNewSpeaker = false;
}

void TranscriptSpeakerNaming::beginNewSpeaker()
{
    m_editing = true;
    m_namingNewSpeaker = true;
}

TranscriptSpeakerNaming::Outcome TranscriptSpeakerNaming::finish(bool commit, const QString& draft, bool canReassign,
                                                                 double now)
{
    Outcome outcome;
    if (!m_editing)
        return outcome;
    const QString name = TranscriptBlockMenu::cleanedName(draft);
    if (commit && !name.isEmpty()) {
        if (m_namingNewSpeaker) {
            // When the block cannot be reassigned the name is dropped, yet the edit still ends.
            if (canReassign)
                outcome.newSpeaker = name;
        } else {
            m_pendingName = name;
            m_pendingSince = now;
            outcome.rename = name;
        }
    }
    m_namingNewSpeaker = false;
    m_editing = false;
    return outcome;
}

QString TranscriptSpeakerNaming::shownName(const QString& speakerName, double now) const
{
    // A rename committed at 10 s is shown while the time is below 13 s; after that the given name
    // returns even without a change notice.
    if (m_pendingName && now < m_pendingSince + kPendingSeconds)
        return *m_pendingName;
    return speakerName;
}

void TranscriptSpeakerNaming::speakerNameChanged()
{
    m_pendingName.reset();
}

} // namespace velm
