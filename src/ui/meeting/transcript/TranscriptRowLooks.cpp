/*
 * Turns changes in the live text, playback and search into start times, and works out from them
 * how a row looks at a given moment. The tracking methods compare the model with what they last
 * saw and stamp `now` where something changed; the queries, look() and listOpacity() only read
 * those stamps, so every call must use the same clock, in seconds. A text animation started at
 * minus infinity counts as already over, while -1 stands for no id or no running restore. tick()
 * has to be called as time goes on, because an entrance left in its table keeps isAnimating()
 * true.
 */
#include "ui/meeting/transcript/TranscriptRowLooks.h"

#include "ui/history/SearchHighlighter.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/transcript/TranscriptChunkFade.h"
#include "util/Formatting.h"

#include <QPalette>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velm {

namespace {

constexpr double kFadeDelay = 0.016; // the first frame shows the new text before it fades
constexpr double kTintFadeSeconds = 0.3;
constexpr double kDimSeconds = 0.25;

} // namespace

// At most one of the two reveals is active: the draft needs a live realtime transcript and the
// chunk needs one that is not, so whichever does not apply is reset here. Calling again with
// unchanged text leaves the start times alone, so a running fade is not restarted.
void TranscriptRowLooks::trackDraftAndChunk(const TranscriptLineModel& model, bool animationsOff, double now)
{
    const TranscriptViewInput& input = model.input();
    const std::vector<TranscriptLine>& lines = model.lines();
    const bool liveRealtime = model.isLiveRealtime();
    const std::optional<qint64> lastID = model.lastLineID();

    const TranscriptLine* draft = nullptr;
    // Without an explicit draft row the last line counts as the draft. If the id is not among the
    // lines, `draft` stays null and the reveal is forgotten.
    if (liveRealtime && (input.realtimeDraftRowID || lastID)) {
        const qint64 draftID = input.realtimeDraftRowID ? *input.realtimeDraftRowID : *lastID;
        for (const TranscriptLine& line : lines)
            if (line.segment->id == draftID)
                draft = &line;
    }
    if (!draft) {
        m_draft = {};
    } else {
        // Another block took over as the draft: clearing the presented text keeps the new text
        // from being compared with the old block's.
        if (m_draft.id != draft->segment->id)
            m_draft = DraftReveal{draft->segment->id, std::nullopt, {}, now};
        const TranscriptReveal::Next next =
            TranscriptReveal::nextPlan(draft->text, m_draft.presentedText, m_draft.plan, 1);
        if (next.fresh) {
            m_draft.plan = next.plan;
            m_draft.presentedText = draft->text;
            // Minus infinity makes every later check see the animation as finished: `now <
            // startedAt + duration` is false and the progress clamps to 1.
            m_draft.startedAt = animationsOff ? -std::numeric_limits<double>::infinity() : now + kFadeDelay;
        }
    }

    const bool chunked = input.isLive && input.phase == MeetingPhase::recording && !liveRealtime && lastID;
    if (!chunked) {
        m_chunk = {};
        return;
    }
    const TranscriptLine& last = lines.back();
    if (m_chunk.id != last.segment->id)
        m_chunk = ChunkFade{last.segment->id, {}, false, 0, now};
    // `hasPresented` tells "nothing shown yet" from "an empty text was shown"; with the text
    // comparison alone, a new block with empty text would look already handled.
    if (!m_chunk.hasPresented || m_chunk.previousText != last.text) {
        const TranscriptChunkDelta delta =
            TranscriptChunkFade::delta(last.text, m_chunk.previousText, m_chunk.hasPresented);
        m_chunk.hasPresented = true;
        m_chunk.previousText = last.text;
        // look() passes this length on as the place where the fading tail begins; the characters
        // before it are drawn steadily.
        m_chunk.stableLength = delta.stable.size();
        m_chunk.startedAt =
            animationsOff || delta.appended.isEmpty() ? -std::numeric_limits<double>::infinity() : now + kFadeDelay;
    }
}

