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

/// The pattern's answer for a trimmed label, and its number when it matches.
struct DefaultLabelMatch {
    enum class Verdict { no, yes, askThePattern };
    Verdict verdict = Verdict::no;
    QStringView digits;
};

bool isAsciiBlank(char16_t unit)
{
    return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
}

bool isAsciiDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

/// A meeting file may label a million speakers, and the labels are looked
/// at on every open: a label of plain ASCII letters, blanks and digits is
/// told apart by hand, where the pattern's classes are exactly those; any
/// other character (a letter that folds to an ASCII one, a digit of another
/// script, a line end that `$` may stand before) is left to the pattern.
DefaultLabelMatch matchDefaultLabel(QStringView trimmed)
{
    using Verdict = DefaultLabelMatch::Verdict;
    constexpr QLatin1StringView prefix("speaker");
    if (!trimmed.startsWith(prefix, Qt::CaseInsensitive))
        return {};
    const qsizetype size = trimmed.size();
    const auto plainFrom = [&](qsizetype from) {
        for (qsizetype i = from; i < size; ++i) {
            if (trimmed[i].unicode() >= 0x80 || trimmed[i].unicode() < 0x20)
                return false;
        }
        return true;
    };
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (trimmed[i].unicode() >= 0x80)
            return {Verdict::askThePattern, {}};
    }
    qsizetype at = prefix.size();
    const qsizetype blanks = at;
    while (at < size && isAsciiBlank(trimmed[at].unicode()))
        ++at;
    const qsizetype digits = at;
    while (at < size && isAsciiDigit(trimmed[at].unicode()))
        ++at;
    if (at < size)
        return {plainFrom(at) ? Verdict::no : Verdict::askThePattern, {}};
    if (digits == blanks || at == digits)
        return {};
    return {Verdict::yes, trimmed.sliced(digits)};
}

} // namespace

bool isDefaultSpeakerLabel(const QString& trimmedLabel)
{
    // Most names are not "Speaker <n>": they are told apart without the pattern.
    const DefaultLabelMatch told = matchDefaultLabel(trimmedLabel);
    if (told.verdict != DefaultLabelMatch::Verdict::askThePattern)
        return told.verdict == DefaultLabelMatch::Verdict::yes;
    return defaultLabelPattern().match(trimmedLabel).hasMatch();
}

QString localizedSpeakerLabel(const QString& label)
{
    const QString trimmed = label.trimmed();
    if (trimmed == QLatin1String("You"))
        return QCoreApplication::translate("SpeakerLabel", "You");
    if (trimmed == QLatin1String("Speaker"))
        return QCoreApplication::translate("SpeakerLabel", "Speaker");
    const DefaultLabelMatch told = matchDefaultLabel(trimmed);
    QStringView digits = told.digits;
    if (told.verdict == DefaultLabelMatch::Verdict::no)
        return label;
    QRegularExpressionMatch match;
    if (told.verdict == DefaultLabelMatch::Verdict::askThePattern) {
        match = defaultLabelPattern().match(trimmed);
        digits = match.hasMatch() ? match.capturedView(1) : QStringView();
    }
    if (!digits.isEmpty()) {
        bool ok = false;
        const qint64 number = digits.toLongLong(&ok);
        // A number too long to be a speaker's is no default label.
        if (!ok)
            return label;
        return QCoreApplication::translate("SpeakerLabel", "Speaker %1", "recording.speaker.defaultName.label")
            .arg(number);
    }
    return label;
}

} // namespace velm
