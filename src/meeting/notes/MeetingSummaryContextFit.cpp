/*
 * Shortens a transcript until the whole prompt built around it fits a token budget. Both public
 * fit functions hand the same search a callback that builds their pass's messages; the search
 * counts tokens through the counter and gets each shorter candidate from clip. Nothing is kept
 * between calls, but the counter is held by reference across the awaits and must outlive the task.
 */
#include "meeting/notes/MeetingSummaryContextFit.h"

#include "processing/VelmoLLM.h"
#include "util/Graphemes.h"
#include "util/Logger.h"

#include <functional>

namespace velm {

QCoro::Task<int> VelmoLLMTokenCounter::countTokens(QString text)
{
    // The runner is only borrowed and has to outlive both this counter and a count in progress.
    auto counting = m_runner.countTokens(std::move(text));
    const int tokens = co_await std::move(counting);
    co_return tokens;
}

namespace MeetingSummaryContextFit {

namespace {

// Carries a speaker label so the marker has the same shape as the lines around it in a labelled
// transcript.
const QString kLabelledGap =
    QStringLiteral("Unknown speaker: [\u2026 part of the middle of the meeting was left out to fit the model \u2026]");
const QString kGap = QStringLiteral("[\u2026 part of the middle of the meeting was left out to fit the model \u2026]");

QString measuredText(const QList<ChatMessage>& messages)
{
    QStringList contents;
    for (const ChatMessage& message : messages)
        contents << message.content;
    // Only message contents are counted; the roles are not part of the measured text.
    return contents.join(u'\n');
}

using MessagesFor = std::function<QList<ChatMessage>(const QString& transcript)>;

QCoro::Task<QString> fit(QString transcript, int budget, SummaryTokenCounter& counter, MessagesFor messagesFor)
{
    const auto measure = [&counter, &messagesFor](const QString& candidate) {
        return counter.countTokens(measuredText(messagesFor(candidate)));
    };
    auto fullCount = measure(transcript);
    const int full = co_await std::move(fullCount);
    if (full <= budget) {
        QString unchanged = transcript;
        co_return unchanged;
    }
    // The prompt with an empty transcript gives the fixed cost. If that alone reaches the budget,
    // no cut can help.
    auto overheadCount = measure(QString());
    const int overhead = co_await std::move(overheadCount);
    if (overhead >= budget)
        throw PromptTooLong(overhead, budget);

    const double available = budget - overhead;
    // The boundaries include both ends of the text, hence one more than there are characters.
    const qsizetype characters = graphemeBoundaries(transcript).size() - 1;
    // Scales by the share of transcript tokens that fit, less a tenth as margin. With budget 4000,
    // overhead 1000, full 7000 and 12000 characters, it keeps about 12000 * 0.5 * 0.9 = 5400. The
    // divisor is positive, as full is above the budget and overhead below it.
    auto keep = qsizetype(double(characters) * (available / double(full - overhead) * 0.9));
    // Less than one character of transcript: there is nothing left to
    // summarise, and an empty transcript would let the model invent a meeting.
    while (keep >= 1) {
        QString clipped = clip(transcript, keep);
        auto clippedCount = measure(clipped);
        const int tokens = co_await std::move(clippedCount);
        if (tokens <= budget) {
            logMessage(QStringLiteral("[MeetingSummary] clipped transcript to fit: %1 -> %2 tokens, budget %3")
                           .arg(full)
                           .arg(tokens)
                           .arg(budget));
            co_return clipped;
        }
        // Here tokens exceeds the budget, so the factor is below 0.9 and the loop must end. At
        // 4600 tokens, 5400 shrinks to about 4050.
        keep = qsizetype(double(keep) * (available / double(tokens - overhead) * 0.9));
    }
    throw PromptTooLong(overhead, budget);
}

} // namespace

QString clip(const QString& transcript, qsizetype keep)
{
    const QList<qsizetype> boundaries = graphemeBoundaries(transcript);
    const qsizetype characters = boundaries.size() - 1;
    if (keep >= characters)
        return transcript;
    if (keep <= 0)
        return QString();
    // For an odd count the tail gets the extra character: 5 splits into 2 and 3.
    const qsizetype headCharacters = keep / 2;
    QString head = transcript.left(boundaries.at(headCharacters));
    // Drops the line cut in half, as the tail does at its front. Keeping 16 of the 20 characters
    // in "A: one\nB: two\nC: six" first gives "A: one\nB" and "o\nC: six", then "A: one" and "C:
    // six". Without a line break the cut stays mid-line.
    if (const qsizetype lastBreak = head.lastIndexOf(u'\n'); lastBreak >= 0)
        head.truncate(lastBreak);
    QString tail = transcript.mid(boundaries.at(characters - (keep - headCharacters)));
    if (const qsizetype firstBreak = tail.indexOf(u'\n'); firstBreak >= 0)
        tail = tail.mid(firstBreak + 1);
    // Looks at the full transcript, since the cut pieces may have lost their labels.
    const bool labelled = !MeetingSummaryPrompt::participantNames(transcript).isEmpty();
    return head + u'\n' + (labelled ? kLabelledGap : kGap) + u'\n' + tail;
}

QCoro::Task<QString> fitTopicsTranscript(QString transcript, int budget, SummaryTokenCounter& counter,
                                         bool separateSystemMessage)
{
    // The flag is passed through so that the measured messages are built with the same system
    // message setting the caller asked for.
    auto fitting = fit(std::move(transcript), budget, counter, [separateSystemMessage](const QString& candidate) {
        return MeetingSummaryPrompt::topicsMessages(candidate, separateSystemMessage);
    });
    QString fitted = co_await std::move(fitting);
    co_return fitted;
}

QCoro::Task<QString> fitNotesTranscript(MeetingSummaryPrompt::Inputs inputs, int budget, SummaryTokenCounter& counter,
                                        bool separateSystemMessage)
{
    QString transcript = inputs.transcript;
    auto fitting =
        fit(std::move(transcript), budget, counter, [inputs, separateSystemMessage](const QString& candidate) {
            // Works on a fresh copy for each candidate, so the rest of the inputs stay the same
            // from one measurement to the next.
            MeetingSummaryPrompt::Inputs candidateInputs = inputs;
            candidateInputs.transcript = candidate;
            return MeetingSummaryPrompt::chatMessages(MeetingSummaryPrompt::build(candidateInputs),
                                                      separateSystemMessage);
        });
    QString fitted = co_await std::move(fitting);
    co_return fitted;
}

} // namespace MeetingSummaryContextFit

} // namespace velm
