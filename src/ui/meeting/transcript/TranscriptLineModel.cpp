#include "ui/meeting/transcript/TranscriptLineModel.h"

#include "ui/history/SearchHighlighter.h"
#include "ui/meeting/transcript/TranscriptSearch.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace velm {

const QString& TranscriptLineModel::identifyingSpeakers()
{
    static const QString kIdentifying = QStringLiteral("Identifying speakers");
    return kIdentifying;
}

TranscriptUpdatePlanner::Context TranscriptLineModel::plannerContext(bool reduceMotion) const
{
    return {m_input.phase, m_input.isLive, m_input.usesRealtimeTranscription, reduceMotion};
}

TranscriptLineModel::Update TranscriptLineModel::setInput(TranscriptViewInput input, bool reduceMotion)
{
    Update update;
    // The old input lives until the lines no longer point into it.
    const TranscriptViewInput old = std::exchange(m_input, std::move(input));
    update.searchOpenChanged = old.searchOpen != m_input.searchOpen;
    update.queryChanged = old.searchText.trimmed() != query();
    update.seekPulsed = old.seekPulse != m_input.seekPulse;

    std::vector<qint64> oldIDs;
    if (m_planner.presented())
        for (const MeetingTranscriptSegment& segment : *m_planner.presented())
            oldIDs.push_back(segment.id);
    // An unchanged transcript costs the planner one comparison.
    update.step = m_planner.apply(m_input.segments, plannerContext(reduceMotion));
    if (update.step.present) {
        // The lines point into the blocks the planner just replaced.
        m_lines.clear();
        m_visible.clear();
        update.entering = m_planner.enteringRowIDs().values();
        // A rewrite inserts its new rows rising and fading in.
        if (update.step.animated && m_planner.resolvingSpeakers() && !reduceMotion)
            for (const MeetingTranscriptSegment& segment : *m_planner.presented())
                if (std::find(oldIDs.begin(), oldIDs.end(), segment.id) == oldIDs.end())
                    update.rising.append(segment.id);
    }
    rebuildLines();
    if (update.queryChanged) {
        m_matchingIDs.clear();
        refreshSearchMatches(update.resultCounts);
        update.resultCounts.append(int(m_matchingIDs.size()));
    } else {
        refreshSearchMatches(update.resultCounts);
    }
    // The list filters by the query at once; a cleared search shows every
    // block again.
    const bool wasDisplayed = !m_displayedQuery.isEmpty();
    if (m_displayedQuery != query() || wasDisplayed) {
        update.searchDisplayTouched = true;
        update.searchCleared = wasDisplayed && query().isEmpty();
        m_displayedQuery = query();
    }
    filterLines();
    trackRenames();
    return update;
}

TranscriptLineModel::Update TranscriptLineModel::endReflow(bool reduceMotion)
{
    Update update;
    update.step = m_planner.endReflow(m_input.segments, plannerContext(reduceMotion));
    rebuildLines();
    refreshSearchMatches(update.resultCounts);
    filterLines();
    return update;
}

bool TranscriptLineModel::setPlayhead(double seconds)
{
    if (seconds == m_input.playhead)
        return false;
    m_input.playhead = seconds;
    return true;
}

void TranscriptLineModel::rebuildLines()
{
    const std::vector<MeetingTranscriptSegment>& source =
        m_planner.presented() ? *m_planner.presented() : m_input.segments;
    m_visible.clear();
    m_lines =
        TranscriptLines::make(source, m_input.phase, m_input.revealedSegments, m_input.currentWords, m_input.duration);
    m_hasIdentifying = false;
    for (const TranscriptLine& line : m_lines)
        m_hasIdentifying = m_hasIdentifying || line.segment->speaker.name == identifyingSpeakers() ||
                           m_input.speakerNames.value(line.segment->speaker.index) == identifyingSpeakers();
}

void TranscriptLineModel::filterLines()
{
    m_visible.clear();
    m_visible.reserve(m_lines.size());
    for (const TranscriptLine& line : m_lines)
        if (m_displayedQuery.isEmpty() || m_matchingIDs.contains(line.segment->id))
            m_visible.push_back(&line);
}

void TranscriptLineModel::refreshSearchMatches(QList<int>& counts)
{
    const QString key = query();
    if (key.isEmpty()) {
        m_matchingIDs.clear();
        counts.append(0);
        return;
    }
    const QSet<qint64> matches = TranscriptSearch::matchingIDs(m_lines, key, m_input.speakerNames);
    if (matches != m_matchingIDs) {
        m_matchingIDs = matches;
        counts.append(int(m_matchingIDs.size()));
    }
}

void TranscriptLineModel::trackRenames()
{
    // A rename shows until the meeting's name for the block changes.
    for (auto it = m_naming.begin(); it != m_naming.end(); ++it) {
        const TranscriptLine* line = visibleLine(it.key());
        const QString label = line ? speakerLabel(line->segment->speaker) : QString();
        if (label != m_namingLabels.value(it.key())) {
            it->speakerNameChanged();
            m_namingLabels.insert(it.key(), label);
        }
    }
}

const TranscriptLine* TranscriptLineModel::visibleLine(qint64 id) const
{
    for (const TranscriptLine* line : m_visible)
        if (line->segment->id == id)
            return line;
    return nullptr;
}

std::optional<qint64> TranscriptLineModel::lastLineID() const
{
    return m_lines.empty() ? std::nullopt : std::optional<qint64>(m_lines.back().segment->id);
}

bool TranscriptLineModel::isLiveRealtime() const
{
    return plannerContext(false).isLiveRealtime();
}

