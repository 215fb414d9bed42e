#pragma once

#include "meeting/MeetingLanguageTracker.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace velm {

struct RecordingSegment;

/// The notes language of a meeting, whether it said enough to summarise, and
/// its title. Pure functions; any thread.
namespace MeetingSummaryLanguages {

struct SummaryLanguages {
    std::optional<QString> primary;
    std::optional<QString> secondary; ///< Only with a primary.
    bool operator==(const SummaryLanguages&) const = default;
};

/// The language spoken longest, and a second one that took at least a
/// quarter of the tracked speech. Codes with equal totals keep the order of
/// their first span, so the choice does not change between runs. Without
/// tracked speech: the fallback when it names a language, else the
/// language recognised in the transcript.
SummaryLanguages summaryLanguages(const QList<LanguageSpan>& spans, const QString& fallback, const QString& transcript);
QList<LanguageSpan> languageSpans(const std::vector<RecordingSegment>& segments);
/// The transcript's language when the recogniser is at least 75 % sure.
std::optional<QString> detectedLanguage(const QString& transcript);
/// Blank notes and fewer than 25 words of speech.
bool isTooLittleSaid(const QString& transcript, const QString& notes);
/// "<medium date> — <first six words>", or "Meeting — <date>" without words.
QString generatedTitle(const QString& text, const QDateTime& date);
/// The current title, else the model's, else one made from the date and text.
QString resolvedTitle(const QString& current, const QString& generated, const QString& text,
                      const QDateTime& now = QDateTime::currentDateTime());

} // namespace MeetingSummaryLanguages

} // namespace velm
