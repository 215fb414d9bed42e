/*
 * Decides when growing model output should be cut and which completed lines may be shown.
 * LocalSummaryWatcher asks the repetition guard first and the length cap second;
 * CompletedLineStreamer works independently of both. All keep state between calls and expect the
 * whole text so far, not just the new piece.
 */
#include "meeting/notes/SummaryGenerationGuards.h"

namespace velm {

namespace {

QString trimmedOfSpacesAndTabs(QStringView line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && (line[start] == u' ' || line[start] == u'\t'))
        ++start;
    while (end > start && (line[end - 1] == u' ' || line[end - 1] == u'\t'))
        --end;
    return line.mid(start, end - start).toString();
}

} // namespace

std::optional<qsizetype> SummaryRepetitionGuard::cutOffset(const QString& text)
{
    const qsizetype lastBreak = text.lastIndexOf(u'\n');
    // scannedCharacters is the start of the first line not yet scanned; an unfinished last line
    // waits for its break.
    if (lastBreak >= scannedCharacters) {
        qsizetype offset = scannedCharacters;
        const QStringView complete = QStringView(text).mid(scannedCharacters, lastBreak - scannedCharacters);
        for (const QStringView line : complete.split(u'\n')) {
            const QString trimmed = trimmedOfSpacesAndTabs(line);
            if (trimmed.size() >= kMinimumLineLength) {
                if (seenLines.contains(trimmed)) {
                    // A known second copy makes this the third. "Same line here\n" three times
                    // starts at 0, 15 and 30, so 15 is returned and one copy is kept.
                    if (const auto second = secondCopyOffsets.constFind(trimmed);
                        second != secondCopyOffsets.constEnd())
                        return *second;
                    secondCopyOffsets.insert(trimmed, offset);
                } else {
                    seenLines.insert(trimmed);
                }
            }
            // Counts the break that split() removed, so the final offset is one past the last
            // break.
            offset += line.size() + 1;
        }
        scannedCharacters = offset;
    }

    if (text.size() < kTailCheckMinimumLength || text.size() - charactersAtLastTailCheck < kTailCheckInterval)
        return std::nullopt;
    charactersAtLastTailCheck = text.size();
    qsizetype tailLength = kTailLength;
    // Never start the tail between the halves of a surrogate pair.
    if (text.at(text.size() - tailLength).isLowSurrogate())
        ++tailLength;
    const QStringView tail = QStringView(text).right(tailLength);
    const QStringView head = QStringView(text).left(text.size() - tailLength);
    const qsizetype first = head.indexOf(tail);
    if (first < 0)
        return std::nullopt;
    // Starting at first + 1 lets the copies overlap. A 100-character block without inner repeats,
    // written five times, leaves a 300-character head with matches at 0 and 100; the cut is at
    // 100.
    const qsizetype second = head.indexOf(tail, first + 1);
    if (second < 0)
        return std::nullopt;
    return second;
}

bool LocalSummaryWatcher::cutIfNeeded(const QString& text)
{
    // After a cut the kept text and reason stay fixed, and later calls report false.
    if (keptText)
        return false;
    if (const auto offset = repetitionGuard.cutOffset(text)) {
        keptText = text.left(*offset);
        cutReason = QStringLiteral("repetition");
        return true;
    }
    if (text.size() > kOutputCap) {
        // Keeps the whole text, including what exceeds the cap.
        keptText = text;
        cutReason = QStringLiteral("outputCap");
        return true;
    }
    return false;
}

void CompletedLineStreamer::push(const QString& textSoFar)
{
    if (!m_onCompletedLines)
        return;
    const qsizetype lastBreak = textSoFar.lastIndexOf(u'\n');
    if (lastBreak < 0)
        return;
    // Compares lengths only: a restarted attempt stays silent until its completed lines outgrow
    // what was already handed on.
    if (lastBreak <= m_lastEmitted.size())
        return;
    m_lastEmitted = textSoFar.left(lastBreak);
    m_onCompletedLines(m_lastEmitted);
}

} // namespace velm
