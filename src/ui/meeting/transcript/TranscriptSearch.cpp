/*
 * Finds blocks by looking for the normalised query as a substring of the equally normalised block
 * text, and failing that of the speaker's label. The label goes through the same cleaning for
 * display and for matching, so a search sees the name the reader sees.
 */
#include "ui/meeting/transcript/TranscriptSearch.h"

#include "history/SpeakerLabel.h"
#include "ui/meeting/transcript/TranscriptBlockMenu.h"
#include "ui/text/SearchFolding.h"

namespace velm {

QString TranscriptSearch::speakerLabel(const Speaker& speaker, const QHash<qint64, QString>& speakerNames)
{
    // Names are user text: shown on one line, with no control or direction
    // override characters to act on the text around them.
    const auto named = speakerNames.constFind(speaker.index);
    return TranscriptBlockMenu::cleanedName(
        localizedSpeakerLabel(named != speakerNames.constEnd() ? *named : speaker.name));
}

QSet<qint64> TranscriptSearch::matchingIDs(const std::vector<TranscriptLine>& lines, const QString& query,
                                           const QHash<qint64, QString>& speakerNames)
{
    QSet<qint64> ids;
    const QString key = normalizedSearchText(query.trimmed());
    // An empty key is contained in every string and would match all blocks.
    if (key.isEmpty())
        return ids;
    // Remembers the label's result per speaker index, so a long transcript normalises each
    // speaker's label at most once per search.
    QHash<qint64, bool> speakerMatches;
    for (const TranscriptLine& line : lines) {
        if (normalizedSearchText(line.text).contains(key)) {
            ids.insert(line.segment->id);
            continue;
        }
        const qint64 index = line.segment->speaker.index;
        auto known = speakerMatches.constFind(index);
        if (known == speakerMatches.constEnd())
            known = speakerMatches.insert(
                index, normalizedSearchText(speakerLabel(line.segment->speaker, speakerNames)).contains(key));
        if (*known)
            ids.insert(line.segment->id);
    }
    return ids;
}

} // namespace velm