void TranscriptRowLooks::trackUpcoming(const TranscriptLineModel& model, bool reduceMotion, double now)
{
    // While playing, every block starting after the played one (all of them
    // before the first is reached) is upcoming; dimming and undimming fade
    // over 0.25 s, block by block. The first transcript the list shows takes
    // its look at once.
    const TranscriptViewInput& input = model.input();
    // `primed` gets the old value, so the first call that sees lines stamps no fades. This stands
    // before the early return so that a transcript first shown while paused counts as shown, and
    // its dimming fades in when playback starts.
    const bool primed = std::exchange(m_upcomingPrimed, m_upcomingPrimed || !model.lines().empty());
    // When playback has stopped but blocks are still dimmed, the code goes on with an empty set,
    // which undims them all.
    if (!input.isPlaying && m_upcomingIDs.isEmpty())
        return;
    QSet<qint64> upcoming;
    if (input.isPlaying) {
        const std::optional<qint64> playingID = model.activePlaybackSegmentID();
        // Every start lies after minus infinity, so all blocks are upcoming until a played one is
        // found among the segments.
        double playingStart = -std::numeric_limits<double>::infinity();
        if (playingID)
            for (const MeetingTranscriptSegment& s : input.segments)
                if (s.id == *playingID)
                    playingStart = s.start;
        for (const TranscriptLine& line : model.lines())
            if (line.segment->start > playingStart)
                upcoming.insert(line.segment->id);
    }
    // Only blocks whose state flips are stamped. If the set goes from {3, 4, 5} to {4, 5}, block 3
    // alone gets `now` and fades back to full strength, while 4 and 5 keep any stamp they had.
    if (!reduceMotion && primed) {
        for (const qint64 id : upcoming)
            if (!m_upcomingIDs.contains(id))
                m_upcomingChanges.insert(id, now);
        for (const qint64 id : std::as_const(m_upcomingIDs))
            if (!upcoming.contains(id))
                m_upcomingChanges.insert(id, now);
    }
    m_upcomingIDs = std::move(upcoming);
}

void TranscriptRowLooks::startEntrances(const TranscriptLineModel::Update& update, double now)
{
    // A block already entering keeps its start time, so a repeated update does not restart it; a
    // rising block below does start over.
    for (const qint64 id : update.entering)
        if (!m_entranceStarts.contains(id))
            m_entranceStarts.insert(id, now);
    for (const qint64 id : update.rising)
        m_entranceStarts.insert(id, now);
}

void TranscriptRowLooks::playingChanged(std::optional<qint64> stopped, std::optional<qint64> playing, bool reduceMotion,
                                        double now)
{
    // The block that stops being the played one fades its tint out; the new
    // one shows its tint at once.
    if (stopped && !reduceMotion) {
        m_tintFadingID = stopped;
        m_tintFadeStart = now;
    }
    // Runs after the stopped block is stored, so if both ids name the same block no fade is left
    // behind.
    if (playing && m_tintFadingID == playing)
        m_tintFadingID.reset();
}

void TranscriptRowLooks::searchDisplayChanged(bool cleared, bool reduceMotion, double now)
{
    // Any negative value means no restore, which relies on the clock never being negative. The
    // stamp may stay after the fade, since listOpacity() clamps to 1 from then on.
    m_restoreStartedAt = cleared && !reduceMotion ? now : -1;
}

// Only the two tables need clearing; the other animations end by comparing their start with `now`.
// erase() already returns the next entry, so the loops advance in their bodies.
void TranscriptRowLooks::tick(double now)
{
    for (auto it = m_entranceStarts.begin(); it != m_entranceStarts.end();)
        it = now >= it.value() + TranscriptChunkFade::kEntranceSeconds ? m_entranceStarts.erase(it) : std::next(it);
    for (auto it = m_upcomingChanges.begin(); it != m_upcomingChanges.end();)
        it = now >= it.value() + kDimSeconds ? m_upcomingChanges.erase(it) : std::next(it);
}

bool TranscriptRowLooks::isAnimating(double now) const
{
    // The hidden time counts as animating too: a search cleared at 10.0 keeps this true until
    // 10.68.
    if (m_restoreStartedAt >= 0 && now < m_restoreStartedAt + kRestoreHiddenSeconds + kRestoreFadeSeconds)
        return true;
    if (m_tintFadingID && now < m_tintFadeStart + kTintFadeSeconds)
        return true;
    for (const double changed : m_upcomingChanges)
        if (now < changed + kDimSeconds)
            return true;
    // No time is checked here: an entrance counts until tick() removes it.
    if (!m_entranceStarts.isEmpty())
        return true;
    if (m_chunk.id >= 0 && now < m_chunk.startedAt + TranscriptChunkFade::kFadeSeconds)
        return true;
    return m_draft.id >= 0 && now < m_draft.startedAt + TranscriptReveal::duration(m_draft.plan.appended);
}

