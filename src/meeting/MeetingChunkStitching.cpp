#include "meeting/MeetingChunkStitching.h"

#include "meeting/SpokenWordKeys.h"
#include "util/ContextCapitalization.h"
#include "util/Logger.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace velm::MeetingChunkStitching {
namespace {

bool isHorizontalSpace(QChar c)
{
    return c.isSpace() && c != u'\n' && c != u'\r';
}

QString trimmedKeepingLineBreaks(const QString& text)
{
    qsizetype left = 0;
    qsizetype right = text.size();
    while (left < right && isHorizontalSpace(text[left]))
        ++left;
    while (right > left && isHorizontalSpace(text[right - 1]))
        --right;
    return text.sliced(left, right - left);
}

constexpr qsizetype kSeamWords = 10;
/// A segment of one chunk counts as heard again when what the other chunk
/// heard in the audio both share covers at least this share of its time and
/// holds this share of its words in order.
constexpr double kRepeatedTimeShare = 0.5;
constexpr double kRepeatedWordShare = 0.6;
/// Or, covering that share of its time, the other upload's words there
/// spell at least this share of its letters: the same sentence however each
/// engine split, joined or misheard its words ("light house", "build" and
/// "bill", "harbour" and "harbor").
constexpr double kRepeatedLetterShare = 0.5;
/// How far two uploads' engines may time one word apart: the letters are
/// looked for among the other's words this near the segment.
constexpr float kUploadTimingSlackSeconds = 0.3f;

float secondsAt(qint64 sample)
{
    return float(double(sample) / double(kMeetingSampleRate));
}

/// The words of `left`'s last segments that end inside `next`'s audio.
qsizetype wordsInSharedAudio(const MeetingChunkResult& left, const MeetingChunkResult& next)
{
    const float sharedFrom = secondsAt(next.audioRange.lower);
    qsizetype words = 0;
    for (auto it = left.segments.rbegin(); it != left.segments.rend() && it->end > sharedFrom; ++it)
        words += wordsOf(it->text).size();
    return words;
}

/// How far an engine's times may lie outside the audio it was given.
constexpr float kWindowSlackSeconds = 0.5f;

/// A run of words one upload heard, with the time it took.
struct HeardPiece {
    QStringList words;
    float start = 0;
    float end = 0;
};

/// What `chunk` heard inside `window` (seconds): its timed words whose middle
/// lies there, and its untimed segments lying there whole. An untimed
/// segment reaching beyond it holds words that may have been said elsewhere,
/// so it is left out.
std::vector<HeardPiece> heardInside(const MeetingChunkResult& chunk, float from, float to)
{
    std::vector<HeardPiece> pieces;
    for (const RecordingSegment& segment : chunk.segments) {
        if (segment.words && !segment.words->empty()) {
            for (const RecordingWordTiming& word : *segment.words) {
                const float middle = (word.start + word.end) / 2;
                if (middle >= from && middle <= to)
                    pieces.push_back({SpokenWordKeys::keysOf(wordsOf(word.text)), word.start, word.end});
            }
        } else if (segment.start >= from - kWindowSlackSeconds && segment.end <= to + kWindowSlackSeconds) {
            pieces.push_back({SpokenWordKeys::keysOf(wordsOf(segment.text)), segment.start, segment.end});
        }
    }
    return pieces;
}

/// How far `letters` is found in `other`: one less the edits that turn it
/// into the closest stretch of `other`, per letter of `letters`.
double letterAgreement(const QString& letters, const QString& other)
{
    if (letters.isEmpty())
        return 0;
    // Edit distance with `other`'s letters before and after the stretch free.
    std::vector<qsizetype> row(std::size_t(other.size()) + 1, 0);
    std::vector<qsizetype> next(row.size());
    for (qsizetype i = 1; i <= letters.size(); ++i) {
        next[0] = i;
        for (qsizetype j = 1; j <= other.size(); ++j) {
            const qsizetype substitution = row[std::size_t(j - 1)] + (letters[i - 1] == other[j - 1] ? 0 : 1);
            next[std::size_t(j)] = std::min({substitution, row[std::size_t(j)] + 1, next[std::size_t(j - 1)] + 1});
        }
        row.swap(next);
    }
    const qsizetype edits = *std::min_element(row.begin(), row.end());
    return 1.0 - double(edits) / double(letters.size());
}

/// Whether `other` heard `segment` again inside the audio both uploads share:
/// what it heard there overlaps most of the segment's time, and its words
/// there spell most of the segment's letters or hold, in order, most of its
/// words, however each engine spelt, split or misheard them (case,
/// punctuation, contractions, digits or number words, "light house").
bool heardAgain(const RecordingSegment& segment, const MeetingChunkResult& other, float sharedFrom, float sharedTo)
{
    const QStringList words = SpokenWordKeys::keysOf(wordsOf(segment.text));
    const float length = segment.end - segment.start;
    if (words.isEmpty() || !(length > 0))
        return false;
    float covered = 0;
    QStringList otherWords;
    QStringList nearbyWords;
    for (const HeardPiece& piece : heardInside(other, sharedFrom, sharedTo)) {
        const float shared = std::min(segment.end, piece.end) - std::max(segment.start, piece.start);
        if (shared > -kUploadTimingSlackSeconds)
            nearbyWords += piece.words;
        if (shared <= 0)
            continue;
        covered += shared;
        otherWords += piece.words;
    }
    if (double(covered) < kRepeatedTimeShare * double(length))
        return false;
    // Time first: the other upload's words over most of this time are the
    // same sentence unless their letters are another sentence's.
    if (letterAgreement(words.join(QString()), nearbyWords.join(QString())) >= kRepeatedLetterShare)
        return true;
    qsizetype matched = 0;
    qsizetype at = 0;
    for (const QString& word : words) {
        for (qsizetype i = at; i < otherWords.size(); ++i) {
            if (seamWordsMatch(word, otherWords[i])) {
                ++matched;
                at = i + 1;
                break;
            }
        }
    }
    return double(matched) >= kRepeatedWordShare * double(words.size());
}

bool middleBefore(const RecordingSegment& segment, float cut)
{
    return (segment.start + segment.end) / 2 < cut;
}

/// `left` without its last segments that `next` answers for (their middle
/// in its nominal range) and heard again, however its engine worded them.
MeetingChunkResult withoutSegmentsHeardAgain(const MeetingChunkResult& left, const MeetingChunkResult& next)
{
    const float nextStart = secondsAt(next.nominalRange.lower);
    const float sharedFrom = secondsAt(next.audioRange.lower);
    const float sharedTo = secondsAt(left.audioRange.upper);
    std::size_t kept = left.segments.size();
    while (kept > 0) {
        const RecordingSegment& segment = left.segments[kept - 1];
        if (middleBefore(segment, nextStart) || !heardAgain(segment, next, sharedFrom, sharedTo))
            break;
        --kept;
    }
    if (kept == left.segments.size())
        return left;
    MeetingChunkResult trimmed = left;
    trimmed.segments.resize(kept);
    trimmed.text = joinedTrimmedTexts(trimmed.segments);
    return trimmed;
}

float middleOf(const RecordingSegment& segment)
{
    return (segment.start + segment.end) / 2;
}

/// The one sentence both uploads heard across the cut, each copy's middle
/// on its own side of it (so neither answers for the other's range): the
/// copy lying further inside its own chunk's range stays.
void keepingOneCopyAcrossTheCut(MeetingChunkResult& left, MeetingChunkResult& next)
{
    const float cut = secondsAt(next.nominalRange.lower);
    const float sharedFrom = secondsAt(next.audioRange.lower);
    const float sharedTo = secondsAt(left.audioRange.upper);
    if (!(sharedFrom < sharedTo) || left.segments.empty() || next.segments.empty())
        return;
    const RecordingSegment& earlier = left.segments.back();
    const RecordingSegment& later = next.segments.front();
    if (!middleBefore(earlier, cut) || middleBefore(later, cut))
        return;
    // Two sentences alike in words but apart in time were both said.
    if (std::min(earlier.end, later.end) <= std::max(earlier.start, later.start))
        return;
    if (!heardAgain(earlier, next, sharedFrom, sharedTo) && !heardAgain(later, left, sharedFrom, sharedTo))
        return;
    if (cut - middleOf(earlier) >= middleOf(later) - cut) {
        next.segments.erase(next.segments.begin());
        next.text = joinedTrimmedTexts(next.segments);
    } else {
        left.segments.pop_back();
        left.text = joinedTrimmedTexts(left.segments);
    }
}

/// A pause this long ends what was said before it: the chunk planner takes
/// one for a place to cut.
constexpr float kSentencePauseSeconds = 0.5f;

bool isClosingMark(QChar c)
{
    return c == u'"' || c == u'\'' || c == u')' || c == u']' || c == u'\u201D' || c == u'\u2019' || c == u'\u00BB';
}

/// Whether `next` starts a sentence of its own after `earlier`, where the
/// character before it alone would have it continue one: `earlier` ends with
/// a sentence mark inside closing quotes or brackets, or with an ellipsis; or
/// with a bare word and a pause before `next`. Text ending with a comma,
/// colon or dash goes on.
bool startsNewSentence(const MeetingChunkResult& earlier, const MeetingChunkResult& next)
{
    const QString& text = earlier.text;
    qsizetype end = text.size();
    while (end > 0 && isClosingMark(text[end - 1]))
        --end;
    if (end == 0)
        return false;
    const QChar mark = text[end - 1];
    if (mark == u'.' || mark == u'!' || mark == u'?' || mark == u'\u2026')
        return true;
    if (!text.back().isLetterOrNumber() || earlier.segments.empty() || next.segments.empty())
        return false;
    return next.segments.front().start - earlier.segments.back().end >= kSentencePauseSeconds;
}

bool plausibleTime(float start, float end, double window)
{
    return std::isfinite(start) && std::isfinite(end) && start >= -0.5f && double(end) <= window + 0.5 && start <= end;
}

/// What the seam took out of one side, in times and counts (never the
/// words): segments gone whole, words trimmed off segments that stay.
QString removedAtSeam(const MeetingChunkResult& before, const MeetingChunkResult& after)
{
    QStringList gone;
    qsizetype words = 0;
    std::size_t at = 0;
    for (const RecordingSegment& segment : before.segments) {
        // Times never change at a seam, and the order of what stays holds.
        const bool kept = at < after.segments.size() && after.segments[at].start == segment.start &&
                          after.segments[at].end == segment.end;
        const qsizetype had = wordsOf(segment.text).size();
        if (kept) {
            words += had - wordsOf(after.segments[at].text).size();
            ++at;
            continue;
        }
        words += had;
        gone << QString::asprintf("%.2f-%.2fs", double(segment.start), double(segment.end));
    }
    if (gone.isEmpty() && words == 0)
        return QStringLiteral("nothing");
    return QStringLiteral("%1 segment(s) [%2], %3 word(s)").arg(gone.size()).arg(gone.join(u' ')).arg(words);
}

} // namespace

