#pragma once

#include "transcription/RecordingSegment.h"

#include <QStringView>

#include <vector>

namespace velm {

/// Regroups transcript segments into display blocks: one speaker per block, a
/// new block after a long pause, at a sentence end once the block is long
/// enough (or at once for words without a speaker, when configured so), and
/// before it would grow past a maximum duration or word count.
/// Works word by word, so a long segment may be cut between words and short
/// ones of one speaker are joined; a segment that survives whole comes back
/// unchanged. Pure; any thread.
class MeetingTranscriptBlockPolicy {
public:
    struct Configuration {
        float pauseSeconds = 3.0f;
        float sentenceMinimumSeconds = 10.0f;
        int sentenceMinimumWords = 40;
        float maximumSeconds = 30.0f;
        int maximumWords = 90;
        /// Words no speaker was found for end their block at every sentence
        /// end: where no speaker separation runs, each voice's sentence is a
        /// block of its own (and can be given its speaker), never one block
        /// of both sides.
        bool sentenceBlocksWithoutSpeaker = false;
        /// A pause or the maximum ends no block inside a sentence whose end
        /// the text holds: the block goes on to that end, by the same
        /// speaker, while it stays within twice the maximum.
        bool keepSentencesWhole = false;
        bool operator==(const Configuration&) const = default;
    };

    /// The part of one input segment that belongs to a block.
    struct Piece {
        int sourceIndex = 0; ///< Index of the input segment.
        RecordingSegment segment;
        bool operator==(const Piece&) const = default;
    };
    using Block = std::vector<Piece>;

    /// Blocks in input order; never an empty block. Segments without words
    /// contribute nothing.
    static std::vector<Block> split(const std::vector<RecordingSegment>& segments, const Configuration& configuration);

    /// The last character, after trimming white space and closing quotes or
    /// brackets, is one of ".!?。！？".
    static bool endsSentence(QStringView word);
};

} // namespace velm
