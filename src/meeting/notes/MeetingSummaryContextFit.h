#pragma once

#include "meeting/notes/MeetingSummaryPrompt.h"
#include "util/Error.h"

#include <QCoroTask>
#include <QString>

namespace velm {

class VelmoLLM;

/// Counts tokens in the loaded model's tokenizer.
class SummaryTokenCounter {
public:
    virtual ~SummaryTokenCounter() = default;
    /// Throws the runner's tokenizationFailed.
    virtual QCoro::Task<int> countTokens(QString text) = 0;
};

/// The local runner's tokenizer.
class VelmoLLMTokenCounter final : public SummaryTokenCounter {
public:
    explicit VelmoLLMTokenCounter(VelmoLLM& runner) : m_runner(runner) {}
    QCoro::Task<int> countTokens(QString text) override;

private:
    VelmoLLM& m_runner;
};

/// The prompt cannot fit the model's context with any transcript left.
class PromptTooLong : public Error {
public:
    PromptTooLong(int tokens, int budget) : m_tokens(tokens), m_budget(budget) {}
    int tokens() const { return m_tokens; }
    int budget() const { return m_budget; }
    QString domain() const override { return QStringLiteral("MeetingSummaryContextFit"); }
    int code() const override { return 0; }
    QString localizedDescription() const override
    {
        return QStringLiteral("meeting summary prompt is %1 tokens without a transcript, budget %2")
            .arg(m_tokens)
            .arg(m_budget);
    }

private:
    int m_tokens;
    int m_budget;
};

/// Fits a meeting's transcript into a local model's token budget by cutting
/// a piece out of its middle, marked by a line of its own. A prompt that
/// cannot keep even one character of transcript fails with PromptTooLong,
/// so the model never writes notes for a meeting it did not see.
namespace MeetingSummaryContextFit {

/// The topics pass's transcript. Throws PromptTooLong or the counter's error.
QCoro::Task<QString> fitTopicsTranscript(QString transcript, int budget, SummaryTokenCounter& counter,
                                         bool separateSystemMessage);
/// The notes pass's transcript; `inputs.transcript` is the one to fit.
QCoro::Task<QString> fitNotesTranscript(MeetingSummaryPrompt::Inputs inputs, int budget, SummaryTokenCounter& counter,
                                        bool separateSystemMessage);
/// The first and last `keep / 2` characters around the gap marker, cut at
/// whole lines where the transcript has them.
QString clip(const QString& transcript, qsizetype keep);

} // namespace MeetingSummaryContextFit

} // namespace velm