QStringList wordsOf(const QString& text)
{
    QStringList words;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < n && !text[i].isSpace())
            ++i;
        if (i > start)
            words.append(text.sliced(start, i - start));
    }
    return words;
}

QString joinedTrimmedTexts(const std::vector<RecordingSegment>& segments)
{
    QStringList pieces;
    for (const RecordingSegment& segment : segments) {
        const QString piece = trimmedKeepingLineBreaks(segment.text);
        if (!piece.isEmpty())
            pieces.append(piece);
    }
    return pieces.join(u' ');
}

MeetingChunkResult makeChunkResult(const QString& text, const std::vector<RecordingSegment>& segments,
                                   SampleRange nominalRange, SampleRange audioRange, qint64 sampleRate)
{
    const QString trimmed = text.trimmed();
    const double rate = double(sampleRate);
    const double window = double(audioRange.upper - audioRange.lower) / rate;
    bool plausible = true;
    float maxEnd = 0;
    for (const RecordingSegment& segment : segments) {
        if (std::isfinite(segment.end))
            maxEnd = std::max(maxEnd, segment.end);
        plausible = plausible && plausibleTime(segment.start, segment.end, window);
        if (segment.words) {
            for (const RecordingWordTiming& word : *segment.words)
                plausible = plausible && plausibleTime(word.start, word.end, window);
        }
    }
    std::vector<RecordingSegment> usable;
    if (!plausible) {
        logDebug(QString::asprintf("[MeetingTranscriber] backend segment times exceed the %.1fs audio window (max "
                                   "end %.1fs) -- keeping full text on the nominal range",
                                   window, double(maxEnd)));
    } else {
        const float shift = float(double(audioRange.lower) / rate);
        usable = segments;
        for (RecordingSegment& segment : usable) {
            segment.start += shift;
            segment.end += shift;
            if (segment.words) {
                for (RecordingWordTiming& word : *segment.words) {
                    word.start += shift;
                    word.end += shift;
                }
            }
        }
    }
    MeetingChunkResult result{nominalRange, audioRange, QString(), {}};
    if (usable.empty()) {
        if (!trimmed.isEmpty()) {
            RecordingSegment whole;
            whole.text = trimmed;
            whole.start = float(double(nominalRange.lower) / rate);
            whole.end = float(double(nominalRange.upper) / rate);
            result.text = trimmed;
            result.segments.push_back(std::move(whole));
        }
        return result;
    }
    // The lead-in's segments stay: only the chunk before can tell at the
    // seam whether it heard them too.
    result.segments = std::move(usable);
    result.text = trimmed;
    return result;
}

