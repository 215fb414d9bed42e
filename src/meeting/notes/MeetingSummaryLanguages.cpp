/*
 * Chooses the languages a meeting's notes are written in, judges whether enough was said, and
 * makes a title. Speech time is summed per language code; when no span is usable, the fallback
 * code is tried, and after that CLD2 reads the transcript itself. Each code passes through folded
 * and then isKnown before it is chosen, so a chosen language is an id Language::find returns
 * unchanged and is never "auto". The title functions are independent of this and end in the date
 * plus the first words of a text.
 */
#include "meeting/notes/MeetingSummaryLanguages.h"

#include "meeting/notes/MeetingSummaryPrompt.h"
#include "modes/Language.h"
#include "transcription/RecordingSegment.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

#include "util/Cld2Library.h"
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace velm::MeetingSummaryLanguages {

namespace {

// A fraction of the summed speech, while kMinimumPercent is on the 0 to 100 scale CLD2 reports;
// the two are not interchangeable.
constexpr double kSecondaryShare = 0.25;
constexpr int kMinimumPercent = 75;
constexpr int kMinimumWords = 25;

QString folded(const QString& code)
{
    // Variants are merged before totals are summed: 20 of "zh-TW" and 10 of "zh" count as 30 of
    // "zh".
    if (code == QLatin1String("zh-TW") || code == QLatin1String("zh-Hant"))
        return QStringLiteral("zh");
    if (code == QLatin1String("en-UK"))
        return QStringLiteral("en");
    if (code == QLatin1String("iw"))
        return QStringLiteral("he");
    return code;
}

bool isKnown(const QString& code)
{
    // The id is compared because the entry find returns need not be the one asked for.
    return code != QLatin1String("auto") && Language::find(code).id == code;
}

QString mediumDate(const QDateTime& date)
{
    const QByteArray localeName = QLocale().name().toUtf8();
    const std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icu::Locale(localeName.constData())));
    if (!format)
        return QLocale().toString(date.date(), QLocale::ShortFormat);
    icu::UnicodeString formatted;
    // ICU takes a date as milliseconds since the epoch in a double.
    format->format(double(date.toMSecsSinceEpoch()), formatted);
    // Both sides hold UTF-16, and the length is passed because ICU's buffer need not end in a
    // null.
    return QString(reinterpret_cast<const QChar*>(formatted.getBuffer()), formatted.length());
}

} // namespace

SummaryLanguages summaryLanguages(const QList<LanguageSpan>& spans, const QString& fallback, const QString& transcript)
{
    QStringList order;
    QHash<QString, double> totals;
    for (const LanguageSpan& span : spans) {
        const double length = double(span.end) - double(span.start);
        const QString code = folded(span.language);
        // Skipping empty, reversed and non-finite spans keeps each total above zero, so the
        // division below has a positive sum.
        if (!std::isfinite(length) || length <= 0 || !isKnown(code))
            continue;
        if (!totals.contains(code))
            order << code;
        totals[code] += length;
    }
    if (!order.isEmpty()) {
        // The list carries the order because QHash iteration has none to rely on. With en 60, zh
        // 30 and de 10, en is primary and zh, at 30 / 100 = 0.30, is secondary; at 0.20 it would
        // be dropped.
        std::stable_sort(order.begin(), order.end(),
                         [&totals](const QString& a, const QString& b) { return totals.value(a) > totals.value(b); });
        double sum = 0;
        for (const double total : std::as_const(totals))
            sum += total;
        SummaryLanguages result{order.first(), std::nullopt};
        if (order.size() > 1 && totals.value(order.at(1)) / sum >= kSecondaryShare)
            result.secondary = order.at(1);
        return result;
    }
    const QString code = folded(fallback);
    if (!isKnown(code))
        return {detectedLanguage(transcript), std::nullopt};
    return {code, std::nullopt};
}

QList<LanguageSpan> languageSpans(const std::vector<RecordingSegment>& segments)
{
    QList<LanguageSpan> spans;
    for (const RecordingSegment& segment : segments) {
        if (segment.language)
            spans.append({segment.start, segment.end, *segment.language});
    }
    return spans;
}

std::optional<QString> detectedLanguage(const QString& transcript)
{
    // Labels are taken off so that names don't count as speech in some language. participantNames
    // leaves out "Unknown speaker", so it is added here.
    QStringList labels = MeetingSummaryPrompt::participantNames(transcript);
    labels << QStringLiteral("Unknown speaker");
    QStringList spoken;
    for (const QString& line : transcript.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(u':');
        if (colon >= 0 && labels.contains(line.left(colon).trimmed()))
            spoken << line.mid(colon + 1);
        else
            spoken << line;
    }
    const QString text = spoken.join(u'\n');
    if (!std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }))
        return std::nullopt;

    const QByteArray utf8 = text.toUtf8();
    CLD2::Language languages[3];
    int percents[3] = {0, 0, 0};
    double scores[3] = {0, 0, 0};
    int textBytes = 0;
    bool reliable = false;
    int validPrefixBytes = 0;
    // The text is passed as plain text, with no hints and no flags. Results come back ordered, so
    // index 0 is the top language.
    Cld2Library::get().ExtDetectLanguageSummaryCheckUTF8(utf8.constData(), int(utf8.size()), true, nullptr, 0,
                                                         languages, percents, scores, nullptr, &textBytes, &reliable,
                                                         &validPrefixBytes);
    // The recogniser's confidence: the share of the text in its first
    // language, counted only when it calls the answer reliable.
    if (!reliable || percents[0] < kMinimumPercent || languages[0] == CLD2::UNKNOWN_LANGUAGE)
        return std::nullopt;
    // CLD2 answers "iw" for Hebrew, which only folded turns into an id isKnown can match.
    const QString code = folded(QString::fromLatin1(Cld2Library::get().LanguageCode(languages[0])));
    if (!isKnown(code))
        return std::nullopt;
    return code;
}

bool isTooLittleSaid(const QString& transcript, const QString& notes)
{
    if (!notes.trimmed().isEmpty())
        return false;
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    qsizetype words = 0;
    for (const QString& line : transcript.split(u'\n', Qt::SkipEmptyParts)) {
        // The words after the speaker's label; a line without one counts whole.
        const qsizetype colon = line.indexOf(u':');
        // Only the first colon splits: "Anna: see you at 10:30" counts four words. When nothing
        // follows the colon, the part before it is counted instead.
        QString speech = line;
        if (colon >= 0) {
            const QString after = line.mid(colon + 1);
            speech = after.isEmpty() ? line.left(colon) : after;
        }
        words += speech.split(whiteSpace, Qt::SkipEmptyParts).size();
    }
    // 24 words are too little, 25 are enough.
    return words < kMinimumWords;
}

QString generatedTitle(const QString& text, const QDateTime& date)
{
    const QString day = mediumDate(date);
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList words = text.split(whiteSpace, Qt::SkipEmptyParts);
    if (!words.isEmpty())
        return day + QStringLiteral(" \u2014 ") + words.mid(0, 6).join(u' ');
    //: Context: meetings.window.main; Generated title of a meeting with no title and no words. The placeholder is the
    //: date.
    return QCoreApplication::translate("MeetingSummaryLanguages", "Meeting \u2014 %1").arg(day);
}

QString resolvedTitle(const QString& current, const QString& generated, const QString& text, const QDateTime& now)
{
    const QString trimmed = current.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    if (!generated.isEmpty())
        return generated;
    return generatedTitle(text, now);
}

} // namespace velm::MeetingSummaryLanguages
