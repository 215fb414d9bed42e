/*
 * Mirrors the stored dismissal flags in a set of offer IDs, read once at construction; later
 * changes write both, then signal.
 */
#include "ui/dialogs/SuggestedModeHistory.h"

#include "util/UserDefaults.h"

namespace velm {

SuggestedModeHistory::SuggestedModeHistory(UserDefaults& defaults, const QList<SuggestedMode>& suggestions,
                                           QObject* parent)
    : QObject(parent), m_defaults(defaults)
{
    for (const SuggestedMode& suggestion : suggestions)
        if (m_defaults.boolValue(suggestion.dismissalKey))
            m_dismissedIDs.insert(suggestion.id);
}

void SuggestedModeHistory::dismiss(const SuggestedMode& suggestion)
{
    m_defaults.setValue(suggestion.dismissalKey, true);
    m_dismissedIDs.insert(suggestion.id);
    emit dismissedIDsChanged();
}

void SuggestedModeHistory::restore(const SuggestedMode& suggestion)
{
    // Writes false and keeps the key; the constructor takes that as not dismissed. The signal
    // follows even if nothing changed.
    m_defaults.setValue(suggestion.dismissalKey, false);
    m_dismissedIDs.remove(suggestion.id);
    emit dismissedIDsChanged();
}

} // namespace velm
