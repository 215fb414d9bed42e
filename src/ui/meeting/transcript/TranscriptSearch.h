#pragma once

#include "ui/meeting/transcript/TranscriptLines.h"

#include <QHash>
#include <QSet>

namespace velm {

/// Which blocks a transcript search finds: by their shown text or by their
/// speaker's label, both normalised to words of letters and digits, so
/// punctuation, apostrophes, case, accents and width never matter.
class TranscriptSearch {
public:
    /// The label of a block's speaker: the name the meeting gave that
    /// index, else the speaker's own name, as the History page shows it.
    /// User text: never translated beyond the default labels.
    static QString speakerLabel(const Speaker& speaker, const QHash<qint64, QString>& speakerNames);

    /// The ids of the matching blocks; empty for a query without letters
    /// or digits.
    static QSet<qint64> matchingIDs(const std::vector<TranscriptLine>& lines, const QString& query,
                                    const QHash<qint64, QString>& speakerNames);
};

} // namespace velm
