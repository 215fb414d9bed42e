/*
 * Joins the confirmed text and the latest hypothesis of a live dictation into one display string
 * and reports how it differs from the string shown before. The public texts and segments are read
 * as they stand; update() joins them, compares the result with m_previousDisplayedText and then
 * stores it there. Change type and start offset are therefore relative to the last update(),
 * reset() or clearAccumulated().
 */
#include "transcription/RealtimeText.h"

#include "util/Logger.h"

namespace velm {
namespace {

// A segment without a speaker is labelled as number 1, which reads "Speaker 2". Number 0 is "Me",
// so "Speaker 1" never appears.
QString speakerLabel(std::optional<int> speaker)
{
    const int number = speaker.value_or(1);
    return number == 0 ? QStringLiteral("Me") : QStringLiteral("Speaker %1").arg(number + 1);
}

} // namespace

QString realtimeChangeTypeName(RealtimeChangeType type)
{
    switch (type) {
    case RealtimeChangeType::appended: return QStringLiteral("appended");
    case RealtimeChangeType::replaced: return QStringLiteral("replaced");
    case RealtimeChangeType::none: break;
    }
    return QStringLiteral("none");
}

QString RealtimeText::hypothesisWithSeparator() const
{
    if (!resultText.isEmpty() && !preresultText.isEmpty() && !resultText.endsWith(QLatin1Char(' ')) &&
        !preresultText.startsWith(QLatin1Char(' ')))
        return QLatin1Char(' ') + preresultText;
    return preresultText;
}

std::pair<QString, QList<RecordingSegment>> RealtimeText::realtimeTranscript() const
{
    return {resultText + hypothesisWithSeparator(), resultTextSegments + preresultTextSegments};
}

// Without `diarize` a space goes before each segment, the first included. With it, a new block
// begins where the speaker changes: speakers 0, 0, 1 give one "Me" heading, then "Speaker 2".
QString RealtimeText::confirmedTextFromSegments(bool diarize) const
{
    QString text;
    if (!diarize) {
        for (const RecordingSegment& segment : resultTextSegments)
            text += QLatin1Char(' ') + segment.text;
        return text;
    }
    const RecordingSegment* previous = nullptr;
    for (const RecordingSegment& segment : resultTextSegments) {
        const bool previousHasSpeaker = previous && previous->speaker.has_value();
        // Two segments without a speaker also belong together, and a first segment without one
        // starts the text with no heading.
        const bool continues = (previousHasSpeaker && segment.speaker == previous->speaker) ||
                               (!previousHasSpeaker && !segment.speaker.has_value());
        if (continues)
            text += QLatin1Char(' ') + segment.text;
        else
            text += QStringLiteral("\n\n**") + speakerLabel(segment.speaker) + QStringLiteral("**\n") + segment.text;
        previous = &segment;
    }
    return text;
}

RealtimeTextState RealtimeText::update()
{
    RealtimeTextState state;
    state.hypothesisText = hypothesisWithSeparator();
    state.confirmedText = resultText;
    state.fullText = resultText + state.hypothesisText;
    state.segments = resultTextSegments + preresultTextSegments;
    // The size test keeps equal texts out of this branch, since a text also starts with itself.
    // "Hello" growing to "Hello world" is appended from offset 5; "Hello" becoming "Help" is
    // replaced from 0. After a reset any non-empty text counts as appended from 0.
    if (state.fullText.startsWith(m_previousDisplayedText) && m_previousDisplayedText.size() < state.fullText.size()) {
        m_lastChangeType = RealtimeChangeType::appended;
        state.newContentStartIndex = m_previousDisplayedText.size();
    } else if (state.fullText == m_previousDisplayedText) {
        m_lastChangeType = RealtimeChangeType::none;
    } else {
        m_lastChangeType = RealtimeChangeType::replaced;
        state.newContentStartIndex = 0;
    }
    // Dictated text stays out of the log: sizes only.
    logDebug(QStringLiteral("[RealtimeTextState] changeType=") + realtimeChangeTypeName(m_lastChangeType),
             QStringLiteral("confirmed=%1 hypothesis=%2 newContent=%3 characters")
                 .arg(resultText.size())
                 .arg(preresultText.size())
                 .arg(state.newContentStartIndex ? state.fullText.size() - *state.newContentStartIndex : 0));
    // Stored only after the comparison above, which needs the old text.
    m_previousDisplayedText = state.fullText;
    return state;
}

// Leaves the texts and segments alone, so the next update() reports all the text they still hold
// as new.
RealtimeTextState RealtimeText::reset()
{
    logDebug(QStringLiteral("[RealtimeTextState] Reset"));
    m_previousDisplayedText.clear();
    m_lastChangeType = RealtimeChangeType::none;
    return {};
}

RealtimeTextState RealtimeText::clearAccumulated()
{
    resultText.clear();
    resultTextSegments.clear();
    preresultText.clear();
    preresultTextSegments.clear();
    preDropConfirmedText.clear();
    m_previousDisplayedText.clear();
    m_lastChangeType = RealtimeChangeType::none;
    logDebug(QStringLiteral("[WhisperState] clearRealtimeAccumulatedState — state cleared"));
    return {};
}

} // namespace velm
