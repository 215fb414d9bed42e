#include "ui/meeting/transcript/TranscriptView.h"

#include "ui/history/HistoryScrollBar.h"
#include "ui/history/SearchHighlighter.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/transcript/TranscriptChunkFade.h"
#include "ui/meeting/transcript/TranscriptSearch.h"
#include "ui/meeting/transcript/TranscriptToolsView.h"
#include "ui/meeting/transcript/TranscriptViewAccessible.h"
#include "ui/motion/MotionClock.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/pickers/WindowCornerRadiusReader.h"
#include "ui/text/PlainInputField.h"
#include "util/Formatting.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QTextEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velm {

namespace {

constexpr double kFadeDelay = 0.016; // the first frame shows the new text before it fades
const QString kIdentifyingSpeakers = QStringLiteral("Identifying speakers");
constexpr double kTintFadeSeconds = 0.3;
constexpr double kDimSeconds = 0.25;

} // namespace

struct TranscriptView::LayoutEntry {
    QString text;
    int width = -1;
    QTextLayout layout;
};

TranscriptView::TranscriptView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Thin and tinted for the palette: the default bar shows a light trough
    // over the dark window.
    setVerticalScrollBar(new HistoryScrollBar(this));
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The list sits on the meeting window's panel, not on a text field.
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setSingleStep(20);
    m_reduceMotion = ReducedMotion::shared().isOn();
    connect(&ReducedMotion::shared(), &ReducedMotion::changed, this, [this](bool on) {
        if (!m_reduceMotionPinned)
            m_reduceMotion = on;
    });
    m_refineTimer.setSingleShot(true);
    m_refineTimer.setInterval(0);
    connect(&m_refineTimer, &QTimer::timeout, this, &TranscriptView::refineHeights);
    m_ticker.setInterval(16);
    connect(&m_ticker, &QTimer::timeout, this, &TranscriptView::updateAnimations);
    TranscriptViewAccessible::registerInterface();
    setAccessibleName(tr("Transcript"));
    m_tools = new TranscriptToolsView(this);
    m_tools->hide();
    connect(m_tools, &TranscriptToolsView::searchTextEdited, this, &TranscriptView::searchTextEdited);
    connect(m_tools, &TranscriptToolsView::searchOpenChanged, this, &TranscriptView::searchOpenChanged);
    connect(m_tools, &TranscriptToolsView::assignSpeakersRequested, this, &TranscriptView::assignSpeakersRequested);
    m_toBottom = new GlassIconButton(QStringLiteral("chevron.down"), tr("Scroll to the end"),
                                     GlassIconButton::LabelEdge::none, this);
    m_toBottom->setAccessibleName(tr("Scroll to the end"));
    m_toBottom->hide();
    connect(m_toBottom, &GlassIconButton::clicked, this, &TranscriptView::resumeFollowing);
    m_windowCornerRadius = WindowCornerRadiusReader::kFallbackRadius;
    auto* cornerReader = new WindowCornerRadiusReader(this);
    connect(cornerReader, &WindowCornerRadiusReader::radiusChanged, this, [this](qreal radius) {
        m_windowCornerRadius = std::isnan(radius) ? WindowCornerRadiusReader::kFallbackRadius : radius;
        placeOverlays();
    });
}

int TranscriptView::toolsTrailingInset(qreal windowCornerRadius)
{
    return int(std::lround(std::max<qreal>(10, windowCornerRadius - 14)));
}

void TranscriptView::updateScrollToBottom()
{
    const bool shown = showsScrollToBottom();
    if (shown) {
        const QSize size = m_toBottom->sizeHint();
        m_toBottom->setGeometry((width() - size.width()) / 2, height() - 12 - size.height(), size.width(),
                                size.height());
        m_toBottom->raise();
    }
    m_toBottom->setVisible(shown);
}

void TranscriptView::paintEdgeFades(QPainter& painter)
{
    // The list fades under the tools at the top once scrolled (up to 48
    // points, never more than 45 % of the height) and, in review, over its
    // last 12 points; the panel's own colour makes the fade.
    const int h = std::max(1, viewport()->height());
    const QColor panel = palette().color(QPalette::Window);
    QColor clear = panel;
    clear.setAlpha(0);
    const double top = std::min(std::clamp(double(verticalScrollBar()->value()), 0.0, 48.0) / h, 0.45);
    const int fadeWidth = std::max(0, viewport()->width() - 24); // the scroll bar's side stays clear
    if (top > 0) {
        QLinearGradient gradient(0, 0, 0, top * h);
        gradient.setColorAt(0, panel);
        QColor partly = panel;
        partly.setAlphaF(0.7f);
        gradient.setColorAt(0.4, partly);
        gradient.setColorAt(1, clear);
        painter.fillRect(QRectF(0, 0, fadeWidth, top * h), gradient);
    }
    if (m_input.phase == MeetingPhase::review) {
        const double bottom = std::min(h <= 1 ? 12.0 : 12.0 / h, 0.45) * h;
        QLinearGradient gradient(0, h - bottom, 0, h);
        gradient.setColorAt(0, clear);
        gradient.setColorAt(1, panel);
        painter.fillRect(QRectF(0, h - bottom, fadeWidth, bottom), gradient);
    }
}

TranscriptView::~TranscriptView() = default;

double TranscriptView::now() const
{
    return motionClockNow();
}

void TranscriptView::setReduceMotion(bool on)
{
    m_reduceMotionPinned = true;
    m_reduceMotion = on;
}

TranscriptUpdatePlanner::Context TranscriptView::plannerContext() const
{
    return {m_input.phase, m_input.isLive, m_input.usesRealtimeTranscription, m_reduceMotion};
}

QString TranscriptView::queryText() const
{
    return m_input.searchText.trimmed();
}

bool TranscriptView::followsLiveEnd() const
{
    return m_input.phase == MeetingPhase::recording && m_following && queryText().isEmpty();
}

std::optional<qint64> TranscriptView::activePlaybackSegmentID() const
{
    if (m_input.phase != MeetingPhase::review)
        return std::nullopt;
    // The block under the playhead: the last one starting at or before it.
    const std::vector<MeetingTranscriptSegment>& segments = m_input.segments;
    std::optional<qint64> found;
    for (const MeetingTranscriptSegment& segment : segments) {
        if (segment.start <= m_input.playhead)
            found = segment.id;
        else
            break;
    }
    return found;
}

