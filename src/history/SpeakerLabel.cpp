#include "history/SpeakerLabel.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace velm {

namespace {

const QRegularExpression& defaultLabelPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^Speaker\\s+(\\d+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

bool isDefaultSpeakerLabel(const QString& trimmedLabel)
{
    // Most names are not "Speaker <n>": they are told apart without the pattern.
    if (!trimmedLabel.startsWith(QLatin1String("speaker"), Qt::CaseInsensitive))
        return false;
    return defaultLabelPattern().match(trimmedLabel).hasMatch();
}

QString localizedSpeakerLabel(const QString& label)
{
    const QString trimmed = label.trimmed();
    if (trimmed == QLatin1String("You"))
        return QCoreApplication::translate("SpeakerLabel", "You");
    if (trimmed == QLatin1String("Speaker"))
        return QCoreApplication::translate("SpeakerLabel", "Speaker");
    // Most names are not "Speaker <n>": they are given back without the pattern.
    if (!trimmed.startsWith(QLatin1String("speaker"), Qt::CaseInsensitive))
        return label;
    const QRegularExpressionMatch match = defaultLabelPattern().match(trimmed);
    if (match.hasMatch()) {
        bool ok = false;
        const qint64 number = match.captured(1).toLongLong(&ok);
        // A number too long to be a speaker's is no default label.
        if (!ok)
            return label;
        return QCoreApplication::translate("SpeakerLabel", "Speaker %1", "recording.speaker.defaultName.label")
            .arg(number);
    }
    return label;
}

} // namespace velm
