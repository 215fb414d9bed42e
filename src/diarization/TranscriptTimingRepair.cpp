/*
 * Flags segments with implausible timings, plans the audio windows that cover them and vets a new
 * transcription of such a window. suspiciousWindows starts from the flagged indices, widens each
 * one through window(), which holds the margin and length rules, and merges windows that would
 * share segments. applyRepair takes new segments timed from the window start, compares the texts,
 * shifts the times and runs the same suspicion test on the result. Nothing is kept between calls,
 * and a refusal is an empty optional.
 */
#include "diarization/TranscriptTimingRepair.h"

#include "diarization/JsonFields.h"
#include "diarization/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velm {

namespace {

constexpr const char* kReportType = "TranscriptTimingRepair.Report";
constexpr float kMargin = 0.5f;
constexpr float kGrowthReach = 2.0f;

// Order is judged by start times alone, so overlaps and equal starts pass. A segment without words
// can be flagged only through `previous`, which is null for the first one.
bool isSuspicious(const TranscriptTimingRepair::Segment& segment, const TranscriptTimingRepair::Segment* previous)
{
    if (segment.words && !segment.words->empty()) {
        float previousStart = -std::numeric_limits<float>::infinity();
        for (const auto& word : *segment.words) {
            if (!std::isfinite(word.start) || !std::isfinite(word.end) || word.start > word.end ||
                word.start < previousStart)
                return true;
            // A word of up to three characters that lasts a second or more is flagged: "a" from
            // 4.0 to 5.2 is, "hello" over the same time is not. Trimming keeps padding out of the
            // count.
            if (word.end - word.start >= 1.0f && unicode::characterCount(unicode::trimmed(word.text)) <= 3)
                return true;
            previousStart = word.start;
        }
    }
    return previous != nullptr && previous->start > segment.start;
}

QString normalized(const QStringList& texts)
{
    // Joining before splitting makes segment borders and spacing irrelevant: {"a b", "c"} and
    // {"a", "b c"} both give "a b c". Case and punctuation still count.
    return unicode::tokens(texts.join(u' ')).join(u' ');
}

QString normalizedText(const std::vector<TranscriptTimingRepair::Segment>& segments)
{
    QStringList texts;
    for (const auto& segment : segments)
        texts << segment.text;
    return normalized(texts);
}

// Times are still relative to the window here, hence the range from 0 to `windowDuration`. Words
// must be present because applyRepair later dereferences them without another test.
bool isWellFormed(const TranscriptTimingRepair::Segment& segment, float windowDuration)
{
    if (!std::isfinite(segment.start) || !std::isfinite(segment.end) || segment.start < 0 ||
        segment.end < segment.start || segment.end > windowDuration)
        return false;
    if (!segment.words || segment.words->empty())
        return false;
    QStringList texts;
    for (const auto& word : *segment.words) {
        if (!std::isfinite(word.start) || !std::isfinite(word.end) || word.start < segment.start ||
            word.start > word.end || word.end > segment.end)
            return false;
        texts << word.text;
    }
    // The words are joined with spaces, so a split inside a token fails: "do" and "n't" do not
    // match "don't".
    return normalized(texts) == normalized({segment.text});
}

} // namespace

QJsonObject TranscriptTimingRepair::Report::toJson() const
{
    return QJsonObject{
        {"start", double(start)}, {"end", double(end)}, {"status", status}, {"suspiciousSegments", suspiciousSegments}};
}

TranscriptTimingRepair::Report TranscriptTimingRepair::Report::fromJson(const QJsonObject& object)
{
    Report report;
    report.start = float(json::requireNumber(object, "start", kReportType));
    report.end = float(json::requireNumber(object, "end", kReportType));
    report.status = json::requireString(object, "status", kReportType);
    const std::int64_t count = json::requireInteger(object, "suspiciousSegments", kReportType);
    // Tested while still 64 bits wide, since the narrowing below would change a count that does
    // not fit an int.
    if (count < std::numeric_limits<int>::min() || count > std::numeric_limits<int>::max())
        throw json::decodingError(QLatin1String(kReportType), QStringLiteral("suspiciousSegments"));
    report.suspiciousSegments = int(count);
    return report;
}

std::vector<int> TranscriptTimingRepair::suspiciousSegmentIndices(const std::vector<Segment>& segments)
{
    std::vector<int> indices;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        if (isSuspicious(segments[k], k > 0 ? &segments[k - 1] : nullptr))
            indices.push_back(int(k));
    }
    return indices;
}

