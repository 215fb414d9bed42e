/*
 * Converts between stored speakers and editable names, keyed by raw speaker number. Default labels
 * load as empty entries, and blank entries are saved as default labels, so an untouched speaker
 * stays unnamed in the editor.
 */
#include "ui/dialogs/SpeakerNames.h"

#include "history/SpeakerLabel.h"

namespace velm::SpeakerNames {

namespace {

// True for empty text as well. Other whitespace, such as a line break, counts as content.
bool blankOfSpacesAndTabs(const QString& text)
{
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return false;
    return true;
}

} // namespace

QMap<qint64, QString> load(const std::vector<RecordingSpeaker>& stored, const QList<qint64>& speakerNumbers)
{
    QMap<qint64, QString> names;
    for (const qint64 number : speakerNumbers) {
        QString entry;
        for (const RecordingSpeaker& speaker : stored) {
            if (speaker.number != number)
                continue;
            // Trimming serves the test only; the entry keeps the name's outer spaces.
            const QString trimmed = speaker.name.trimmed();
            if (!trimmed.isEmpty() && !isDefaultSpeakerLabel(trimmed))
                entry = speaker.name;
            // Holds even if that first name is blank: "" followed by "Anna" for the same number
            // gives an empty entry.
            break; // the first stored speaker of a number wins
        }
        names.insert(number, entry);
    }
    return names;
}

qint64 displayOffset(const QList<qint64>& speakerCount)
{
    return speakerCount.contains(0) ? 1 : 0;
}

QString defaultLabel(qint64 number, const QList<qint64>& speakerCount)
{
    return QStringLiteral("Speaker ") + QString::number(number + displayOffset(speakerCount));
}

QMap<qint64, QString> save(const QMap<qint64, QString>& names, const QList<qint64>& speakerNumbers,
                           const QList<qint64>& speakerCount)
{
    QMap<qint64, QString> result;
    for (const qint64 number : speakerNumbers) {
        const QString typed = names.value(number);
        // With speakers 0 and 1, "" and "Ann " become "Speaker 1" and "Ann ". A number missing
        // from names also gets its default.
        result.insert(number, blankOfSpacesAndTabs(typed) ? defaultLabel(number, speakerCount) : typed);
    }
    return result;
}

} // namespace velm::SpeakerNames