void TranscriptView::setInput(TranscriptViewInput input)
{
    const TranscriptViewInput old = std::exchange(m_input, std::move(input));
    const std::optional<Anchor> anchor = captureAnchor();
    const bool wasAtBottom = isAtBottom();
    // Whether the search opened with the first block in view, judged on
    // the list as it was.
    if (old.searchOpen != m_input.searchOpen)
        m_searchOpenedOnFirstRow =
            m_input.searchOpen && !m_lines.empty() && isRowVisible(m_lines.front().segment->id);

    // An unchanged transcript costs the planner one comparison.
    applySegments();
    rebuildLines();
    if (old.searchText.trimmed() != queryText())
        searchTextChanged();
    else
        refreshSearchMatches();
    // A cleared search shows every block again: the displayed query follows.
    if (m_displayedQuery != queryText() || !m_displayedQuery.isEmpty()) {
        // A cleared search hides the list while its place is restored, then
        // fades it back in; a new query shows it at once.
        m_restoreStartedAt = !m_displayedQuery.isEmpty() && queryText().isEmpty() && !m_reduceMotion ? now() : -1;
        m_displayedQuery = queryText();
        rebuildLines();
    }
    trackDraftAndChunk();
    relayout();

    if (followsLiveEnd() || (wasAtBottom && now() < m_pinBottomUntil))
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    else if (!m_displayedQuery.isEmpty() && old.searchText.trimmed() != queryText() && !m_matchingIDs.isEmpty())
        verticalScrollBar()->setValue(0);
    else if (old.searchText.trimmed() != queryText() && queryText().isEmpty()) {
        if (const std::optional<qint64> playing = activePlaybackSegmentID()) {
            const QRect rect = rowRect(*playing);
            if (!rect.isEmpty())
                verticalScrollBar()->setValue(verticalScrollBar()->value() + rect.top() -
                                              int(viewport()->height() * 0.08));
        }
        if (m_input.isPlaying)
            m_following = true;
    } else
        restoreAnchor(now() < m_holdAnchorUntil && m_heldAnchor ? m_heldAnchor : anchor);
    m_wasAtBottom = wasAtBottom;
    settle();

    followPlayback(old.seekPulse != m_input.seekPulse && queryText().isEmpty());
    // A rename shows until the meeting's name for the block changes.
    for (auto it = m_naming.begin(); it != m_naming.end(); ++it) {
        const TranscriptLine* line = visibleLine(it.key());
        const QString label = line ? TranscriptSearch::speakerLabel(line->segment->speaker, m_input.speakerNames)
                                   : QString();
        if (label != m_namingLabels.value(it.key())) {
            it->speakerNameChanged();
            m_namingLabels.insert(it.key(), label);
        }
    }
    if (m_overlayRowID && (!visibleLine(*m_overlayRowID) || !offersSelection())) {
        m_overlay->hide();
        m_overlayRowID.reset();
    } else if (m_overlayRowID) {
        const QString shown = TranscriptRowPainter::shownText(visibleLine(*m_overlayRowID)->text);
        if (m_overlay->toPlainText() != shown)
            m_overlay->setPlainText(shown);
    }
    m_tools->setState(m_input.searchText, m_input.searchOpen, m_input.segments, m_input.readOnly);
    m_tools->setVisible(showsTools());
    m_tools->raise();
    updateScrollToBottom();
    placeOverlays();
    startTickerIfNeeded();
    viewport()->update();
    m_accessibleRows.changed();
}

void TranscriptView::followPlayback(bool seeked)
{
    // Playback: the list follows the playing block, and a seek brings the
    // reader back to it.
    const std::optional<qint64> playing = activePlaybackSegmentID();
    if (seeked)
        m_following = true;
    if (playing && (seeked || (playing != m_followedPlaybackID && m_input.isPlaying && m_following &&
                               queryText().isEmpty())))
        centreRow(*playing);
    // A block that stops being the played one fades its tint out; the new
    // one shows its tint at once.
    if (m_followedPlaybackID && m_followedPlaybackID != playing && !m_reduceMotion) {
        m_tintFadingID = m_followedPlaybackID;
        m_tintFadeStart = now();
    }
    if (playing && m_tintFadingID == playing)
        m_tintFadingID.reset();
    m_followedPlaybackID = playing;
    trackUpcoming();
}

void TranscriptView::setPlayhead(double seconds)
{
    if (seconds == m_input.playhead)
        return;
    m_input.playhead = seconds;
    if (activePlaybackSegmentID() != m_followedPlaybackID) {
        followPlayback(false);
        // Another block plays: the tints, the dimming and the scroll place change.
        updateScrollToBottom();
        placeOverlays();
        startTickerIfNeeded();
        viewport()->update();
        m_accessibleRows.changed();
        return;
    }
    // Within the played block only its spoken words move on.
    if (m_input.isPlaying && m_followedPlaybackID) {
        const QRect row = rowRect(*m_followedPlaybackID);
        if (!row.isEmpty())
            viewport()->update(row);
    }
}

void TranscriptView::closeSearch()
{
    m_tools->closeSearch();
}

void TranscriptView::applySegments()
{
    std::vector<qint64> oldIDs;
    if (m_planner.presented())
        for (const MeetingTranscriptSegment& segment : *m_planner.presented())
            oldIDs.push_back(segment.id);
    // Taken before the planner replaces the blocks the lines point into.
    const std::optional<Anchor> anchor = captureAnchor();
    const bool atBottom = isAtBottom();
    const TranscriptUpdatePlanner::Step step = m_planner.apply(m_input.segments, plannerContext());
    if (!step.present)
        return;
    m_lines.clear();
    m_visible.clear();
    m_tops.clear();
    const double t = now();
    if (step.captureSeconds > 0) {
        m_holdAnchorUntil = t + step.captureSeconds;
        m_heldAnchor = anchor;
        m_pinBottomUntil = atBottom ? t + step.captureSeconds : -1;
    }
    if (step.startsReflow)
        m_reflowEndsAt = t + TranscriptUpdatePlanner::kReflowSeconds;
    for (const qint64 id : m_planner.enteringRowIDs())
        if (!m_entranceStarts.contains(id))
            m_entranceStarts.insert(id, t);
    // A rewrite inserts its new rows rising and fading in.
    if (step.animated && m_planner.resolvingSpeakers() && !m_reduceMotion)
        for (const MeetingTranscriptSegment& segment : *m_planner.presented())
            if (std::find(oldIDs.begin(), oldIDs.end(), segment.id) == oldIDs.end())
                m_entranceStarts.insert(segment.id, t);
}

