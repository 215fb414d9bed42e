/*
 * Keeps one state per folder name and emits `changed` only when that state really differs. The
 * setters and `clear` all go through `set`, where an empty state means removal.
 */
#include "meeting/RecoveringMeetings.h"

#include <algorithm>

namespace velm {

std::optional<RecoveringMeetings::State> RecoveringMeetings::state(const QString& folderName) const
{
    const auto found = m_states.constFind(folderName);
    if (found == m_states.constEnd())
        return std::nullopt;
    return *found;
}

QStringList RecoveringMeetings::transcribingFolders() const
{
    QStringList folders;
    for (auto it = m_states.cbegin(); it != m_states.cend(); ++it)
        if (it->tail == Tail::Transcribing)
            folders << it.key();
    // QHash iterates in no fixed order; sorting makes the result repeatable.
    std::sort(folders.begin(), folders.end());
    return folders;
}

void RecoveringMeetings::setTranscribing(const QString& folderName, bool cutOff)
{
    set(folderName, State{Tail::Transcribing, QString(), cutOff});
}

void RecoveringMeetings::setNotTranscribed(const QString& folderName, const QString& reason)
{
    // The cut-off flag from an earlier state is carried over; a folder without one counts as cut
    // off.
    const std::optional<State> before = state(folderName);
    set(folderName, State{Tail::NotTranscribed, reason, before ? before->cutOff : true});
}

void RecoveringMeetings::clear(const QString& folderName)
{
    set(folderName, std::nullopt);
}

void RecoveringMeetings::set(const QString& folderName, std::optional<State> state)
{
    // Clearing an absent folder also ends here, without a signal.
    if (state == this->state(folderName))
        return;
    if (state)
        m_states.insert(folderName, *state);
    else
        m_states.remove(folderName);
    emit changed(folderName);
}

} // namespace velm