bool seamWordsMatch(const QString& a, const QString& b)
{
    const QString left = SpokenWordKeys::keyOf(a);
    const QString right = SpokenWordKeys::keyOf(b);
    if (left == right)
        return !left.isEmpty();
    if (left.size() < 4 || right.size() < 4)
        return false;
    return left.startsWith(right) || right.startsWith(left);
}

qsizetype seamOverlapWords(const MeetingChunkResult& left, const MeetingChunkResult& next)
{
    QStringList leftWords;
    for (const RecordingSegment& segment : left.segments)
        leftWords += wordsOf(segment.text);
    QStringList rightWords;
    for (const RecordingSegment& segment : next.segments)
        rightWords += wordsOf(segment.text);
    // Beyond ten words, as many as left heard in the audio the two share: a
    // long sentence both chunks heard whole is repeated word for word.
    const qsizetype longest = std::max<qsizetype>(kSeamWords, wordsInSharedAudio(left, next));
    const qsizetype tailStart = std::max<qsizetype>(0, leftWords.size() - longest);
    const qsizetype limit = std::min<qsizetype>({rightWords.size(), longest, leftWords.size() - tailStart});
    for (qsizetype k = limit; k >= 2; --k) {
        bool all = true;
        for (qsizetype i = 0; i < k && all; ++i)
            all = seamWordsMatch(leftWords[leftWords.size() - k + i], rightWords[i]);
        if (all)
            return k;
    }
    if (!left.segments.empty()) {
        const RecordingSegment& last = left.segments.back();
        const float nextStart = float(double(next.nominalRange.lower) / double(kMeetingSampleRate));
        if (wordsOf(last.text).size() == 1 && (last.start + last.end) / 2 >= nextStart && !leftWords.isEmpty() &&
            !rightWords.isEmpty() && seamWordsMatch(leftWords.last(), rightWords.first()))
            return 1;
    }
    return 0;
}