// An empty list means that nothing moves, whereas no value means that more than single rows may
// change. Callers must keep the two apart.
std::optional<QList<qint64>> TranscriptRowLooks::rowsAloneAnimating(double now) const
{
    if (m_restoreStartedAt >= 0 && now < m_restoreStartedAt + kRestoreHiddenSeconds + kRestoreFadeSeconds)
        return std::nullopt;
    if (m_tintFadingID && now < m_tintFadeStart + kTintFadeSeconds)
        return std::nullopt;
    for (const double changed : m_upcomingChanges)
        if (now < changed + kDimSeconds)
            return std::nullopt;
    // An entrance moves the rows below the one that rises.
    if (!m_entranceStarts.isEmpty())
        return std::nullopt;
    QList<qint64> rows;
    if (m_chunk.id >= 0 && now < m_chunk.startedAt + TranscriptChunkFade::kFadeSeconds)
        rows << m_chunk.id;
    if (m_draft.id >= 0 && now < m_draft.startedAt + TranscriptReveal::duration(m_draft.plan.appended))
        rows << m_draft.id;
    return rows;
}

// Differs from rowsAloneAnimating() in that entrances are listed rather than ruling out an answer.
// The ids come from a hash in no particular order, and a row that is both entering and fading its
// chunk appears twice.
std::optional<QList<qint64>> TranscriptRowLooks::rowsMovingFromTheirPlace(double now) const
{
    if (m_restoreStartedAt >= 0 && now < m_restoreStartedAt + kRestoreHiddenSeconds + kRestoreFadeSeconds)
        return std::nullopt;
    if (m_tintFadingID && now < m_tintFadeStart + kTintFadeSeconds)
        return std::nullopt;
    for (const double changed : m_upcomingChanges)
        if (now < changed + kDimSeconds)
            return std::nullopt;
    QList<qint64> rows = m_entranceStarts.keys();
    if (m_chunk.id >= 0 && now < m_chunk.startedAt + TranscriptChunkFade::kFadeSeconds)
        rows << m_chunk.id;
    if (m_draft.id >= 0 && now < m_draft.startedAt + TranscriptReveal::duration(m_draft.plan.appended))
        rows << m_draft.id;
    return rows;
}

double TranscriptRowLooks::listOpacity(double now) const
{
    if (m_restoreStartedAt < 0)
        return 1;
    // With a restore started at 10.0, p is 0 until 10.08; at 10.38 it is 0.3 / 0.6 = 0.5, which
    // gives an opacity of 0.5.
    const double p = std::clamp((now - m_restoreStartedAt - kRestoreHiddenSeconds) / kRestoreFadeSeconds, 0.0, 1.0);
    return p * p * (3 - 2 * p); // ease in and out
}

