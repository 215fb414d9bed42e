/*
 * Turns one label per word into runs of equal neighbours and, for the smoothing entry points,
 * relabels short runs until nothing more changes. Both label types share the same templates:
 * wordRuns stops after grouped, while speakerRuns goes on through smoothed. There each relabelling
 * is followed by merged, so neighbouring runs differ again before the next pass. Runs between two
 * others are settled before the two edges.
 */
#include "meeting/WordRunSmoothing.h"

namespace velm {

namespace {

constexpr float kMiddleRunSeconds = 1.2f;
constexpr std::size_t kMiddleRunWords = 2;
constexpr float kEdgeWordSeconds = 0.8f;

template <typename Label> using Runs = std::vector<WordRunSmoothing::Run<Label>>;

template <typename Label> Runs<Label> merged(Runs<Label> runs)
{
    Runs<Label> out;
    for (auto& run : runs) {
        if (!out.empty() && out.back().speaker == run.speaker)
            out.back().words.insert(out.back().words.end(), run.words.begin(), run.words.end());
        else
            out.push_back(std::move(run));
    }
    return out;
}

template <typename Label>
Runs<Label> grouped(const std::vector<Label>& labels, const std::vector<RecordingWordTiming>& words)
{
    // This check also guards labels[i] below, which is indexed by the word count.
    if (labels.size() != words.size() || words.empty())
        return {};
    Runs<Label> runs;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!runs.empty() && runs.back().speaker == labels[i])
            runs.back().words.push_back(words[i]);
        else
            runs.push_back({labels[i], {words[i]}});
    }
    return runs;
}

bool shortInTheMiddle(const std::vector<RecordingWordTiming>& words)
{
    // The span runs from the first word's start to the last word's end, so a pause between them
    // counts. Words at 10.0–10.3 and 10.9–11.1 span 1.1 s and are short; three quick words never
    // are.
    return words.empty() ||
           (words.size() <= kMiddleRunWords && words.back().end - words.front().start < kMiddleRunSeconds);
}

bool shortAtTheEdge(const std::vector<RecordingWordTiming>& words)
{
    return words.empty() || (words.size() == 1 && words.front().end - words.front().start < kEdgeWordSeconds);
}

template <typename Label>
Runs<Label> smoothed(const std::vector<Label>& labels, const std::vector<RecordingWordTiming>& words)
{
    Runs<Label> runs = grouped(labels, words);
    while (runs.size() > 2) {
        bool changed = false;
        // Labels change in place from left to right, so a later run sees its left neighbour's new
        // label. With short runs A B A B, the second becomes A; the third then has A before it and
        // B after it and stays, and merging leaves A B.
        for (std::size_t i = 1; i + 1 < runs.size(); ++i) {
            if (runs[i].speaker != runs[i - 1].speaker && runs[i - 1].speaker == runs[i + 1].speaker &&
                shortInTheMiddle(runs[i].words)) {
                runs[i].speaker = runs[i - 1].speaker;
                changed = true;
            }
        }
        if (!changed)
            break;
        runs = merged(std::move(runs));
    }
    // Each pass gives one edge run its neighbour's label, so merging shrinks the list and the loop
    // ends. The front goes first: of two short single-word runs, the result carries the second
    // one's label.
    while (runs.size() > 1) {
        if (shortAtTheEdge(runs.front().words))
            runs.front().speaker = runs[1].speaker;
        else if (shortAtTheEdge(runs.back().words))
            runs.back().speaker = runs[runs.size() - 2].speaker;
        else
            break;
        runs = merged(std::move(runs));
    }
    return runs;
}

} // namespace

std::vector<WordRunSmoothing::Run<QString>> WordRunSmoothing::speakerRuns(const std::vector<QString>& labels,
                                                                          const std::vector<RecordingWordTiming>& words)
{
    return smoothed(labels, words);
}

std::vector<WordRunSmoothing::Run<std::optional<QString>>>
WordRunSmoothing::speakerRuns(const std::vector<std::optional<QString>>& labels,
                              const std::vector<RecordingWordTiming>& words)
{
    return smoothed(labels, words);
}

std::vector<WordRunSmoothing::Run<QString>> WordRunSmoothing::wordRuns(const std::vector<QString>& labels,
                                                                       const std::vector<RecordingWordTiming>& words)
{
    return grouped(labels, words);
}

std::vector<WordRunSmoothing::Run<std::optional<QString>>>
WordRunSmoothing::wordRuns(const std::vector<std::optional<QString>>& labels,
                           const std::vector<RecordingWordTiming>& words)
{
    return grouped(labels, words);
}

} // namespace velm