MeetingChunkResult trimmingSeamOverlap(const MeetingChunkResult& left, const MeetingChunkResult& next)
{
    const qsizetype overlap = seamOverlapWords(left, next);
    if (overlap == 0)
        return left;

    MeetingChunkResult trimmed = left;
    qsizetype remaining = overlap;
    while (remaining > 0 && !trimmed.segments.empty()) {
        RecordingSegment& segment = trimmed.segments.back();
        const QStringList words = wordsOf(segment.text);
        const qsizetype m = std::min<qsizetype>(remaining, words.size());
        if (m < words.size()) {
            segment.text = words.first(words.size() - m).join(u' ');
            if (segment.words && qsizetype(segment.words->size()) > m)
                segment.words->resize(segment.words->size() - std::size_t(m));
            else
                segment.words.reset();
        } else {
            trimmed.segments.pop_back();
        }
        remaining -= m;
        if (m == 0)
            break;
    }
    trimmed.text = joinedTrimmedTexts(trimmed.segments);
    return trimmed;
}

MeetingChunkResult withoutLeadInHeardBefore(const MeetingChunkResult& left, const MeetingChunkResult& next)
{
    const float nextStart = secondsAt(next.nominalRange.lower);
    const float sharedFrom = secondsAt(next.audioRange.lower);
    const float sharedTo = secondsAt(left.audioRange.upper);
    if (!(sharedFrom < sharedTo) || left.segments.empty())
        return next;
    std::size_t leadIn = 0;
    while (leadIn < next.segments.size() && middleBefore(next.segments[leadIn], nextStart))
        ++leadIn;
    if (leadIn == 0)
        return next;
    // The lead-in's last segments holding the very words left ended with,
    // where left's last segment ends: left heard them last, whatever its
    // times say of the words inside its segment.
    QStringList leftWords;
    for (const RecordingSegment& segment : left.segments)
        leftWords += wordsOf(segment.text);
    const RecordingSegment& leftLast = left.segments.back();
    std::size_t repeatedFrom = leadIn;
    for (std::size_t first = 0; first < leadIn && repeatedFrom == leadIn; ++first) {
        QStringList words;
        for (std::size_t i = first; i < leadIn; ++i)
            words += wordsOf(next.segments[i].text);
        const RecordingSegment& from = next.segments[first];
        if (words.isEmpty() || words.size() > leftWords.size() || !(leftLast.end > sharedFrom) ||
            !(leftLast.end > from.start && leftLast.start < next.segments[leadIn - 1].end))
            continue;
        bool all = true;
        for (qsizetype i = 0; i < words.size() && all; ++i)
            all = seamWordsMatch(leftWords[leftWords.size() - words.size() + i], words[i]);
        if (all)
            repeatedFrom = first;
    }
    MeetingChunkResult kept = next;
    kept.segments.clear();
    for (std::size_t i = 0; i < next.segments.size(); ++i) {
        const RecordingSegment& segment = next.segments[i];
        const bool heardBefore = i < leadIn && (i >= repeatedFrom || heardAgain(segment, left, sharedFrom, sharedTo));
        if (!heardBefore)
            kept.segments.push_back(segment);
    }
    if (kept.segments.size() == next.segments.size())
        return next;
    kept.text = joinedTrimmedTexts(kept.segments);
    return kept;
}