// Changes no state, so a row can be asked for repeatedly within a frame. `context.model` and
// `context.palette` must be set, as both are dereferenced unchecked.
TranscriptRowLook TranscriptRowLooks::look(const TranscriptLine& line, qsizetype, const Context& context) const
{
    const TranscriptLineModel& model = *context.model;
    const TranscriptViewInput& input = model.input();
    const MeetingTranscriptSegment& segment = *line.segment;
    const ColorScheme scheme = colorSchemeOf(*context.palette);
    const QColor primary = context.palette->color(QPalette::WindowText);
    // Times are read, not only glanced at: secondary text, which keeps 4.5:1.
    const QColor timeInk = MeetingStyle::color(MeetingStyle::Color::secondaryText, scheme);
    const std::optional<qint64> playingID = model.activePlaybackSegmentID();
    const bool upcoming = m_upcomingIDs.contains(segment.id);
    const double t = context.now;
    double dim = upcoming ? 0.5 : 1;
    if (const auto changed = m_upcomingChanges.constFind(segment.id);
        changed != m_upcomingChanges.constEnd() && t < *changed + kDimSeconds) {
        // Both directions run between 1 and 0.5: at e = 0.5 either gives 0.75. A stamp past its
        // time is ignored even if tick() has not removed it yet.
        const double e = TranscriptChunkFade::easeOut((t - *changed) / kDimSeconds);
        dim = upcoming ? 1 - 0.5 * e : 0.5 + 0.5 * e;
    }
    TranscriptRowLook look;
    look.textColor = primary;
    look.textColor.setAlphaF(float(primary.alphaF() * dim));
    look.speakerTint = TranscriptRowPainter::speakerTint(segment.speaker, scheme);
    // Taken after the dimming, so for a speaker with a negative index the accent is dimmed along
    // with the text.
    look.accent = segment.speaker.index < 0 ? look.textColor : look.speakerTint;
    look.speakerLabel = model.shownSpeakerName(segment.id, t);
    if (context.namingRowID && *context.namingRowID == segment.id)
        look.speakerLabel.clear(); // the naming field stands in its place
    look.identifying = model.isIdentifying(segment.speaker);
    const bool isLatest = input.phase == MeetingPhase::recording && model.lastLineID() == segment.id;
    look.time = formatMeetingDuration(segment.start);
    look.timeColor = isLatest ? MeetingStyle::color(MeetingStyle::Color::mediumInk, scheme) : timeInk;
    look.playing = playingID && *playingID == segment.id;
    // A fading row is marked as playing so that its tint is still painted; once the tint drops
    // below 1 the row no longer qualifies for the playback runs below.
    if (!look.playing && m_tintFadingID == segment.id && t < m_tintFadeStart + kTintFadeSeconds) {
        look.playing = true;
        look.tint = 1 - TranscriptChunkFade::easeOut((t - m_tintFadeStart) / kTintFadeSeconds);
    }

    // The first matching case wins: playback runs, then search matches, then the draft's reveal,
    // then the chunk's fade. A displayed search therefore shows new text without its reveal.
    if (look.playing && look.tint == 1 && input.isPlaying) {
        look.runs = TranscriptWords::playbackRuns(segment, line.text, line.end, input.playhead);
    } else if (!model.displayedQuery().isEmpty()) {
        QList<TranscriptTextRange> matches;
        for (const SearchHighlighter::Range& range : SearchHighlighter::matchRanges(line.text, model.displayedQuery()))
            matches.append({range.start, range.length});
        look.runs = TranscriptWords::searchRuns(line.text, matches);
    } else if (m_draft.id == segment.id && !m_draft.plan.appended.isEmpty()) {
        const QString& appended = m_draft.plan.appended;
        const double total = TranscriptReveal::duration(appended);
        // During the 0.016 s delay the time is negative and clamps to 0. An empty duration counts
        // as complete, which also avoids dividing by zero.
        const double progress = total > 0 ? std::clamp((t - m_draft.startedAt) / total, 0.0, 1.0) : 1.0;
        if (progress < 1) {
            look.revealStart = m_draft.plan.stable.size();
            // One opacity per token, in order; the painter splits the text from `revealStart` with
            // the same tokens() function, so the positions have to agree.
            const qsizetype tokens = TranscriptReveal::tokens(appended).size();
            for (qsizetype i = 0; i < tokens; ++i)
                look.tokenOpacities.append(TranscriptReveal::tokenOpacity(appended, int(i), progress));
        }
    } else if (m_chunk.id == segment.id) {
        // p is negative during the delay, hence the max() below, and infinite when the fade was
        // skipped, which leaves the chunk fields untouched.
        const double p = (t - m_chunk.startedAt) / TranscriptChunkFade::kFadeSeconds;
        if (p < 1) {
            look.chunkStart = m_chunk.stableLength;
            look.chunkFade = TranscriptChunkFade::fadeValue(TranscriptChunkFade::easeOut(std::max(p, 0.0)));
        }
    }
    if (const auto entering = m_entranceStarts.constFind(segment.id); entering != m_entranceStarts.constEnd())
        look.entranceProgress = TranscriptChunkFade::easeOut((t - *entering) / TranscriptChunkFade::kEntranceSeconds);
    // Swings between 0.2 and 0.7 once every two seconds: 0.7 at t = 0, 0.2 at t = 1. With reduced
    // motion it rests at the middle value.
    if (look.identifying && !context.reduceMotion)
        look.pulse = 0.45 + 0.25 * std::cos(t * M_PI);
    else if (look.identifying)
        look.pulse = 0.45;
    return look;
}

} // namespace velm
