/*
 * Rewrites a transcript through the local generate function, whole when it is short and in pieces
 * otherwise. process runs the main pieces one after another, then the seam pieces, and hands both
 * lists to the merge. processPiece pairs a text with its messages and a rule-based draft, and
 * decides whether the model's answer is usable. A main piece that throws ends the run; a seam
 * piece that throws costs only its own cut, unless the error is a cancellation.
 */
#include "K4MiniProcessor.h"

#include "modes/Mode.h"
#include "processing/K4MiniDraft.h"
#include "processing/PromptContext.h"
#include "processing/PromptRenderer.h"
#include "processing/VelmoLLMError.h"
#include "util/Logger.h"
#include "util/TranscriptChunking.h"

#include <memory>

namespace velm {

K4MiniProcessor::K4MiniProcessor(LocalGenerateFunction generate) : m_generate(std::move(generate)) {}

QCoro::Task<QString> K4MiniProcessor::process(QString text, Mode mode, PromptContext,
                                              std::function<void(const QString&)> onToken)
{
    const std::optional<Tone> tone = mode.tone;
    const bool isEmail = mode.type == ModeType::email;
    const QString contextWord = isEmail ? QStringLiteral("email") : QStringLiteral("general");
    const qsizetype length = PromptRenderer::characterCount(text);
    // A count of 4830 still goes through in one piece and 4831 is the first that is cut. The empty
    // prefix, unlike an absent one, keeps streaming on.
    if (length < kSinglePieceLimit) {
        QCoro::Task<QString> single = processPiece(text, tone, contextWord, isEmail, QString(), onToken);
        co_return co_await std::move(single);
    }

    const TranscriptChunking::Pieces pieces =
        TranscriptChunking::chunk(text, kTargetTokens, kSeamRadius, kCharactersPerToken, kWindowFraction);
    logMessage(QStringLiteral("k4-mini: %1 characters split into %2 pieces and %3 seam pieces")
                   .arg(length)
                   .arg(pieces.chunks.size())
                   .arg(pieces.seams.size()));

    QStringList results;
    // Pieces run strictly in order because the prefix of each is the finished text of those before
    // it. With "A" and "B" done, the third piece streams as "A B ...", so the listener sees one
    // growing answer.
    for (const TranscriptChunking::Chunk& chunk : pieces.chunks) {
        const QString prefix = results.join(QLatin1Char(' '));
        QCoro::Task<QString> piece = processPiece(chunk.text, tone, contextWord, isEmail, prefix, onToken);
        results.append(co_await std::move(piece));
    }

    // Success and failure both push one entry, which keeps this list parallel to pieces.seams; the
    // index loop further down depends on that.
    std::vector<std::optional<QString>> seams;
    for (const TranscriptChunking::SeamChunk& seam : pieces.seams) {
        try {
            // Without a prefix nothing of a seam piece is streamed; it covers a cut between pieces
            // that have already been shown.
            QCoro::Task<QString> seamTask = processPiece(seam.text, tone, contextWord, isEmail, std::nullopt, {});
            seams.push_back(co_await std::move(seamTask));
        } catch (const VelmoLLMException& error) {
            // Cancellation has to leave the loop. Handled like other failures, it would be logged
            // and the next seam piece would start.
            if (error.error() == VelmoLLMError::cancelled)
                throw;
            logErrorMessage(QStringLiteral("k4-mini: seam piece %1 failed, joining that cut plainly: %2")
                                .arg(seam.index)
                                .arg(error.localizedDescription()));
            seams.push_back(std::nullopt);
        } catch (const std::exception& error) {
            logErrorMessage(QStringLiteral("k4-mini: seam piece %1 failed, joining that cut plainly: %2")
                                .arg(seam.index)
                                .arg(QString::fromUtf8(error.what())));
            seams.push_back(std::nullopt);
        }
    }
    // Seams are listed per cut; a cut without one gets none.
    std::vector<std::optional<QString>> byCut(pieces.chunks.isEmpty() ? 0 : pieces.chunks.size() - 1);
    for (qsizetype i = 0; i < pieces.seams.size(); ++i) {
        // A negative index becomes a huge unsigned value, so the single comparison below rejects
        // both ends. Three chunks have two cuts, with indices 0 and 1.
        const auto cut = static_cast<std::size_t>(pieces.seams[i].index);
        if (cut < byCut.size())
            byCut[cut] = seams[static_cast<std::size_t>(i)];
    }
    const TranscriptChunking::Merge merged = TranscriptChunking::mergeSeamPieces(results, byCut, pieces.chunks);
    logMessage(QStringLiteral("k4-mini: %1 cuts blended from seam pieces, %2 joined plainly")
                   .arg(merged.blended)
                   .arg(merged.plain));
    co_return merged.text;
}

QCoro::Task<QString> K4MiniProcessor::processPiece(QString piece, std::optional<Tone> tone, QString contextWord,
                                                   bool isEmail, std::optional<QString> prefix,
                                                   std::function<void(const QString&)> onToken)
{
    const QList<ChatMessage> messages = PromptRenderer::renderK4MiniMessages(piece, tone, contextWord);
    const QString draft = K4MiniDraft::draft(piece, tone, isEmail);
    // Copying a std::function copies its captures, so the text sits behind a shared pointer and
    // copies of the callback append to the same string.
    auto accumulated = std::make_shared<QString>();
    // Named, not temporaries of the co_await expression: GCC 12 destroys
    // such temporaries twice.
    std::function<void(const QString&)> onFragment = [accumulated, prefix, onToken](const QString& fragment) {
        if (!prefix)
            return;
        accumulated->append(fragment);
        // The listener gets the whole text so far, not the fragment: prefix "A" with fragments "b"
        // and "c" gives "A b", then "A bc". The checks below come after streaming, so the returned
        // text can differ from the last one shown.
        if (onToken)
            onToken(prefix->isEmpty() ? *accumulated : *prefix + QLatin1Char(' ') + *accumulated);
    };
    QCoro::Task<GenerationResult> generation = m_generate(messages, draft, onFragment);
    const GenerationResult result = co_await std::move(generation);

    // This fallback returns normally, so for a seam piece the raw text goes into the merge as if
    // it were the model's answer.
    if (result.stopReason == StopReason::contextFull) {
        logErrorMessage(QStringLiteral("k4-mini: output hit the context limit after %1 tokens, using the raw text "
                                       "for this piece")
                            .arg(result.tokensGenerated));
        co_return piece;
    }
    if (result.stopReason == StopReason::error) {
        // The text of a broken generation is never used as the piece's result.
        logErrorMessage(
            QStringLiteral("k4-mini: output stopped with an error after %1 tokens").arg(result.tokensGenerated));
        throw VelmoLLMException(VelmoLLMError::decodeFailed);
    }
    const qsizetype pieceLength = PromptRenderer::characterCount(piece);
    const qsizetype outputLength = PromptRenderer::characterCount(result.text);
    // More than one and a half times the input counts as looping, tested in whole numbers: for 200
    // characters, 300 pass and 301 do not. Pieces under 200 are not tested.
    if (pieceLength >= 200 && outputLength * 2 > pieceLength * 3) {
        logErrorMessage(QStringLiteral("k4-mini: output came back %1 characters from %2 of input. The model looped, "
                                       "so using the raw text for this piece.")
                            .arg(outputLength)
                            .arg(pieceLength));
        co_return piece;
    }
    co_return withoutEnclosingQuotes(result.text);
}

// Strips the marks only when they are the sole pair. In "a" and "b" the inner text holds more
// quotes, and removing the outer ones would leave it unbalanced, so it comes back as it was, outer
// whitespace included.
QString K4MiniProcessor::withoutEnclosingQuotes(const QString& text)
{
    const QString trimmed = text.trimmed();
    // A lone quotation mark would otherwise match as both ends of a pair and turn into an empty
    // result.
    if (trimmed.size() < 2)
        return text;
    const QChar first = trimmed.front(), last = trimmed.back();
    const QString inner = trimmed.mid(1, trimmed.size() - 2);
    if (first == QLatin1Char('"') && last == QLatin1Char('"') && !inner.contains(QLatin1Char('"')))
        return inner;
    const QChar left(0x201C), right(0x201D);
    if (first == left && last == right && !inner.contains(left) && !inner.contains(right))
        return inner;
    return text;
}

} // namespace velm