MeetingChunkResult trimmingRepeatedStart(const MeetingChunkResult& left, const MeetingChunkResult& next)
{
    qsizetype remaining = seamOverlapWords(left, next);
    if (remaining == 0)
        return next;
    MeetingChunkResult trimmed = next;
    while (remaining > 0 && !trimmed.segments.empty()) {
        RecordingSegment& segment = trimmed.segments.front();
        const QStringList words = wordsOf(segment.text);
        const qsizetype m = std::min<qsizetype>(remaining, words.size());
        if (m < words.size()) {
            segment.text = words.sliced(m).join(u' ');
            if (segment.words && qsizetype(segment.words->size()) > m)
                segment.words->erase(segment.words->begin(), segment.words->begin() + m);
            else
                segment.words.reset();
        } else {
            // A blank segment before the repeated words goes with them.
            trimmed.segments.erase(trimmed.segments.begin());
        }
        remaining -= m;
    }
    trimmed.text = joinedTrimmedTexts(trimmed.segments);
    return trimmed;
}

MeetingChunkResult continuingCapitalization(const MeetingChunkResult& result, const QString& after,
                                            const NameTagger& tagger)
{
    const QString changed = applyContextCapitalization(result.text, after, false, tagger);
    if (changed == result.text)
        return result;
    MeetingChunkResult adjusted = result;
    adjusted.text = changed;
    if (!adjusted.segments.empty()) {
        RecordingSegment& first = adjusted.segments.front();
        first.text = applyContextCapitalization(first.text, after, false, tagger);
        if (first.words && !first.words->empty())
            first.words->front().text = applyContextCapitalization(first.words->front().text, after, false, tagger);
    }
    return adjusted;
}