bool TranscriptLineModel::isIdentifying(const Speaker& speaker) const
{
    return speakerLabel(speaker) == identifyingSpeakers();
}

bool TranscriptLineModel::showsTools() const
{
    if (m_input.isPresentationOnly)
        return false;
    if (m_input.searchOpen || m_input.segments.size() >= 3)
        return true;
    return TranscriptLines::wordCount(m_input.segments, 40) >= 40;
}

std::optional<qint64> TranscriptLineModel::activePlaybackSegmentID() const
{
    if (m_input.phase != MeetingPhase::review)
        return std::nullopt;
    // The block under the playhead: the last one starting at or before it.
    std::optional<qint64> found;
    for (const MeetingTranscriptSegment& segment : m_input.segments) {
        if (segment.start <= m_input.playhead)
            found = segment.id;
        else
            break;
    }
    return found;
}

bool TranscriptLineModel::offersSelection() const
{
    return m_input.phase == MeetingPhase::review && !m_input.isLive && !m_input.readOnly;
}

QList<TranscriptSpeakerChoice> TranscriptLineModel::reassignChoices() const
{
    std::map<qint64, TranscriptSpeakerChoice> byIndex;
    for (const MeetingTranscriptSegment& segment : m_input.segments)
        if (segment.speaker.index >= 0 && !byIndex.count(segment.speaker.index))
            byIndex.emplace(segment.speaker.index,
                            TranscriptSpeakerChoice{segment.speaker.index, speakerLabel(segment.speaker)});
    QList<TranscriptSpeakerChoice> choices;
    for (const auto& [index, choice] : byIndex)
        choices.append(choice);
    return choices;
}

QString TranscriptLineModel::speakerLabel(const Speaker& speaker) const
{
    return TranscriptSearch::speakerLabel(speaker, m_input.speakerNames);
}

QString TranscriptLineModel::shownSpeakerName(const TranscriptLine& line, double now) const
{
    return shownName(line.segment->id, speakerLabel(line.segment->speaker), now);
}

QString TranscriptLineModel::shownName(qint64 id, const QString& label, double now) const
{
    const auto naming = m_naming.constFind(id);
    return naming == m_naming.constEnd() ? label : naming->shownName(label, now);
}

QString TranscriptLineModel::shownSpeakerName(qint64 id, double now) const
{
    const TranscriptLine* line = visibleLine(id);
    return line ? shownSpeakerName(*line, now) : QString();
}

std::vector<TranscriptAccessibleRows::Row> TranscriptLineModel::accessibleRows(double now) const
{
    std::vector<TranscriptAccessibleRows::Row> rows;
    rows.reserve(m_visible.size());
    const std::optional<qint64> playing = activePlaybackSegmentID();
    // A meeting has few speakers and many blocks: each label is made once.
    struct Label {
        QString speakerName;
        QString label;
    };
    QHash<qint64, Label> labels;
    for (const TranscriptLine* line : m_visible) {
        const Speaker& speaker = line->segment->speaker;
        auto known = labels.find(speaker.index);
        if (known == labels.end() || known->speakerName != speaker.name)
            known = labels.insert(speaker.index, {speaker.name, speakerLabel(speaker)});
        rows.push_back({line->segment->id, shownName(line->segment->id, known->label, now), line->text,
                        playing == line->segment->id});
    }
    return rows;
}

TranscriptLineModel::Activation TranscriptLineModel::activation(const TranscriptLine& line) const
{
    const QString key = query();
    if (key.isEmpty())
        return {};
    const QList<SearchHighlighter::Range> ranges = SearchHighlighter::matchRanges(line.text, key);
    if (ranges.isEmpty())
        return {};
    qsizetype first = ranges.front().start;
    for (const SearchHighlighter::Range& range : ranges)
        first = std::min(first, range.start);
    // The first word that ends after the match begins: its timed start, or
    // its share of the block's time.
    const QStringList pieces = line.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qsizetype cursor = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const qsizetype at = line.text.indexOf(pieces.at(i), cursor);
        cursor = at + pieces.at(i).size();
        if (cursor <= first)
            continue;
        const MeetingTranscriptSegment& segment = *line.segment;
        const double t =
            qsizetype(segment.timedWords.size()) == pieces.size()
                ? segment.timedWords[size_t(i)].start
                : segment.start + double(i) * (std::max(line.end - segment.start, 0.001) / double(pieces.size()));
        if (!std::isfinite(t))
            return {Activation::Kind::nothing, 0};
        return {Activation::Kind::seek, t};
    }
    return {};
}

bool TranscriptLineModel::canRename(qint64 id) const
{
    const TranscriptLine* line = visibleLine(id);
    return line && line->segment->speaker.index >= 0 && !m_input.readOnly;
}

bool TranscriptLineModel::canNameNewSpeaker(qint64 id) const
{
    return visibleLine(id) && !m_input.readOnly;
}

void TranscriptLineModel::beginNaming(qint64 id, bool newSpeaker)
{
    const TranscriptLine* line = visibleLine(id);
    if (!line)
        return;
    TranscriptSpeakerNaming& naming = m_naming[id];
    if (newSpeaker)
        naming.beginNewSpeaker();
    else
        naming.beginRename(line->segment->speaker.index);
    m_namingLabels.insert(id, speakerLabel(line->segment->speaker));
}

TranscriptSpeakerNaming::Outcome TranscriptLineModel::finishNaming(qint64 id, bool commit, const QString& draft,
                                                                   double now)
{
    return m_naming[id].finish(commit, draft, offersSelection(), now);
}

} // namespace velm
