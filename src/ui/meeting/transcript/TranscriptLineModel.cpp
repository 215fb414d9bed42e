#include "ui/meeting/transcript/TranscriptLineModel.h"

#include "ui/history/SearchHighlighter.h"
#include "ui/meeting/transcript/TranscriptSearch.h"

#include <QThreadPool>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace velm {

const QString& TranscriptLineModel::identifyingSpeakers()
{
    static const QString kIdentifying = QStringLiteral("Identifying speakers");
    return kIdentifying;
}

TranscriptLineModel::~TranscriptLineModel()
{
    // Freeing a million blocks would hold the GUI thread for several frames.
    constexpr size_t kFreedAsideFrom = 50'000;
    if (m_input.segments.size() + (m_frozen ? m_frozen->size() : 0) < kFreedAsideFrom)
        return;
    struct Held {
        TranscriptViewInput input;
        std::optional<std::vector<MeetingTranscriptSegment>> frozen;
        std::vector<TranscriptLine> lines;
        std::vector<const TranscriptLine*> visible;
    };
    auto held =
        std::make_shared<Held>(Held{std::move(m_input), std::move(m_frozen), std::move(m_lines), std::move(m_visible)});
    m_visibleByID.clear();
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held.reset(); });
}

TranscriptLineModel::ShownBlocks::ShownBlocks(const TranscriptViewInput& input)
{
    for (auto it = input.speakerNames.cbegin(); it != input.speakerNames.cend(); ++it)
        if (it.value() == identifyingSpeakers())
            identifyingIndices.insert(it.key());
}

void TranscriptLineModel::ShownBlocks::see(const MeetingTranscriptSegment& segment)
{
    identifying = identifying || segment.speaker.name == identifyingSpeakers() ||
                  identifyingIndices.contains(segment.speaker.index);
    rising = rising && (!lastID || *lastID < segment.id);
    lastID = segment.id;
}

TranscriptLineModel::PreparedLines::PreparedLines(const TranscriptViewInput& input)
    : source(input.segments.data()), size(input.segments.size()), shown(input),
      showsAll(input.searchText.trimmed().isEmpty())
{
    lines.reserve(size);
    if (showsAll)
        visible.reserve(size);
}

bool TranscriptLineModel::PreparedLines::makeMore(const TranscriptViewInput& input, size_t count)
{
    const size_t from = lines.size();
    const size_t to = std::min(size, from + count);
    TranscriptLines::appendReviewLines(input.segments, from, to, input.duration, lines,
                                       [this](const MeetingTranscriptSegment& segment) { shown.see(segment); });
    if (showsAll)
        for (size_t i = visible.size(); i < lines.size(); ++i)
            visible.push_back(&lines[i]);
    return lines.size() == size;
}

TranscriptUpdatePlanner::Context TranscriptLineModel::plannerContext(bool reduceMotion) const
{
    return {m_input.phase, m_input.isLive, m_input.usesRealtimeTranscription, reduceMotion};
}

TranscriptLineModel::Update TranscriptLineModel::setInput(TranscriptViewInput input, bool reduceMotion,
                                                          std::optional<PreparedLines> prepared)
{
    Update update;
    // The old input lives until the lines no longer point into it.
    TranscriptViewInput old = std::exchange(m_input, std::move(input));
    update.searchOpenChanged = old.searchOpen != m_input.searchOpen;
    update.queryChanged = old.searchText.trimmed() != query();
    update.seekPulsed = old.seekPulse != m_input.seekPulse;

    // What the list shows now: the transcript held back by a rewrite, else
    // the one the last input brought.
    const std::vector<MeetingTranscriptSegment>* previous =
        m_frozen ? &*m_frozen : (m_hasPresented ? &old.segments : nullptr);
    // An unchanged transcript costs the planner one comparison.
    update.step = m_planner.apply(previous, m_input.segments, plannerContext(reduceMotion));
    if (update.step.present) {
        update.entering = m_planner.enteringRowIDs().values();
        // A rewrite inserts its new rows rising and fading in.
        if (update.step.animated && m_planner.resolvingSpeakers() && !reduceMotion) {
            QSet<qint64> oldIDs;
            if (previous)
                for (const MeetingTranscriptSegment& segment : *previous)
                    oldIDs.insert(segment.id);
            for (const MeetingTranscriptSegment& segment : m_input.segments)
                if (!oldIDs.contains(segment.id))
                    update.rising.append(segment.id);
        }
        // The lines point into the blocks just replaced.
        m_lines.clear();
        m_visible.clear();
        m_frozen.reset();
        m_hasPresented = true;
    } else if (!m_frozen && m_hasPresented) {
        // The list goes on showing the old transcript: its blocks move over
        // whole, so the lines still point into them.
        m_frozen = std::move(old.segments);
    }
    std::optional<std::vector<const TranscriptLine*>> allLines = rebuildLines(std::move(prepared));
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
    update.preparedRowsKept = allLines && m_displayedQuery.isEmpty();
    filterLines(std::move(allLines));
    trackRenames();
    return update;
}