void TranscriptView::rebuildLines()
{
    const std::vector<MeetingTranscriptSegment>& source = m_planner.presented() ? *m_planner.presented()
                                                                                : m_input.segments;
    m_lines = TranscriptLines::make(source, m_input.phase, m_input.revealedSegments, m_input.currentWords,
                                    m_input.duration);
    m_hasIdentifying = false;
    for (const TranscriptLine& line : m_lines)
        m_hasIdentifying = m_hasIdentifying || line.segment->speaker.name == kIdentifyingSpeakers ||
                           m_input.speakerNames.value(line.segment->speaker.index) == kIdentifyingSpeakers;
    m_visible.clear();
    m_visible.reserve(m_lines.size());
    for (const TranscriptLine& line : m_lines)
        if (m_displayedQuery.isEmpty() || m_matchingIDs.contains(line.segment->id))
            m_visible.push_back(&line);
    relayout();
}

void TranscriptView::refreshSearchMatches()
{
    const QString query = queryText();
    if (query.isEmpty()) {
        m_matchingIDs.clear();
        emit searchResultCountChanged(0);
        return;
    }
    const QSet<qint64> matches = TranscriptSearch::matchingIDs(m_lines, query, m_input.speakerNames);
    if (matches != m_matchingIDs) {
        m_matchingIDs = matches;
        emit searchResultCountChanged(int(m_matchingIDs.size()));
    }
}

void TranscriptView::searchTextChanged()
{
    m_holdAnchorUntil = -1;
    m_pinBottomUntil = -1;
    m_following = false;
    m_matchingIDs.clear();
    refreshSearchMatches();
    emit searchResultCountChanged(int(m_matchingIDs.size()));
}

bool TranscriptView::showsTools() const
{
    if (m_input.isPresentationOnly)
        return false;
    if (m_input.searchOpen || m_input.segments.size() >= 3)
        return true;
    return TranscriptLines::wordCount(m_input.segments, 40) >= 40;
}

bool TranscriptView::showsScrollToBottom() const
{
    return !m_input.isPresentationOnly && m_input.phase == MeetingPhase::recording && !m_following && !isAtBottom() &&
           queryText().isEmpty();
}

void TranscriptView::centreRow(qint64 id)
{
    // Measuring the rows around the new place may move the row a little:
    // centre it again on the exact heights.
    for (int pass = 0; pass < 3; ++pass) {
        const QRect rect = rowRect(id);
        const int shift = rect.center().y() - viewport()->height() / 2;
        if (rect.isEmpty() || shift == 0)
            return;
        QScrollBar* bar = verticalScrollBar();
        m_settling = true;
        bar->setValue(bar->value() + shift);
        m_settling = false;
        settle();
    }
}

void TranscriptView::resumeFollowing()
{
    m_following = true;
    if (followsLiveEnd())
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    updateScrollToBottom();
    viewport()->update();
}

int TranscriptView::topSpacer() const
{
    const bool engaged = m_input.searchOpen && (m_searchOpenedOnFirstRow || !m_displayedQuery.isEmpty());
    return (engaged ? 48 : 12) + (showsTools() ? 10 : 0);
}

int TranscriptView::bottomPadding() const
{
    return m_input.phase == MeetingPhase::review ? 80 : 8;
}

int TranscriptView::contentWidth() const
{
    return std::max(1, std::min(kMaxContentWidth, viewport()->width() - 2 * kSideMargin));
}

int TranscriptView::contentLeft() const
{
    return std::max(kSideMargin, (viewport()->width() - contentWidth()) / 2);
}

int TranscriptView::rowHeight(const TranscriptLine& line) const
{
    const int width = contentWidth();
    if (width != m_heightsWidth || m_guessLineHeight == 0) {
        m_heights.clear();
        m_heightsWidth = width;
        m_guessedHeights = 0;
        const QFontMetrics metrics(TranscriptRowPainter::bodyFont());
        m_guessCharWidth = metrics.averageCharWidth();
        m_guessLineHeight = metrics.height();
    }
    auto found = m_heights.find(line.segment->id);
    if (found != m_heights.end() && found->text == line.text)
        return found->height;
    if (found != m_heights.end() && !found->exact)
        --m_guessedHeights;
    // Until the row is measured, its height is guessed from its length, so a
    // long meeting opens without laying out every block first.
    const int textWidth = std::max(1, width - 2 * TranscriptRowPainter::kHorizontalPadding);
    const qsizetype shownSize = std::min(line.text.size(), TranscriptRowPainter::kShownCharacters + 1);
    const int lines = std::max<qsizetype>(1, (shownSize * m_guessCharWidth * 11 / 10) / textWidth + 1);
    const int height = 2 * TranscriptRowPainter::kVerticalPadding + TranscriptRowPainter::kHeaderHeight +
                       TranscriptRowPainter::kSpacing + lines * m_guessLineHeight;
    m_heights.insert(line.segment->id, {line.text, height, false});
    ++m_guessedHeights;
    return height;
}

bool TranscriptView::measureRow(const TranscriptLine& line) const
{
    const int guess = rowHeight(line);
    HeightEntry& entry = m_heights[line.segment->id];
    if (entry.exact)
        return false;
    entry.height = TranscriptRowPainter::height(line.text, contentWidth());
    entry.exact = true;
    --m_guessedHeights;
    return entry.height != guess;
}

bool TranscriptView::measureRowsAround(int value)
{
    const int height = std::max(1, viewport()->height());
    bool changed = false;
    for (qsizetype i = firstRowReaching(std::max(0, value - height)); i < qsizetype(m_visible.size()); ++i) {
        if (m_tops[size_t(i)] > value + 2 * height)
            break;
        changed = measureRow(*m_visible[size_t(i)]) || changed;
    }
    return changed;
}

void TranscriptView::settle()
{
    // Rows in and next to the view get their exact heights; the place the
    // reader sees is kept while guesses above it turn into measures, and a
    // reader at the end stays there.
    const bool atEnd = isAtBottom();
    for (int pass = 0; pass < 3; ++pass) {
        const std::optional<Anchor> anchor = captureAnchor();
        const bool pinned = followsLiveEnd() || atEnd || (m_wasAtBottom && now() < m_pinBottomUntil);
        if (!measureRowsAround(verticalScrollBar()->value()))
            break;
        relayout();
        m_settling = true;
        if (pinned)
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        else
            restoreAnchor(anchor);
        m_settling = false;
    }
    if (m_guessedHeights > 0 && !m_refineTimer.isActive())
        m_refineTimer.start();
}