MeetingStitchedTranscript stitchedTranscript(std::vector<MeetingChunkResult> results, const NameTagger& tagger)
{
    sortByStartSample(results, [](const MeetingChunkResult& r) { return r.nominalRange.lower; });
    Fold fold;
    fold.stitched.reserve(results.size());
    for (MeetingChunkResult& result : results)
        appendToFold(fold, std::move(result), tagger);
    return transcriptOf(fold.stitched);
}

void appendToFold(Fold& fold, MeetingChunkResult result, const NameTagger& tagger)
{
    std::vector<MeetingChunkResult>& out = fold.stitched;
    if (!out.empty() && result.audioRange.lower < out.back().audioRange.upper) {
        const MeetingChunkResult earlier = out.back();
        const MeetingChunkResult later = result;
        result = withoutLeadInHeardBefore(out.back(), result);
        out.back() = withoutSegmentsHeardAgain(trimmingSeamOverlap(out.back(), result), result);
        keepingOneCopyAcrossTheCut(out.back(), result);
        logDebug(
            QString::asprintf("[MeetingTranscriber][seam] cut %.2fs (shared %.2f-%.2fs): removed from the "
                              "earlier upload ",
                              double(secondsAt(later.nominalRange.lower)), double(secondsAt(later.audioRange.lower)),
                              double(secondsAt(earlier.audioRange.upper))) +
            removedAtSeam(earlier, out.back()) + QStringLiteral(", from the later ") + removedAtSeam(later, result));
    }
    for (auto it = out.rbegin(); it != out.rend(); ++it) {
        if (!it->text.isEmpty()) {
            // The engine's capital stays where a sentence starts.
            if (!startsNewSentence(*it, result))
                result = continuingCapitalization(result, it->text.last(1), tagger);
            break;
        }
    }
    out.push_back(std::move(result));
}

MeetingStitchedTranscript transcriptOf(const std::vector<MeetingChunkResult>& stitched)
{
    MeetingStitchedTranscript transcript;
    QStringList texts;
    std::size_t segments = 0;
    for (const MeetingChunkResult& result : stitched)
        segments += result.segments.size();
    transcript.segments.reserve(segments);
    for (const MeetingChunkResult& result : stitched) {
        if (!result.text.isEmpty())
            texts.append(result.text);
        transcript.segments.insert(transcript.segments.end(), result.segments.begin(), result.segments.end());
    }
    transcript.text = texts.join(u' ');
    return transcript;
}

std::optional<RecordingSegment> liveTailSegment(const std::optional<RecordingSegment>& current, const QString& text,
                                                float at)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return current;
    RecordingSegment segment;
    segment.text = trimmed;
    segment.start = current ? current->start : at;
    segment.end = current ? current->end : at;
    return segment;
}

std::optional<QString> cleanedPersonName(const QString& name)
{
    static const QRegularExpression trailingParenthesis(QStringLiteral("\\s*\\([^)]*\\)\\s*$"));
    // Names come from other applications' windows and calendar invitations:
    // control and format characters never reach the recogniser.
    QString visible;
    for (QChar c : name) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            visible.append(c == u'\t' || c == u'\n' || c == u'\r' ? QChar(u' ') : QChar());
        else
            visible.append(c);
    }
    visible.remove(QChar());
    QString cleaned = visible;
    cleaned.replace(trailingParenthesis, QString());
    cleaned = cleaned.trimmed();
    const QStringList words = cleaned.split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2 || words.size() > 4 || cleaned.size() > 40 || cleaned.contains(u'@'))
        return std::nullopt;
    if (cleaned.isEmpty() || !cleaned.front().isUpper())
        return std::nullopt;
    return cleaned;
}

QStringList cleanedPersonNames(const QStringList& names)
{
    QStringList cleaned;
    for (const QString& name : names) {
        if (auto kept = cleanedPersonName(name))
            cleaned.append(*kept);
    }
    return cleaned;
}

QStringList mergedVocabulary(const QStringList& vocabulary, const QStringList& names)
{
    QStringList merged = vocabulary;
    QSet<QString> seen;
    for (const QString& word : vocabulary)
        seen.insert(word.toLower());
    for (const QString& name : names) {
        const QString key = name.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        merged.append(name);
    }
    return merged;
}

} // namespace velm::MeetingChunkStitching
