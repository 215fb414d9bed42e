#pragma once

#include "transcription/RecordingSegment.h"

#include <QString>

#include <optional>
#include <vector>

namespace velm {

/// Smooths per-word speaker labels into runs of consecutive words: short
/// flickers between two runs of one speaker, and a short first or last word,
/// take their neighbours' label. Words are never dropped, duplicated or
/// reordered. Pure; any thread.
class WordRunSmoothing {
public:
    /// Consecutive words with one label (`std::optional<QString>`: none when
    /// no turn was found).
    template <typename Label> struct Run {
        Label speaker;
        std::vector<RecordingWordTiming> words;
        bool operator==(const Run&) const = default;
    };

    /// One label per word; unequal counts or no words give no runs.
    static std::vector<Run<QString>> speakerRuns(const std::vector<QString>& labels,
                                                 const std::vector<RecordingWordTiming>& words);
    static std::vector<Run<std::optional<QString>>> speakerRuns(const std::vector<std::optional<QString>>& labels,
                                                                const std::vector<RecordingWordTiming>& words);

    /// Pairs labels with words and merges equal neighbours, without smoothing.
    static std::vector<Run<QString>> wordRuns(const std::vector<QString>& labels,
                                              const std::vector<RecordingWordTiming>& words);
    static std::vector<Run<std::optional<QString>>> wordRuns(const std::vector<std::optional<QString>>& labels,
                                                             const std::vector<RecordingWordTiming>& words);
};

using SpeakerWordRun = WordRunSmoothing::Run<QString>;

} // namespace velm
