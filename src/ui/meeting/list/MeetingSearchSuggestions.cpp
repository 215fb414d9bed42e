/*
 * Works in two steps around the token being typed: `forText` picks candidates by the token's key
 * and narrows them by its partial value, then `applying` puts the chosen suggestion's value, not
 * its label, into the text.
 */
#include "ui/meeting/list/MeetingSearchSuggestions.h"

namespace velm::MeetingSearchSuggestions {

QList<MeetingSearchSuggestion> forText(const QString& searchText, const QDateTime& now, const QTimeZone& zone)
{
    const std::optional<ActiveSearchToken> token = RecordingFilters::activeToken(searchText);
    if (!token)
        return {};
    // Stays empty for a key none of the branches below knows, and so does the result.
    QList<MeetingSearchSuggestion> candidates;
    if (token->key == QLatin1String("date"))
        candidates = MeetingSearchSuggestion::dateSuggestions();
    else if (token->key == QLatin1String("after") || token->key == QLatin1String("before"))
        candidates = MeetingSearchSuggestion::relativeDateSuggestions(now, zone);
    else if (token->key == QLatin1String("duration"))
        candidates = MeetingSearchSuggestion::durationSuggestions();
    const QString& typed = token->partialValue;
    if (!typed.isEmpty()) {
        QList<MeetingSearchSuggestion> kept;
        for (const MeetingSearchSuggestion& candidate : candidates)
            if (candidate.label.contains(typed, Qt::CaseInsensitive) ||
                candidate.value.contains(typed, Qt::CaseInsensitive))
                kept << candidate;
        candidates = kept;
    }
    // With "ab" typed and "AB" the sole candidate's value, nothing is left to complete. Two
    // matches are both kept, even if one equals the typed text.
    if (candidates.size() == 1 && candidates.first().value.compare(typed, Qt::CaseInsensitive) == 0)
        return {};
    // Cuts from the end: of 11 matches the first 8 stay, in their order.
    if (candidates.size() > kLimit)
        candidates.resize(kLimit);
    return candidates;
}

QString applying(const QString& searchText, const MeetingSearchSuggestion& suggestion)
{
    return RecordingFilters::completeActiveToken(searchText, suggestion.value);
}

} // namespace velm::MeetingSearchSuggestions
