#pragma once

// A local summary runner that answers its pieces at once, and a model that
// runs on it, for tests that need the summary stage to write notes.
#include "catalog/Model.h"
#include "meeting/notes/MeetingSummaryStage.h"
#include "processing/VelmoLLMError.h"
#include "util/OneShotEvent.h"

#include <QRegularExpression>

#include <memory>

namespace velm::test {

class InstantSummaryRunner final : public SummaryLocalRunner {
public:
    QCoro::Task<int> countTokens(QString text) override
    {
        co_return int(text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size());
    }
    QCoro::Task<GenerationResult> generate(QList<ChatMessage> messages, PieceHandler onPiece) override
    {
        ++generations;
        lastMessages = std::move(messages);
        // A test that needs the notes still being written holds them here.
        if (auto held = gate) {
            auto opening = held->wait();
            co_await opening;
        }
        QString text;
        for (const QString& piece : pieces) {
            text += piece;
            onPiece(text, piece);
        }
        co_return GenerationResult{text, StopReason::eogToken, int(pieces.size())};
    }
    void cancel() override {}

    QStringList pieces;
    /// When set, each generation waits until it is set.
    std::shared_ptr<OneShotEvent> gate;
    int generations = 0;
    QList<ChatMessage> lastMessages;
};

inline Model localNotesModel()
{
    Model model;
    model.id = QStringLiteral("local-notes");
    model.name = QStringLiteral("Local Notes");
    model.engine = EngineType::ggml;
    model.contextWindow = 30720;
    return model;
}

/// Enough words that the stage does not call the meeting too short.
inline QString meetingTranscript()
{
    QStringList lines;
    for (int i = 0; i < 8; ++i)
        lines << QStringLiteral("%1: we went through item %2 of the plan and agreed on the next step")
                     .arg(i % 2 ? "Bo" : "Ann")
                     .arg(i);
    return lines.join(u'\n');
}

} // namespace velm::test