std::optional<TranscriptTimingRepair::Window> TranscriptTimingRepair::window(const std::vector<Segment>& segments,
                                                                             int lower, int upper)
{
    if (lower < 0 || upper > int(segments.size()) || lower >= upper)
        return std::nullopt;
    float first = std::numeric_limits<float>::infinity();
    float last = -std::numeric_limits<float>::infinity();
    for (int i = lower; i < upper; ++i) {
        const Segment& segment = segments[std::size_t(i)];
        // One bad segment refuses the whole range. std::min keeps its first argument when the
        // second is NaN, so a NaN start would otherwise go unnoticed.
        if (!std::isfinite(segment.start) || !std::isfinite(segment.end) || segment.end < segment.start)
            return std::nullopt;
        first = std::min(first, segment.start);
        last = std::max(last, segment.end);
    }
    const float start = std::max(0.0f, first - kMargin);
    const float end = last + kMargin;
    // The limit includes the margins: a segment from 10 to 12 gives 9.5 to 12.5, but one from 10
    // to 21.5 would need 12.5 s and is refused.
    if (end - start > maximumWindowSeconds)
        return std::nullopt;
    return Window{lower, upper, start, end};
}

std::vector<TranscriptTimingRepair::Window>
TranscriptTimingRepair::suspiciousWindows(const std::vector<Segment>& segments, int limit)
{
    std::vector<Window> windows;
    if (limit <= 0)
        return windows;
    const int count = int(segments.size());
    for (const int s : suspiciousSegmentIndices(segments)) {
        const bool covered =
            std::any_of(windows.begin(), windows.end(), [s](const Window& w) { return s >= w.lower && s < w.upper; });
        if (covered || int(windows.size()) >= limit)
            continue;
        std::optional<Window> current = window(segments, s, s + 1);
        if (!current)
            continue;
        const Segment& own = segments[std::size_t(s)];
        int f = s;
        // Takes in earlier segments until the first one starts at least 2 s before the flagged
        // one. For a flagged start of 10, a first segment at 9 asks for one more and one at 8 ends
        // the loop. A refused step also ends it and keeps the last accepted window.
        while (f > 0 && segments[std::size_t(f)].start > own.start - kGrowthReach) {
            const auto grown = window(segments, f - 1, current->upper);
            if (!grown)
                break;
            current = grown;
            --f;
        }
        int u = s + 1;
        // The same towards later segments, measured on their ends. Passing `f` keeps what was
        // gained on the left, so both sides share the one length limit.
        while (u < count && segments[std::size_t(u - 1)].end < own.end + kGrowthReach) {
            const auto grown = window(segments, f, u + 1);
            if (!grown)
                break;
            current = grown;
            ++u;
        }
        if (!windows.empty() && current->lower < windows.back().upper) {
            Window& previous = windows.back();
            // Two windows may not share a segment, so they become one. If the union is too long,
            // the earlier window stays as it was and the new one is not added.
            const auto merged = window(segments, previous.lower, std::max(previous.upper, current->upper));
            if (merged)
                previous = *merged;
        } else {
            windows.push_back(*current);
        }
    }
    return windows;
}

std::optional<std::vector<TranscriptTimingRepair::Segment>>
TranscriptTimingRepair::applyRepair(const std::vector<Segment>& replacement, const std::vector<Segment>& existing,
                                    float windowStart, float windowDuration)
{
    if (!std::isfinite(windowStart) || windowStart < 0 || !std::isfinite(windowDuration) || !(windowDuration > 0))
        return std::nullopt;
    if (replacement.empty() || normalizedText(existing) != normalizedText(replacement))
        return std::nullopt;
    for (const Segment& segment : replacement) {
        if (!isWellFormed(segment, windowDuration))
            return std::nullopt;
    }
    std::vector<Segment> moved = replacement;
    for (Segment& segment : moved) {
        segment.start += windowStart;
        segment.end += windowStart;
        for (Word& word : *segment.words) {
            word.start += windowStart;
            word.end += windowStart;
        }
    }
    // The old segments must have a fault to repair and the new ones none. Each list is judged on
    // its own, so its first segment is never flagged for order.
    if (suspiciousSegmentIndices(existing).empty() || !suspiciousSegmentIndices(moved).empty())
        return std::nullopt;
    for (std::size_t i = 1; i < moved.size(); ++i) {
        if (moved[i].start < moved[i - 1].start)
            return std::nullopt;
    }
    return moved;
}

} // namespace velm