TranscriptLineModel::Update TranscriptLineModel::endReflow(bool reduceMotion)
{
    Update update;
    const std::vector<MeetingTranscriptSegment>* previous =
        m_frozen ? &*m_frozen : (m_hasPresented ? &m_input.segments : nullptr);
    update.step = m_planner.endReflow(previous, m_input.segments, plannerContext(reduceMotion));
    if (update.step.present) {
        m_lines.clear();
        m_visible.clear();
        m_frozen.reset();
        m_hasPresented = true;
    }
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

std::optional<std::vector<const TranscriptLine*>>
TranscriptLineModel::rebuildLines(std::optional<PreparedLines> prepared)
{
    const std::vector<MeetingTranscriptSegment>& source = m_frozen ? *m_frozen : m_input.segments;
    m_visible.clear();
    m_visibleByID.clear();
    ++m_rowsGeneration;
    // Lines made ahead serve only the blocks they were made from (the input
    // moved in keeps its blocks where they were).
    const bool usePrepared = prepared && m_input.phase == MeetingPhase::review && prepared->source == source.data() &&
                             prepared->size == source.size() && prepared->lines.size() == source.size();
    std::optional<ShownBlocks> shown;
    std::optional<std::vector<const TranscriptLine*>> allLines;
    if (usePrepared) {
        // The lines move over whole, so the pointers made with them hold.
        m_lines = std::move(prepared->lines);
        shown = std::move(prepared->shown);
        if (prepared->showsAll && prepared->visible.size() == m_lines.size())
            allLines = std::move(prepared->visible);
    } else {
        // One walk over the blocks: a long meeting's blocks do not fit the caches.
        shown.emplace(m_input);
        m_lines = TranscriptLines::make(source, m_input.phase, m_input.revealedSegments, m_input.currentWords,
                                        m_input.duration,
                                        [&](const MeetingTranscriptSegment& segment) { shown->see(segment); });
    }
    m_hasIdentifying = shown->identifying;
    // The visible lines keep the source's order; with every block shown the
    // walk above told.
    m_visibleAscending = m_lines.size() == source.size()
                             ? shown->rising
                             : std::adjacent_find(source.cbegin(), source.cend(), [](const auto& a, const auto& b) {
                                   return a.id >= b.id;
                               }) == source.cend();
    return allLines;
}

void TranscriptLineModel::filterLines(std::optional<std::vector<const TranscriptLine*>> allLines)
{
    if (allLines && m_displayedQuery.isEmpty()) {
        m_visible = std::move(*allLines);
    } else {
        m_visible.clear();
        m_visible.reserve(m_lines.size());
        for (const TranscriptLine& line : m_lines)
            if (m_displayedQuery.isEmpty() || m_matchingIDs.contains(line.segment->id))
                m_visible.push_back(&line);
    }
    m_visibleByID.clear();
    ++m_rowsGeneration;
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
    // Called for every painted row: a scan of a long meeting's rows would
    // cost a frame each.
    if (m_visibleAscending) {
        const auto found = std::lower_bound(m_visible.begin(), m_visible.end(), id,
                                            [](const TranscriptLine* line, qint64 key) { return line->id < key; });
        return found != m_visible.end() && (*found)->id == id ? *found : nullptr;
    }
    if (m_visibleByID.isEmpty() && !m_visible.empty()) {
        m_visibleByID.reserve(qsizetype(m_visible.size()));
        for (const TranscriptLine* line : m_visible)
            if (!m_visibleByID.contains(line->segment->id))
                m_visibleByID.insert(line->segment->id, line);
    }
    return m_visibleByID.value(id, nullptr);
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
    // A meeting file from elsewhere may have as many speakers as blocks:
    // the labels are kept in a few slots, not in a table of every speaker.
    struct Label {
        qint64 index = -1;
        QString speakerName;
        QString label;
        bool made = false;
    };
    constexpr size_t kLabelSlots = 64;
    std::array<Label, kLabelSlots> labels;
    for (const TranscriptLine* line : m_visible) {
        const Speaker& speaker = line->segment->speaker;
        Label& known = labels[size_t(speaker.index) % kLabelSlots];
        if (!known.made || known.index != speaker.index || known.speakerName != speaker.name)
            known = {speaker.index, speaker.name, speakerLabel(speaker), true};
        rows.push_back({line->segment->id, shownName(line->segment->id, known.label, now), line->text,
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
    // While recording a speaker is named through the separation's voice:
    // one it does not know (the call's sides alone) cannot be.
    return line && line->segment->speaker.index >= 0 && !m_input.readOnly &&
           (m_input.phase != MeetingPhase::recording || line->segment->speaker.mint);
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
