#pragma once

#include "modes/ModeTypes.h"
#include "processing/LanguageModelProcessor.h"

namespace velm {

/// The processor of the small local clean-up model: fixed messages, a
/// rule-based draft for prompt-lookup decoding, long texts cut into pieces
/// with seam pieces over the cuts, and a piece's own text wherever the
/// model's output for it is unusable.
class K4MiniProcessor final : public LanguageModelProcessor {
public:
    static constexpr qsizetype kSinglePieceLimit = 4831;
    static constexpr int kTargetTokens = 700;
    static constexpr double kCharactersPerToken = 4.2;
    static constexpr double kWindowFraction = 0.2;
    static constexpr int kSeamRadius = 400;

    explicit K4MiniProcessor(LocalGenerateFunction generate);

    QCoro::Task<QString> process(QString text, Mode mode, PromptContext context,
                                 std::function<void(const QString&)> onToken) override;

    /// One pair of enclosing straight or curly double quotes removed.
    static QString withoutEnclosingQuotes(const QString& text);

private:
    /// `prefix` empty or not: stream with it; none: do not stream.
    QCoro::Task<QString> processPiece(QString piece, std::optional<Tone> tone, QString contextWord, bool isEmail,
                                      std::optional<QString> prefix, std::function<void(const QString&)> onToken);

    LocalGenerateFunction m_generate;
};

} // namespace velm