void TranscriptView::refineHeights()
{
    const std::optional<Anchor> anchor = captureAnchor();
    const bool pinned = followsLiveEnd() || isAtBottom();
    int budget = 250;
    bool changed = false;
    // On from where the last pass stopped: the rows before it are measured
    // (or were measured and changed since, which their own pass handles).
    if (m_refineFrom >= qsizetype(m_visible.size()))
        m_refineFrom = 0;
    const qsizetype startedAt = m_refineFrom;
    for (; m_refineFrom < qsizetype(m_visible.size()); ++m_refineFrom) {
        const TranscriptLine* line = m_visible[size_t(m_refineFrom)];
        if (budget == 0)
            break;
        const auto found = m_heights.constFind(line->segment->id);
        if (found != m_heights.constEnd() && found->exact && found->text == line->text)
            continue;
        changed = measureRow(*line) || changed;
        --budget;
    }
    if (changed) {
        relayout();
        m_settling = true;
        if (pinned)
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        else
            restoreAnchor(anchor);
        m_settling = false;
        viewport()->update();
    }
    // Rows before where this pass started may have been guessed again.
    if (budget == 0 || (startedAt > 0 && m_guessedHeights > 0))
        m_refineTimer.start();
}

void TranscriptView::relayout()
{
    m_tops.resize(m_visible.size());
    int y = topSpacer();
    for (size_t i = 0; i < m_visible.size(); ++i) {
        m_tops[i] = y;
        y += rowHeight(*m_visible[i]);
    }
    m_listBottom = y;
    m_contentHeight = y + bottomPadding();
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
    // Heights of blocks no longer shown are dropped with them.
    if (m_heights.size() > qsizetype(m_lines.size()) * 2 + 64) {
        QSet<qint64> shown;
        for (const TranscriptLine& line : m_lines)
            shown.insert(line.segment->id);
        for (auto it = m_heights.begin(); it != m_heights.end();) {
            if (shown.contains(it.key())) {
                ++it;
                continue;
            }
            if (!it->exact)
                --m_guessedHeights;
            it = m_heights.erase(it);
        }
    }
}

int TranscriptView::rowBottom(qsizetype index) const
{
    // From the laid-out tops alone: the heights may already be for a width
    // the list has not been laid out at yet.
    return size_t(index) + 1 < m_tops.size() ? m_tops[size_t(index) + 1] : m_listBottom;
}

