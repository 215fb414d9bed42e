#pragma once

#include "util/TextRange.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velm {

/// Cuts a long transcript into pieces a small language model can rewrite one
/// at a time, and joins the rewritten pieces again without doubled or lost
/// words. Sizes and distances count user-perceived characters (grapheme
/// clusters); reported ranges are UTF-16 offsets into the input, so that
/// `text.mid(range.location, range.length)` is the piece. Pure; any thread.
class TranscriptChunking {
public:
    /// In order of preference: the first is the best place to cut.
    enum class BoundaryKind { paragraph, sentence, clause, word, hard, end };

    struct Chunk {
        QString text;
        TextRange range;
        BoundaryKind boundaryAfter = BoundaryKind::end;
    };

    /// A window of the input that straddles cut `index` (the cut after chunk `index`).
    struct SeamChunk {
        QString text;
        int index = 0;
    };

    struct Pieces {
        QList<Chunk> chunks;
        QList<SeamChunk> seams;
    };

    struct Merge {
        QString text;
        int blended = 0; ///< Cuts blended from seam pieces.
        int plain = 0;   ///< Cuts joined plainly.
    };

    /// Cuts at natural boundaries near evenly spaced targets, `targetTokens`
    /// × `charactersPerToken` characters at most per chunk, searching
    /// `searchFraction` of the chunk length either side of each target, with
    /// seam pieces of `seamRadius` characters either side of every cut.
    static Pieces chunk(const QString& text, int targetTokens, int seamRadius, double charactersPerToken,
                        double searchFraction);

    /// Joins rewritten chunks (one per chunk, in order), blending each cut
    /// from its rewritten seam piece where one is given and the words line up.
    /// A rewritten chunk without a matching `Chunk` is joined after one space.
    static Merge mergeSeamPieces(const QStringList& rewrittenChunks, const std::vector<std::optional<QString>>& seams,
                                 const QList<Chunk>& chunks);

    /// Joins rewritten chunks with the separator of each cut's boundary.
    static QString joinPlainly(const QStringList& rewrittenChunks, const QList<Chunk>& chunks);

    /// Two line feeds after a paragraph, one space after a sentence, clause
    /// or word, nothing after a hard cut or the end.
    static QString separator(BoundaryKind kind);

    /// Runs of letters, numbers and apostrophes.
    static int wordCount(const QString& text);
};

} // namespace velm