qsizetype TranscriptView::firstRowReaching(int y) const
{
    // The first row whose bottom lies below y.
    qsizetype low = 0;
    qsizetype high = qsizetype(m_tops.size());
    while (low < high) {
        const qsizetype mid = (low + high) / 2;
        const int bottom = rowBottom(mid);
        if (bottom <= y)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

std::optional<TranscriptView::Anchor> TranscriptView::captureAnchor() const
{
    const int value = verticalScrollBar()->value();
    const qsizetype index = firstRowReaching(value);
    if (index >= qsizetype(m_visible.size()))
        return std::nullopt;
    return Anchor{m_visible[size_t(index)]->segment->id, m_tops[size_t(index)] - value};
}

void TranscriptView::restoreAnchor(const std::optional<Anchor>& anchor)
{
    if (!anchor)
        return;
    for (size_t i = 0; i < m_visible.size(); ++i)
        if (m_visible[i]->segment->id == anchor->id) {
            verticalScrollBar()->setValue(m_tops[i] - anchor->distance);
            return;
        }
}

bool TranscriptView::isAtBottom() const
{
    const QScrollBar* bar = verticalScrollBar();
    return bar->value() >= bar->maximum() - kAtBottomSlack;
}

QList<qint64> TranscriptView::rowIDs() const
{
    QList<qint64> ids;
    ids.reserve(qsizetype(m_visible.size()));
    for (const TranscriptLine* line : m_visible)
        ids.append(line->segment->id);
    return ids;
}

QString TranscriptView::rowText(qint64 id) const
{
    for (const TranscriptLine* line : m_visible)
        if (line->segment->id == id)
            return line->text;
    return {};
}

QRect TranscriptView::rowRect(qint64 id) const
{
    for (size_t i = 0; i < m_visible.size(); ++i)
        if (m_visible[i]->segment->id == id)
            return QRect(contentLeft(), m_tops[i] - verticalScrollBar()->value(), contentWidth(),
                         rowBottom(qsizetype(i)) - m_tops[i]);
    return {};
}

std::optional<qint64> TranscriptView::rowAt(const QPoint& viewportPoint) const
{
    const int y = viewportPoint.y() + verticalScrollBar()->value();
    const qsizetype index = firstRowReaching(y);
    if (index >= qsizetype(m_visible.size()) || m_tops[size_t(index)] > y)
        return std::nullopt;
    if (viewportPoint.x() < contentLeft() || viewportPoint.x() >= contentLeft() + contentWidth())
        return std::nullopt;
    return m_visible[size_t(index)]->segment->id;
}

bool TranscriptView::isRowVisible(qint64 id) const
{
    const QRect rect = rowRect(id);
    return !rect.isEmpty() && rect.intersects(viewport()->rect());
}

QString TranscriptView::emptyText() const
{
    const QString query = queryText();
    if (!query.isEmpty() && m_visible.empty())
        return tr("No results for “%1”").arg(query);
    if (m_input.phase == MeetingPhase::recording && m_lines.empty())
        return tr("Listening…");
    return {};
}

void TranscriptView::trackDraftAndChunk()
{
    const bool liveRealtime = plannerContext().isLiveRealtime();
    const std::optional<qint64> lastID =
        m_lines.empty() ? std::nullopt : std::optional<qint64>(m_lines.back().segment->id);
    const bool animationsOff = m_reduceMotion || m_planner.isReflowing();
    const double t = now();

    const TranscriptLine* draft = nullptr;
    if (liveRealtime && (m_input.realtimeDraftRowID || lastID)) {
        const qint64 draftID = m_input.realtimeDraftRowID ? *m_input.realtimeDraftRowID : *lastID;
        for (const TranscriptLine& line : m_lines)
            if (line.segment->id == draftID)
                draft = &line;
    }
    if (!draft) {
        m_draft = {};
    } else {
        if (m_draft.id != draft->segment->id)
            m_draft = DraftReveal{draft->segment->id, std::nullopt, {}, t};
        const TranscriptReveal::Next next = TranscriptReveal::nextPlan(draft->text, m_draft.presentedText,
                                                                       m_draft.plan, 1);
        if (next.fresh) {
            m_draft.plan = next.plan;
            m_draft.presentedText = draft->text;
            m_draft.startedAt = animationsOff ? -std::numeric_limits<double>::infinity() : t + kFadeDelay;
        }
    }

    const bool chunked = m_input.isLive && m_input.phase == MeetingPhase::recording && !liveRealtime && lastID;
    if (!chunked) {
        m_chunk = {};
        return;
    }
    const TranscriptLine& last = m_lines.back();
    if (m_chunk.id != last.segment->id)
        m_chunk = ChunkFade{last.segment->id, {}, false, 0, t};
    if (!m_chunk.hasPresented || m_chunk.previousText != last.text) {
        const TranscriptChunkDelta delta = TranscriptChunkFade::delta(last.text, m_chunk.previousText,
                                                                      m_chunk.hasPresented);
        m_chunk.hasPresented = true;
        m_chunk.previousText = last.text;
        m_chunk.stableLength = delta.stable.size();
        m_chunk.startedAt = animationsOff || delta.appended.isEmpty() ? -std::numeric_limits<double>::infinity()
                                                                      : t + kFadeDelay;
    }
}

void TranscriptView::trackUpcoming()
{
    // Dimming and undimming fade over 0.25 s, block by block.
    // While playing, every block starting after the played one (all of them
    // before the first is reached) is upcoming.
    // The first transcript the list shows takes its look at once.
    const bool primed = std::exchange(m_upcomingPrimed, m_upcomingPrimed || !m_lines.empty());
    if (!m_input.isPlaying && m_upcomingIDs.isEmpty())
        return;
    QSet<qint64> upcoming;
    if (m_input.isPlaying) {
        const std::optional<qint64> playingID = activePlaybackSegmentID();
        double playingStart = -std::numeric_limits<double>::infinity();
        if (playingID)
            for (const MeetingTranscriptSegment& s : m_input.segments)
                if (s.id == *playingID)
                    playingStart = s.start;
        for (const TranscriptLine& line : m_lines)
            if (line.segment->start > playingStart)
                upcoming.insert(line.segment->id);
    }
    if (!m_reduceMotion && primed) {
        const double t = now();
        for (const qint64 id : upcoming)
            if (!m_upcomingIDs.contains(id))
                m_upcomingChanges.insert(id, t);
        for (const qint64 id : std::as_const(m_upcomingIDs))
            if (!upcoming.contains(id))
                m_upcomingChanges.insert(id, t);
    }
    m_upcomingIDs = std::move(upcoming);
}

double TranscriptView::listOpacity() const
{
    if (m_restoreStartedAt < 0)
        return 1;
    const double p = std::clamp((now() - m_restoreStartedAt - 0.08) / 0.6, 0.0, 1.0);
    return p * p * (3 - 2 * p); // ease in and out
}

bool TranscriptView::isAnimating() const
{
    const double t = now();
    if (m_restoreStartedAt >= 0 && t < m_restoreStartedAt + 0.68)
        return true;
    if (m_tintFadingID && t < m_tintFadeStart + kTintFadeSeconds)
        return true;
    for (const double changed : m_upcomingChanges)
        if (t < changed + kDimSeconds)
            return true;
    if (m_reflowEndsAt > 0 || !m_entranceStarts.isEmpty())
        return true;
    if (m_chunk.id >= 0 && t < m_chunk.startedAt + TranscriptChunkFade::kFadeSeconds)
        return true;
    if (m_draft.id >= 0 && t < m_draft.startedAt + TranscriptReveal::duration(m_draft.plan.appended))
        return true;
    // The identifying placeholder pulses while it is in the list.
    return m_hasIdentifying && !m_reduceMotion;
}

void TranscriptView::startTickerIfNeeded()
{
    if (isAnimating() && !m_ticker.isActive())
        m_ticker.start();
}

void TranscriptView::updateAnimations()
{
    const double t = now();
    for (auto it = m_entranceStarts.begin(); it != m_entranceStarts.end();)
        it = t >= it.value() + TranscriptChunkFade::kEntranceSeconds ? m_entranceStarts.erase(it) : std::next(it);
    for (auto it = m_upcomingChanges.begin(); it != m_upcomingChanges.end();)
        it = t >= it.value() + kDimSeconds ? m_upcomingChanges.erase(it) : std::next(it);
    if (m_reflowEndsAt > 0 && t >= m_reflowEndsAt) {
        m_reflowEndsAt = -1;
        const std::optional<Anchor> anchor = captureAnchor();
        const bool wasAtBottom = isAtBottom();
        const TranscriptUpdatePlanner::Step step = m_planner.endReflow(m_input.segments, plannerContext());
        if (step.startsReflow)
            m_reflowEndsAt = t + TranscriptUpdatePlanner::kReflowSeconds;
        rebuildLines();
        refreshSearchMatches();
        rebuildLines();
        trackDraftAndChunk();
        relayout();
        if (followsLiveEnd() || wasAtBottom)
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        else
            restoreAnchor(anchor);
        m_accessibleRows.changed();
    }
    if (!isAnimating())
        m_ticker.stop();
    viewport()->update();
}

TranscriptRowLook TranscriptView::lookOf(qint64 id) const
{
    for (size_t i = 0; i < m_visible.size(); ++i)
        if (m_visible[i]->segment->id == id)
            return lookFor(qsizetype(i));
    return {};
}

TranscriptRowLook TranscriptView::lookFor(qsizetype index) const
{
    const TranscriptLine& line = *m_visible[size_t(index)];
    const MeetingTranscriptSegment& segment = *line.segment;
    const ColorScheme scheme = colorSchemeOf(palette());
    const QColor primary = palette().color(QPalette::WindowText);
    // Times are read, not only glanced at: secondary text, which keeps 4.5:1.
    const QColor timeInk = MeetingStyle::color(MeetingStyle::Color::secondaryText, scheme);
    const std::optional<qint64> playingID = activePlaybackSegmentID();
    const bool upcoming = m_upcomingIDs.contains(segment.id);
    const double t = now();
    double dim = upcoming ? 0.5 : 1;
    if (const auto changed = m_upcomingChanges.constFind(segment.id);
        changed != m_upcomingChanges.constEnd() && t < *changed + kDimSeconds) {
        const double e = TranscriptChunkFade::easeOut((t - *changed) / kDimSeconds);
        dim = upcoming ? 1 - 0.5 * e : 0.5 + 0.5 * e;
    }
    TranscriptRowLook look;
    look.textColor = primary;
    look.textColor.setAlphaF(float(primary.alphaF() * dim));
    look.speakerTint = TranscriptRowPainter::speakerTint(segment.speaker, scheme);
    look.accent = segment.speaker.index < 0 ? look.textColor : look.speakerTint;
    look.speakerLabel = shownSpeakerName(segment.id);
    if (m_namingRowID && *m_namingRowID == segment.id)
        look.speakerLabel.clear(); // the naming field stands in its place
    look.identifying = TranscriptSearch::speakerLabel(segment.speaker, m_input.speakerNames) == kIdentifyingSpeakers;
    const bool isLatest = m_input.phase == MeetingPhase::recording && !m_lines.empty() &&
                          m_lines.back().segment->id == segment.id;
    const bool hidesTime = showsTools() && !m_input.searchOpen && index == 0;
    if (!hidesTime)
        look.time = formatMeetingDuration(segment.start);
    look.timeColor = isLatest ? MeetingStyle::color(MeetingStyle::Color::mediumInk, scheme) : timeInk;
    look.playing = playingID && *playingID == segment.id;
    if (!look.playing && m_tintFadingID == segment.id && t < m_tintFadeStart + kTintFadeSeconds) {
        look.playing = true;
        look.tint = 1 - TranscriptChunkFade::easeOut((t - m_tintFadeStart) / kTintFadeSeconds);
    }

    if (look.playing && look.tint == 1 && m_input.isPlaying) {
        look.runs = TranscriptWords::playbackRuns(segment, line.text, line.end, m_input.playhead);
    } else if (!m_displayedQuery.isEmpty()) {
        QList<TranscriptTextRange> matches;
        for (const SearchHighlighter::Range& range : SearchHighlighter::matchRanges(line.text, m_displayedQuery))
            matches.append({range.start, range.length});
        look.runs = TranscriptWords::searchRuns(line.text, matches);
    } else if (m_draft.id == segment.id && !m_draft.plan.appended.isEmpty()) {
        const QString& appended = m_draft.plan.appended;
        const double total = TranscriptReveal::duration(appended);
        const double progress = total > 0 ? std::clamp((t - m_draft.startedAt) / total, 0.0, 1.0) : 1.0;
        if (progress < 1) {
            look.revealStart = m_draft.plan.stable.size();
            const qsizetype tokens = TranscriptReveal::tokens(appended).size();
            for (qsizetype i = 0; i < tokens; ++i)
                look.tokenOpacities.append(TranscriptReveal::tokenOpacity(appended, int(i), progress));
        }
    } else if (m_chunk.id == segment.id) {
        const double p = (t - m_chunk.startedAt) / TranscriptChunkFade::kFadeSeconds;
        if (p < 1) {
            look.chunkStart = m_chunk.stableLength;
            look.chunkFade = TranscriptChunkFade::fadeValue(TranscriptChunkFade::easeOut(std::max(p, 0.0)));
        }
    }
    if (const auto entering = m_entranceStarts.constFind(segment.id); entering != m_entranceStarts.constEnd())
        look.entranceProgress =
            TranscriptChunkFade::easeOut((t - *entering) / TranscriptChunkFade::kEntranceSeconds);
    if (look.identifying && !m_reduceMotion)
        look.pulse = 0.45 + 0.25 * std::cos(t * M_PI);
    else if (look.identifying)
        look.pulse = 0.45;
    return look;
}

QTextLayout& TranscriptView::layoutFor(const TranscriptLine& line, int width) const
{
    std::shared_ptr<LayoutEntry>& entry = m_layouts[line.segment->id];
    if (!entry)
        entry = std::make_shared<LayoutEntry>();
    if (entry->text != line.text || entry->width != width) {
        entry->text = line.text;
        entry->width = width;
        TranscriptRowPainter::layOut(entry->layout, line.text, width);
    }
    return entry->layout;
}

void TranscriptView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const int value = verticalScrollBar()->value();
    const int height = viewport()->height();
    const int width = contentWidth();
    const int left = contentLeft();
    QSet<qint64> drawn;
    painter.setOpacity(listOpacity());
    for (qsizetype i = firstRowReaching(value); i < qsizetype(m_visible.size()); ++i) {
        const int top = m_tops[size_t(i)] - value;
        if (top >= height)
            break;
        const TranscriptLine& line = *m_visible[size_t(i)];
        const QRect rect(left, top, width, rowBottom(i) - m_tops[size_t(i)]);
        TranscriptRowPainter::paint(painter, rect, line.text, layoutFor(line, width), lookFor(i));
        drawn.insert(line.segment->id);
    }
    // Only the rows on screen keep a laid-out text.
    for (auto it = m_layouts.begin(); it != m_layouts.end();)
        it = drawn.contains(it.key()) ? std::next(it) : m_layouts.erase(it);

    painter.setOpacity(1);
    paintEdgeFades(painter);
    const QString empty = emptyText();
    if (!empty.isEmpty()) {
        painter.setFont(MeetingStyle::font(MeetingStyle::Font::emptyState));
        const ColorScheme scheme = colorSchemeOf(palette());
        painter.setPen(m_input.phase == MeetingPhase::recording && queryText().isEmpty()
                           ? MeetingStyle::color(MeetingStyle::Color::tertiaryText, scheme)
                           : palette().color(QPalette::WindowText));
        painter.drawText(viewport()->rect().adjusted(24, 0, -24, 0), Qt::AlignCenter | Qt::TextWordWrap, empty);
    }
}

void TranscriptView::resizeEvent(QResizeEvent* event)
{
    const std::optional<Anchor> anchor = captureAnchor();
    const bool wasAtBottom = isAtBottom();
    QAbstractScrollArea::resizeEvent(event);
    relayout();
    if (followsLiveEnd() || (wasAtBottom && now() < m_pinBottomUntil))
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    else
        restoreAnchor(anchor);
    m_wasAtBottom = wasAtBottom;
    settle();
    placeOverlays();
}

void TranscriptView::scrollContentsBy(int, int)
{
    if (!m_settling) {
        m_wasAtBottom = false;
        settle();
    }
    placeOverlays();
    updateScrollToBottom();
    viewport()->update();
}

void TranscriptView::wheelEvent(QWheelEvent* event)
{
    const int dy = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->pixelDelta().y();
    m_holdAnchorUntil = -1;
    m_pinBottomUntil = -1;
    if (dy > 0) {
        m_following = false;
    } else if (dy < 0 && isAtBottom() && m_input.phase == MeetingPhase::recording && queryText().isEmpty()) {
        m_following = true;
    }
    QAbstractScrollArea::wheelEvent(event);
    updateScrollToBottom();
}

void TranscriptView::mousePressEvent(QMouseEvent* event)
{
    m_pressPoint = event->position().toPoint();
    if (event->button() == Qt::LeftButton && !m_input.readOnly)
        if (const std::optional<qint64> id = rowAt(m_pressPoint)) {
            const QString label = shownSpeakerName(*id);
            if (TranscriptRowPainter::chipRect(rowRect(*id), label).contains(m_pressPoint)) {
                beginRename(*id);
                return;
            }
        }
    QAbstractScrollArea::mousePressEvent(event);
}

void TranscriptView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton && (point - m_pressPoint).manhattanLength() <= 4) {
        if (const std::optional<qint64> id = rowAt(point))
            activateRow(*id);
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

bool TranscriptView::activatesRows() const
{
    return m_input.phase == MeetingPhase::review && !m_namingRowID;
}

void TranscriptView::activateRow(qint64 id)
{
    if (!activatesRows())
        return;
    if (const TranscriptLine* line = visibleLine(id))
        tapToSeek(*line);
}

const TranscriptLine* TranscriptView::visibleLine(qint64 id) const
{
    for (const TranscriptLine* line : m_visible)
        if (line->segment->id == id)
            return line;
    return nullptr;
}

bool TranscriptView::offersSelection() const
{
    return m_input.phase == MeetingPhase::review && !m_input.isLive && !m_input.readOnly;
}

QList<TranscriptSpeakerChoice> TranscriptView::reassignChoices() const
{
    std::map<qint64, TranscriptSpeakerChoice> byIndex;
    for (const MeetingTranscriptSegment& segment : m_input.segments)
        if (segment.speaker.index >= 0 && !byIndex.count(segment.speaker.index))
            byIndex.emplace(segment.speaker.index,
                            TranscriptSpeakerChoice{segment.speaker.index,
                                                    TranscriptSearch::speakerLabel(segment.speaker, m_input.speakerNames)});
    QList<TranscriptSpeakerChoice> choices;
    for (const auto& [index, choice] : byIndex)
        choices.append(choice);
    return choices;
}

QString TranscriptView::shownSpeakerName(qint64 id) const
{
    const TranscriptLine* line = visibleLine(id);
    return line ? shownSpeakerName(*line) : QString();
}

QString TranscriptView::shownSpeakerName(const TranscriptLine& line) const
{
    const QString label = TranscriptSearch::speakerLabel(line.segment->speaker, m_input.speakerNames);
    const auto naming = m_naming.constFind(line.segment->id);
    return naming == m_naming.constEnd() ? label : naming->shownName(label, now());
}

std::vector<TranscriptAccessibleRows::Row> TranscriptView::currentAccessibleRows() const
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
    const double t = now();
    for (const TranscriptLine* line : m_visible) {
        const Speaker& speaker = line->segment->speaker;
        auto known = labels.find(speaker.index);
        if (known == labels.end() || known->speakerName != speaker.name)
            known = labels.insert(speaker.index,
                                  {speaker.name, TranscriptSearch::speakerLabel(speaker, m_input.speakerNames)});
        const auto naming = m_naming.constFind(line->segment->id);
        const QString shown = naming == m_naming.constEnd() ? known->label : naming->shownName(known->label, t);
        rows.push_back({line->segment->id, shown, line->text, playing == line->segment->id});
    }
    return rows;
}

void TranscriptView::fillBlockMenu(QMenu& menu, qint64 id)
{
    const TranscriptLine* line = visibleLine(id);
    if (!line)
        return;
    const QPointer<TranscriptView> self(this);
    const QString builtFor = line->text;
    // An item chosen after the block's text changed does nothing.
    const auto unchanged = [self, id, builtFor] { return self && self->rowText(id) == builtFor; };
    TranscriptBlockMenu::Actions actions;
    actions.relabelAll = [self] {
        if (self)
            emit self->relabelAllRequested();
    };

    if (m_overlay && m_overlayRowID == id && m_overlay->textCursor().hasSelection() && offersSelection()) {
        const QTextCursor cursor = m_overlay->textCursor();
        const qsizetype location = cursor.selectionStart();
        const qsizetype length = cursor.selectionEnd() - location;
        actions.copy = [unchanged, builtFor, location, length] {
            if (unchanged() && location + length <= builtFor.size())
                QGuiApplication::clipboard()->setText(builtFor.mid(location, length));
        };
        actions.reassign = [self, unchanged, id, location, length](qint64 speaker) {
            if (unchanged())
                emit self->reassignRequested(id, location, length, TranscriptReassignment{speaker, {}});
        };
        actions.newSpeaker = [self, unchanged, id, location, length] {
            if (unchanged())
                emit self->reassignRequested(id, location, length, TranscriptReassignment{std::nullopt, {}});
        };
        TranscriptBlockMenu::fillSelection(menu, line->segment->speaker.index, reassignChoices(), actions);
        return;
    }

    TranscriptBlockMenu::Options options;
    options.speakerIndex = line->segment->speaker.index;
    options.speakerName = shownSpeakerName(id);
    options.readOnly = m_input.readOnly;
    options.canReassign = offersSelection();
    options.choices = offersSelection() ? reassignChoices() : QList<TranscriptSpeakerChoice>{};
    options.canRelabelAll = true;
    actions.copy = [unchanged, builtFor] {
        if (unchanged())
            QGuiApplication::clipboard()->setText(builtFor);
    };
    actions.reassign = [self, unchanged, id, length = builtFor.size()](qint64 speaker) {
        if (unchanged())
            emit self->reassignRequested(id, 0, length, TranscriptReassignment{speaker, {}});
    };
    actions.newSpeaker = [self, unchanged, id] {
        if (unchanged())
            self->beginNewSpeaker(id);
    };
    actions.rename = [self, id] {
        if (self)
            self->beginRename(id);
    };
    TranscriptBlockMenu::fill(menu, options, actions);
}

void TranscriptView::contextMenuEvent(QContextMenuEvent* event)
{
    const std::optional<qint64> id = rowAt(viewport()->mapFrom(this, event->pos()));
    if (!id)
        return;
    QMenu menu(this);
    fillBlockMenu(menu, *id);
    menu.exec(event->globalPos());
}

void TranscriptView::showSelectionOverlay(qint64 id)
{
    const TranscriptLine* line = visibleLine(id);
    if (!line || !offersSelection())
        return;
    if (!m_overlay) {
        // Read-only text for selecting and copying; its own glyphs are
        // clear, so the painted row (with its colours) shows through and
        // only the selection is drawn on top.
        m_overlay = new QTextEdit(viewport());
        m_overlay->setReadOnly(true);
        m_overlay->setFrameShape(QFrame::NoFrame);
        m_overlay->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_overlay->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_overlay->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_overlay->setContextMenuPolicy(Qt::NoContextMenu);
        m_overlay->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_overlay->document()->setDocumentMargin(0);
        m_overlay->document()->setDefaultFont(TranscriptRowPainter::bodyFont());
        m_overlay->setFont(TranscriptRowPainter::bodyFont());
        QPalette palette = m_overlay->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, Qt::transparent);
        palette.setColor(QPalette::HighlightedText, Qt::transparent);
        QColor highlight = palette.color(QPalette::Highlight);
        highlight.setAlphaF(0.3f);
        palette.setColor(QPalette::Highlight, highlight);
        m_overlay->setPalette(palette);
        m_overlay->viewport()->setAutoFillBackground(false);
        m_overlay->viewport()->installEventFilter(this);
        m_overlay->viewport()->setCursor(Qt::IBeamCursor);
    }
    // The row's own shown text, so the selection lies over the painted glyphs.
    const QString shown = TranscriptRowPainter::shownText(line->text);
    if (m_overlayRowID != id || m_overlay->toPlainText() != shown) {
        m_overlay->setPlainText(shown);
        m_overlayRowID = id;
    }
    placeOverlays();
    m_overlay->show();
}

void TranscriptView::placeOverlays()
{
    if (m_overlay && m_overlayRowID) {
        const QRect row = rowRect(*m_overlayRowID);
        const QPoint origin = TranscriptRowPainter::textOrigin(row);
        const int width = row.width() - 2 * TranscriptRowPainter::kHorizontalPadding;
        m_overlay->setGeometry(origin.x(), origin.y(), width,
                               row.bottom() + 1 - TranscriptRowPainter::kVerticalPadding - origin.y());
    }
    // The tools sit over the top of the list, clear of the window's corner.
    m_tools->setGeometry(12, 11, std::max(0, width() - 12 - toolsTrailingInset(m_windowCornerRadius)),
                         TranscriptToolsView::kHeight);
    if (m_namingField && m_namingRowID) {
        const QRect row = rowRect(*m_namingRowID);
        const QString measured = m_namingField->text().isEmpty() ? shownSpeakerName(*m_namingRowID)
                                                                 : m_namingField->text();
        const int width = QFontMetrics(TranscriptRowPainter::labelFont())
                              .horizontalAdvance(measured.isEmpty() ? QStringLiteral("M") : measured) +
                          3 + 4;
        m_namingField->setGeometry(row.left() + TranscriptRowPainter::kHorizontalPadding,
                                   row.top() + TranscriptRowPainter::kVerticalPadding, width,
                                   TranscriptRowPainter::kHeaderHeight);
    }
}

void TranscriptView::mouseMoveEvent(QMouseEvent* event)
{
    // The selectable text follows the pointer, unless it holds a selection.
    if (offersSelection() && !(m_overlay && m_overlay->textCursor().hasSelection()))
        if (const std::optional<qint64> id = rowAt(event->position().toPoint()); id && id != m_overlayRowID)
            showSelectionOverlay(*id);
    QAbstractScrollArea::mouseMoveEvent(event);
}

bool TranscriptView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_overlay && watched == m_overlay->viewport() && m_overlayRowID) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_overlayPress = static_cast<QMouseEvent*>(event)->position().toPoint();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A click that selected nothing seeks, as a click on the row does.
            const bool click = (mouse->position().toPoint() - m_overlayPress).manhattanLength() <= 4;
            if (mouse->button() == Qt::LeftButton && click && !m_overlay->textCursor().hasSelection() &&
                !m_namingRowID)
                QTimer::singleShot(0, this, [this, id = *m_overlayRowID] {
                    if (const TranscriptLine* line = visibleLine(id))
                        tapToSeek(*line);
                });
        } else if (event->type() == QEvent::ContextMenu) {
            QMenu menu(this);
            fillBlockMenu(menu, *m_overlayRowID);
            menu.exec(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void TranscriptView::beginRename(qint64 id)
{
    const TranscriptLine* line = visibleLine(id);
    if (!line || line->segment->speaker.index < 0 || m_input.readOnly)
        return;
    startNaming(id, false);
}

void TranscriptView::beginNewSpeaker(qint64 id)
{
    if (!visibleLine(id) || m_input.readOnly)
        return;
    startNaming(id, true);
}

void TranscriptView::startNaming(qint64 id, bool newSpeaker)
{
    if (m_namingRowID)
        finishNaming(true);
    TranscriptSpeakerNaming& naming = m_naming[id];
    if (newSpeaker)
        naming.beginNewSpeaker();
    else
        naming.beginRename(visibleLine(id)->segment->speaker.index);
    m_namingLabels.insert(id, TranscriptSearch::speakerLabel(visibleLine(id)->segment->speaker, m_input.speakerNames));
    m_namingRowID = id;
    m_namingField = new PlainInputField(viewport());
    m_namingField->setFont(TranscriptRowPainter::labelFont());
    m_namingField->setPlaceholderText(shownSpeakerName(id));
    m_namingField->setTextColor(
        TranscriptRowPainter::speakerTint(visibleLine(id)->segment->speaker, colorSchemeOf(palette())));
    m_namingField->setOnSubmit([this] { finishNaming(true); });
    m_namingField->setOnCancel([this] { finishNaming(false); });
    m_namingField->setClearsOnFirstCancel(false);
    connect(m_namingField, &PlainInputField::textChanged, this, [this] { placeOverlays(); });
    connect(m_namingField, &PlainInputField::focusedChanged, this, [this](bool focused) {
        if (!focused)
            finishNaming(true);
    });
    placeOverlays();
    m_namingField->show();
    m_namingField->setFocused(true);
    viewport()->update();
}

void TranscriptView::finishNaming(bool commit)
{
    if (!m_namingRowID || !m_namingField)
        return;
    const qint64 id = *m_namingRowID;
    PlainInputField* field = std::exchange(m_namingField, nullptr);
    m_namingRowID.reset();
    const QString draft = field->text();
    field->hide();
    field->deleteLater();
    const TranscriptLine* line = visibleLine(id);
    const TranscriptSpeakerNaming::Outcome outcome = m_naming[id].finish(commit, draft, offersSelection(), now());
    if (line && outcome.rename)
        emit renameRequested(line->segment->speaker.index, *outcome.rename);
    if (line && outcome.newSpeaker)
        emit reassignRequested(id, 0, line->text.size(), TranscriptReassignment{std::nullopt, *outcome.newSpeaker});
    viewport()->update();
    m_accessibleRows.changed();
}

void TranscriptView::tapToSeek(const TranscriptLine& line)
{
    const QString query = queryText();
    if (!query.isEmpty()) {
        const QList<SearchHighlighter::Range> ranges = SearchHighlighter::matchRanges(line.text, query);
        if (!ranges.isEmpty()) {
            qsizetype first = ranges.front().start;
            for (const SearchHighlighter::Range& range : ranges)
                first = std::min(first, range.start);
            const QStringList pieces = line.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            qsizetype cursor = 0;
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                const qsizetype at = line.text.indexOf(pieces.at(i), cursor);
                cursor = at + pieces.at(i).size();
                if (cursor <= first)
                    continue;
                const MeetingTranscriptSegment& segment = *line.segment;
                const double t = qsizetype(segment.timedWords.size()) == pieces.size()
                                     ? segment.timedWords[size_t(i)].start
                                     : segment.start + double(i) * (std::max(line.end - segment.start, 0.001) /
                                                                    double(pieces.size()));
                if (std::isfinite(t))
                    emit seekRequested(t);
                return;
            }
        }
    }
    emit playSegmentRequested(line.segment->id);
}

void TranscriptView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        viewport()->update();
    QAbstractScrollArea::changeEvent(event);
}

} // namespace velm
