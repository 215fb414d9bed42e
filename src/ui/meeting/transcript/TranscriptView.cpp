/*
 * Paints a meeting transcript as a scrolled list of rows and turns pointer, menu and naming input
 * into signals. New input passes through the line model, which reports what changed, then the row
 * layout, which turns the visible lines into places; the scroll state then decides where the bar
 * goes, and painting reads the same places. Heights start as guesses, measured near the view first
 * and elsewhere in short timer turns, so a relayout is followed by restoring the reader's anchor
 * or the end. Anchor and end must be read before the rows change. One ticker drives fades and ends
 * a reflow.
 */
#include "ui/meeting/transcript/TranscriptView.h"

#include "ui/history/HistoryScrollBar.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/kit/OnScreenWatch.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/transcript/TranscriptBlockMenuStyle.h"
#include "ui/meeting/transcript/TranscriptSelectionOverlay.h"
#include "ui/meeting/transcript/TranscriptToolsView.h"
#include "ui/meeting/transcript/TranscriptViewAccessible.h"
#include "ui/motion/MotionClock.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/pickers/WindowCornerRadiusReader.h"
#include "ui/text/PlainInputField.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextEdit>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velm {

// A row's laid-out text, kept with the text and width it was made for. The starting width of -1
// can't equal a content width, which is at least 1, so a fresh entry is laid out even when its
// text is empty.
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
    // paintEvent draws no background of its own, so Qt has to fill the viewport before each paint;
    // marked opaque, it would keep old pixels between the rows.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The list sits on the meeting window's panel, not on a text field.
    viewport()->setBackgroundRole(QPalette::Window);
    // Without tracking, move events come only while a button is down, and the selectable text
    // could not follow a hovering pointer.
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setSingleStep(20);
    m_reduceMotion = ReducedMotion::shared().isOn();
    // The system setting is followed only until setReduceMotion pins a value.
    connect(&ReducedMotion::shared(), &ReducedMotion::changed, this, [this](bool on) {
        if (!m_reduceMotionPinned)
            m_reduceMotion = on;
    });
    m_refineTimer.setSingleShot(true);
    // A turn of measuring plus this wait adds up to one frame, so refining the heights leaves the
    // rest of the frame to painting and input. The timer is single-shot because refineHeights
    // starts it again only while rows are left.
    m_refineTimer.setInterval(kFrameMilliseconds - kRefineTurnMilliseconds);
    connect(&m_refineTimer, &QTimer::timeout, this, &TranscriptView::refineHeights);
    m_ticker.setInterval(kFrameMilliseconds);
    connect(&m_ticker, &QTimer::timeout, this, &TranscriptView::updateAnimations);
    m_onScreen = new OnScreenWatch(*viewport(), this);
    connect(m_onScreen, &OnScreenWatch::mayHaveChanged, this, [this] {
        // The interval is compared too: off screen the ticker may be active with one long wait for
        // a reflow's end, and that does not count as drawing frames.
        const bool wasTicking = m_ticker.isActive() && m_ticker.interval() == kFrameMilliseconds;
        paceTicker();
        // Back on screen: the looks as they are now, at once.
        if (!wasTicking && m_ticker.isActive() && m_ticker.interval() == kFrameMilliseconds)
            viewport()->update();
    });
    TranscriptViewAccessible::registerInterface();
    setAccessibleName(tr("Transcript"));
    // The tools and the scroll button are children of the view, not of the viewport, so they stay
    // in place while the rows scroll, and their geometry is in the view's coordinates.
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
        // A NaN radius means none is known, and the fallback takes its place; passed on, it would
        // spoil the tools' width in placeOverlays.
        m_windowCornerRadius = std::isnan(radius) ? WindowCornerRadiusReader::kFallbackRadius : radius;
        placeOverlays();
    });
}

// The inset grows with the corner but is at least 10. A radius of 16 gives max(10, 2) = 10, a
// radius of 30 gives 16, and the two rules meet at 24.
int TranscriptView::toolsTrailingInset(qreal windowCornerRadius)
{
    return int(std::lround(std::max<qreal>(10, windowCornerRadius - 14)));
}

// Places the button only when it is about to show: centred, with its lower edge 12 above the
// view's. In a view 600 wide, a button 40 wide starts at x 280. Called wherever scroll place,
// phase or query may have changed.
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

TranscriptView::~TranscriptView() = default;

double TranscriptView::now() const
{
    return motionClockNow();
}

// Pins the value: from here on the handler connected in the constructor leaves m_reduceMotion
// alone when the system setting changes.
void TranscriptView::setReduceMotion(bool on)
{
    m_reduceMotionPinned = true;
    m_reduceMotion = on;
}

// Reads the model's current input, so applyInput calls it after the model has taken the new one;
// earlier it would describe the previous phase and query.
TranscriptScrollAnchor::Context TranscriptView::scrollContext() const
{
    const TranscriptViewInput& input = m_model.input();
    return {input.phase == MeetingPhase::recording, !m_model.query().isEmpty(), input.isPlaying};
}

void TranscriptView::reportResultCounts(const QList<int>& counts)
{
    for (const int count : counts)
        emit searchResultCountChanged(count);
}

void TranscriptView::setInput(TranscriptViewInput input)
{
    // The newest input wins over one still opening.
    m_inPieces.cancel();
    // An input that is to be opened in pieces leaves the model and the list untouched for now. The
    // other path applies the input within this call, with no lines or rows prepared ahead.
    if (TranscriptLinesInPieces::wanted(input, m_model.input())) {
        m_inPieces.start(std::move(input));
        return;
    }
    applyInput(std::move(input), std::nullopt, std::nullopt);
}

// Applies one input from start to end: remember the reader's place, update the model, tell scroll
// and looks, lay out, set the bar, settle the heights, then refresh overlays and accessibility.
// The order matters, as later steps read what earlier ones left in m_model and m_layout.
void TranscriptView::applyInput(TranscriptViewInput input, std::optional<TranscriptLineModel::PreparedLines> prepared,
                                std::optional<TranscriptRowLayout::PreparedRows> preparedRows)
{
    // The reader's place and the end, taken on the list as it was.
    const std::optional<Anchor> anchor = captureAnchor();
    const bool wasAtBottom = isAtBottom();
    // Compared before the model takes the input, while it still holds the old search state and the
    // old places tell whether the first row was in view. The answer is kept until the search is
    // next opened or closed, and topSpacer reads it.
    if (input.searchOpen != m_model.input().searchOpen) {
        const std::vector<TranscriptLine>& lines = m_model.lines();
        m_searchOpenedOnFirstRow = input.searchOpen && !lines.empty() && isRowVisible(lines.front().segment->id);
    }

    // The input is moved away here; from this line on it is read through m_model.input().
    const TranscriptLineModel::Update update = m_model.setInput(std::move(input), m_reduceMotion, std::move(prepared));
    m_scroll.setContext(scrollContext());
    const double t = now();
    if (update.step.present) {
        // The old places describe rows that were just replaced. The anchor taken above survives
        // this, since it was captured on the list as it was.
        m_layout.clearPlaces();
        m_scroll.rowsReplaced(anchor, wasAtBottom, update.step.captureSeconds, t);
        // Only the end time is stored; updateAnimations ends the reflow on the first tick at or
        // after it. One begun at 10.0 s ends at 10.65 s.
        if (update.step.startsReflow)
            m_reflowEndsAt = t + TranscriptUpdatePlanner::kReflowSeconds;
        m_looks.startEntrances(update, t);
    }
    if (update.queryChanged)
        m_scroll.searchChanged();
    if (update.searchDisplayTouched)
        m_looks.searchDisplayChanged(update.searchCleared, m_reduceMotion, t);
    // A running reflow is passed as reduced motion, so the draft and chunk tracking does not
    // animate on top of the rewrite.
    m_looks.trackDraftAndChunk(m_model, m_reduceMotion || m_model.planner().isReflowing(), t);
    // Places made ahead belong to the rows made with them, and to no others.
    relayout(update.preparedRowsKept ? std::move(preparedRows) : std::nullopt);

    QScrollBar* bar = verticalScrollBar();
    // The first matching case wins: a pinned end, then the top of the list for a changed search
    // with matches, then the played block after a cleared search, and otherwise the reader's old
    // place. An ordinary update therefore ends in the last branch.
    if (m_scroll.pinsToEnd(wasAtBottom, t)) {
        bar->setValue(bar->maximum());
    } else if (!m_model.displayedQuery().isEmpty() && update.queryChanged && !m_model.matchingIDs().isEmpty()) {
        bar->setValue(0);
    } else if (update.queryChanged && m_model.query().isEmpty()) {
        // A cleared search shows the played block near the top.
        if (const std::optional<qint64> playing = m_model.activePlaybackSegmentID())
            if (const std::optional<int> value =
                    TranscriptScrollAnchor::nearTopValue(m_layout.places(), *playing, viewport()->height()))
                bar->setValue(*value);
        m_scroll.searchCleared();
    } else {
        restoreAnchor(m_scroll.anchorToRestore(anchor, t));
    }
    // Records the position from before the update. Asking isAtBottom now would answer for the new
    // rows and the new bar range.
    m_scroll.setWasAtBottom(wasAtBottom);
    // Has to follow the placing of the bar, because the rows around the bar's value are the ones
    // that get measured.
    settle();

    // A seek counts only without a search; with a query in place, playback is still followed, but
    // as if no seek had happened.
    followPlayback(update.seekPulsed && m_model.query().isEmpty());
    // The overlay must not outlive its row. If the row left the visible list or selecting is no
    // longer offered, it is hidden and forgotten; otherwise its text is brought up to date, and
    // only when it differs, because setting the text drops a selection.
    if (m_overlayRowID && (!visibleLine(*m_overlayRowID) || !m_model.offersSelection())) {
        m_overlay->hide();
        m_overlayRowID.reset();
    } else if (m_overlayRowID) {
        const QString shown = TranscriptRowPainter::shownText(visibleLine(*m_overlayRowID)->text);
        if (m_overlay->toPlainText() != shown)
            m_overlay->setPlainText(shown);
    }
    const TranscriptViewInput& current = m_model.input();
    m_tools->setState(current.searchText, current.searchOpen, current.segments, current.readOnly);
    m_tools->setVisible(showsTools());
    m_tools->raise();
    updateScrollToBottom();
    placeOverlays();
    startTickerIfNeeded();
    viewport()->update();
    m_accessibleRows.changed();
    // Told once the list is laid out anew, so a listener reads it whole.
    reportResultCounts(update.resultCounts);
}

// Takes the played block from the model, lets the scroll state compare it with the one it
// followed, and passes the outcome to the looks. The centre flag is relied on to be set only when
// a block is playing, as the id is then read unchecked.
void TranscriptView::followPlayback(bool seeked)
{
    const std::optional<qint64> playing = m_model.activePlaybackSegmentID();
    const TranscriptScrollAnchor::PlaybackStep step = m_scroll.followPlayback(playing, seeked);
    if (step.centre)
        centreRow(*playing);
    const double t = now();
    m_looks.playingChanged(step.stoppedPlaying, playing, m_reduceMotion, t);
    m_looks.trackUpcoming(m_model, m_reduceMotion, t);
}

void TranscriptView::setPlayhead(double seconds)
{
    // An input still opening in pieces carries the playhead it was made with. Updating it here
    // keeps the list from jumping back to that older time once it is applied.
    if (TranscriptViewInput* opening = m_inPieces.pendingInput())
        opening->playhead = seconds;
    if (!m_model.setPlayhead(seconds))
        return;
    // Moving to another block, or to none, affects the whole list, so everything is refreshed.
    // Within one block the cheaper path below repaints a single row.
    if (m_model.activePlaybackSegmentID() != m_scroll.followedPlaybackID()) {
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
    if (m_model.input().isPlaying && m_scroll.followedPlaybackID()) {
        const QRect row = rowRect(*m_scroll.followedPlaybackID());
        if (!row.isEmpty())
            viewport()->update(row);
    }
}

void TranscriptView::closeSearch()
{
    m_tools->closeSearch();
}

bool TranscriptView::showsTools() const
{
    return m_model.showsTools();
}

bool TranscriptView::showsScrollToBottom() const
{
    const TranscriptViewInput& input = m_model.input();
    return !input.isPresentationOnly && input.phase == MeetingPhase::recording && !m_scroll.isFollowing() &&
           !isAtBottom() && m_model.query().isEmpty();
}

// Scrolls until the row sits in the middle or three passes are used up. Each pass moves the bar,
// then settles, which can swap guessed heights for measured ones and shift the row; the next pass
// corrects that and returns early once the bar already has the wanted value.
void TranscriptView::centreRow(qint64 id)
{
    // Measuring the rows around the new place may move the row a little:
    // centre it again on the exact heights.
    for (int pass = 0; pass < 3; ++pass) {
        QScrollBar* bar = verticalScrollBar();
        const std::optional<int> value =
            TranscriptScrollAnchor::centredValue(m_layout.places(), id, bar->value(), viewport()->height());
        if (!value || *value == bar->value())
            return;
        // Setting the bar runs scrollContentsBy at once. The flag keeps that from counting as the
        // reader leaving the end and from settling inside this loop, which does its own settling.
        m_settling = true;
        bar->setValue(*value);
        m_settling = false;
        settle();
    }
}

// Jumps to the end only if the scroll state, once resumed, follows the live end; in other cases
// just the button's visibility is worked out again.
void TranscriptView::resumeFollowing()
{
    m_scroll.resumeFollowing();
    if (m_scroll.followsLiveEnd())
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    updateScrollToBottom();
    viewport()->update();
}

// Room above the first row: 48 for a search that was opened on the first row or shows a query,
// otherwise 12. With tools these become 58 and 22, or the tools' lower edge plus a gap if that is
// larger. The value is part of the content height, so a change shifts every row.
int TranscriptView::topSpacer() const
{
    const bool engaged =
        m_model.input().searchOpen && (m_searchOpenedOnFirstRow || !m_model.displayedQuery().isEmpty());
    const int spacer = engaged ? 48 : 12;
    if (!showsTools())
        return spacer;
    // The first row starts below the tools that float over the list's top:
    // its speaker and time are never under the search and speaker buttons.
    return std::max(spacer + 10, kToolsTop + TranscriptToolsView::kHeight + kToolsGap);
}

int TranscriptView::bottomPadding() const
{
    return m_model.input().phase == MeetingPhase::review ? 80 : 8;
}

// Capped for wide windows and never below 1, so a viewport narrower than its two margins still
// gives the text layout a usable width.
int TranscriptView::contentWidth() const
{
    return std::max(1, std::min(kMaxContentWidth, viewport()->width() - 2 * kSideMargin));
}

int TranscriptView::contentLeft() const
{
    return std::max(kSideMargin, (viewport()->width() - contentWidth()) / 2);
}

void TranscriptView::settle()
{
    // Rows in and next to the view get their exact heights; the place the
    // reader sees is kept while guesses above it turn into measures, and a
    // reader at the end stays there.
    const bool atEnd = isAtBottom();
    // New measures can bring other rows close to the view, which then need measuring too. The loop
    // stops when a pass changes nothing, and after three passes at the latest, leaving the rest to
    // the refine timer.
    for (int pass = 0; pass < 3; ++pass) {
        const std::optional<Anchor> anchor = captureAnchor();
        // Uses atEnd from before the first pass. Rows that grow extend the bar's range, and a
        // reader who was at the end would no longer look so in a later pass.
        const bool pinned = m_scroll.keepsEndWhileSettling(atEnd, now());
        if (!m_layout.measureAround(m_model.visibleLines(), verticalScrollBar()->value(), viewport()->height(),
                                    contentWidth()))
            break;
        relayout();
        // Without this flag, moving the bar would enter settle again through scrollContentsBy and
        // report a scroll the reader did not make.
        m_settling = true;
        if (pinned)
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        else
            restoreAnchor(anchor);
        m_settling = false;
    }
    // Some rows still have guessed heights. A timer already waiting is left alone, as starting it
    // again on every scroll would keep pushing the work back.
    if (!m_layout.settled() && !m_refineTimer.isActive())
        m_refineTimer.start();
}

// Measures further rows until the turn's deadline, then arms the timer for the next turn if any
// are left. The anchor and the end are read before refining, and the view is laid out and
// repainted only when some height really changed.
void TranscriptView::refineHeights()
{
    const std::optional<Anchor> anchor = captureAnchor();
    const bool pinned = m_scroll.followsLiveEnd() || isAtBottom();
    const TranscriptRowLayout::Refined refined =
        m_layout.refine(m_model.visibleLines(), contentWidth(), QDeadlineTimer(kRefineTurnMilliseconds));
    if (refined.changed) {
        relayout();
        m_settling = true;
        if (pinned)
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        else
            restoreAnchor(anchor);
        m_settling = false;
        viewport()->update();
    }
    if (refined.more)
        m_refineTimer.start();
}

// Turns the visible lines into places and fits the bar to them. With content 1000 high in a view
// of 300 the range is 0 to 700; content of 200 gives 0 to 0. Shrinking the range makes Qt clamp
// the bar's value, so callers capture the anchor first and set the value afterwards.
void TranscriptView::relayout(std::optional<TranscriptRowLayout::PreparedRows> prepared)
{
    m_contentHeight = m_layout.layOut(m_model.visibleLines(), m_model.lines(), topSpacer(), bottomPadding(),
                                      contentWidth(), m_model.rowsGeneration(), std::move(prepared));
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
}

std::optional<TranscriptView::Anchor> TranscriptView::captureAnchor() const
{
    return TranscriptScrollAnchor::capture(m_layout.places(), verticalScrollBar()->value());
}

// An anchor that leads to no value, for instance because none was captured, leaves the bar where
// it is.
void TranscriptView::restoreAnchor(const std::optional<Anchor>& anchor)
{
    if (const std::optional<int> value = TranscriptScrollAnchor::restoredValue(m_layout.places(), anchor))
        verticalScrollBar()->setValue(*value);
}

bool TranscriptView::isAtBottom() const
{
    const QScrollBar* bar = verticalScrollBar();
    return TranscriptScrollAnchor::isAtBottom(bar->value(), bar->maximum());
}

QList<qint64> TranscriptView::rowIDs() const
{
    QList<qint64> ids;
    ids.reserve(qsizetype(m_model.visibleLines().size()));
    for (const TranscriptLine* line : m_model.visibleLines())
        ids.append(line->segment->id);
    return ids;
}

QString TranscriptView::rowText(qint64 id) const
{
    const TranscriptLine* line = visibleLine(id);
    return line ? line->text : QString();
}

// Places are in content coordinates and the result is in the viewport's: a row at 500 with the bar
// at 420 has its top at 80. The rectangle may lie outside the view, and it is empty for an id that
// has no place.
QRect TranscriptView::rowRect(qint64 id) const
{
    const TranscriptRowPlaces& places = m_layout.places();
    const std::optional<qsizetype> index = places.indexOf(id);
    if (!index)
        return {};
    const int top = places.tops[size_t(*index)];
    return QRect(contentLeft(), top - verticalScrollBar()->value(), contentWidth(), places.rowBottom(*index) - top);
}

std::optional<qint64> TranscriptView::rowAt(const QPoint& viewportPoint) const
{
    const TranscriptRowPlaces& places = m_layout.places();
    const int y = viewportPoint.y() + verticalScrollBar()->value();
    const qsizetype index = places.firstRowReaching(y);
    // The first row reaching y may start below it; the point then lies in a gap or in the space
    // above the first row, and belongs to no row.
    if (index >= places.size() || places.tops[size_t(index)] > y)
        return std::nullopt;
    if (viewportPoint.x() < contentLeft() || viewportPoint.x() >= contentLeft() + contentWidth())
        return std::nullopt;
    return places.ids[size_t(index)];
}

bool TranscriptView::isRowVisible(qint64 id) const
{
    const QRect rect = rowRect(id);
    return !rect.isEmpty() && rect.intersects(viewport()->rect());
}

// A search without results comes before the recording message, so a query typed while nothing has
// been said yet reports no results instead of listening.
QString TranscriptView::emptyText() const
{
    const QString query = m_model.query();
    if (!query.isEmpty() && m_model.visibleLines().empty())
        return tr("No results for “%1”").arg(query);
    if (m_model.input().phase == MeetingPhase::recording && m_model.lines().empty())
        return tr("Listening…");
    return {};
}

double TranscriptView::listOpacity() const
{
    return m_looks.listOpacity(now());
}

// A pending reflow counts even when no look is moving, because the ticker is what ends it; a
// ticker stopped early would leave the frozen copy on show. Outside a reflow m_reflowEndsAt is not
// above zero.
bool TranscriptView::isAnimating() const
{
    // The identifying placeholder pulses while it is in the list.
    return m_looks.isAnimating(now()) || m_reflowEndsAt > 0 || (m_model.hasIdentifying() && !m_reduceMotion);
}

void TranscriptView::startTickerIfNeeded()
{
    if (isAnimating() && !m_ticker.isActive())
        paceTicker();
}

// Picks one of three paces: stopped when nothing animates or only unseen looks do, one frame while
// on screen, and a single long wait while off screen with a reflow pending.
void TranscriptView::paceTicker()
{
    if (!isAnimating()) {
        m_ticker.stop();
        return;
    }
    int step = kFrameMilliseconds;
    if (!m_onScreen->isOnScreen()) {
        // Unseen, nothing is drawn: the fades and pulses wait, and only a
        // reflow's end (it changes the rows a screen reader gets) is kept.
        if (m_reflowEndsAt <= 0) {
            m_ticker.stop();
            return;
        }
        // Waits for just the time left: 0.4 s gives 400 ms, while a reflow already due gives one
        // frame. Rounding up keeps the tick from firing shortly before the end and having to wait
        // again.
        step = std::max(kFrameMilliseconds, int(std::ceil((m_reflowEndsAt - now()) * 1000)));
    }
    if (m_ticker.interval() != step)
        m_ticker.setInterval(step); // restarts an active timer at the new pace
    if (!m_ticker.isActive())
        m_ticker.start();
}

// The ticker's handler. It advances the looks, ends a reflow that is due, and then repaints as
// little as it can: the whole viewport, the part from the topmost entering block down, or only
// single rows and bars.
void TranscriptView::updateAnimations()
{
    const double t = now();
    m_looks.tick(t);
    if (m_reflowEndsAt > 0 && t >= m_reflowEndsAt) {
        // Cleared before the model ends the reflow, because applying the latest transcript may
        // start another one, whose end time is then set just below.
        m_reflowEndsAt = -1;
        const std::optional<Anchor> anchor = captureAnchor();
        // Ending the reflow swaps the frozen copy for the latest rows, so the anchor and the end
        // are taken from the list as the reader still sees it.
        const bool wasAtBottom = isAtBottom();
        const TranscriptLineModel::Update update = m_model.endReflow(m_reduceMotion);
        if (update.step.startsReflow)
            m_reflowEndsAt = t + TranscriptUpdatePlanner::kReflowSeconds;
        m_looks.trackDraftAndChunk(m_model, m_reduceMotion || m_model.planner().isReflowing(), t);
        relayout();
        if (m_scroll.followsLiveEnd() || wasAtBottom)
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        else
            restoreAnchor(anchor);
        m_accessibleRows.changed();
        reportResultCounts(update.resultCounts);
    }
    if (!isAnimating())
        m_ticker.stop();
    // Nothing is drawn off screen. The pace is worked out again here, so the ticker stops or goes
    // over to the long wait for a reflow.
    if (!m_onScreen->isOnScreen()) {
        paceTicker();
        return;
    }
    // While only the identifying bars pulse, or a row's own words type or
    // fade in, the rest of the list (and the tools floating over it) stays
    // as it is; an animation's last step is still drawn.
    const std::optional<QList<qint64>> aloneAnimating =
        m_reflowEndsAt > 0 ? std::nullopt : m_looks.rowsAloneAnimating(t);
    // Blocks entering at the live end move themselves and what lies below
    // them; the rows above and the tools over the list's top stay as drawn.
    QRegion fromEntering;
    if (!aloneAnimating && m_reflowEndsAt <= 0)
        fromEntering = movingFromTheirPlace(t);
    const bool wholeListMoves = !aloneAnimating && fromEntering.isEmpty();
    // The remembered flag gives one more full repaint after the last tick on which the whole list
    // moved, so rows are not left in their second-to-last look.
    if (wholeListMoves || m_wholeListMoved) {
        m_wholeListMoved = wholeListMoves;
        m_rowsAnimated = aloneAnimating.value_or(QList<qint64>{});
        m_enteringDrawn = {};
        viewport()->update();
        return;
    }
    if (!fromEntering.isEmpty()) {
        // The area drawn on the last tick is joined in: when the lowest moving row changes place,
        // pixels above the new area would otherwise keep the earlier picture.
        viewport()->update(fromEntering | m_enteringDrawn);
        m_enteringDrawn = fromEntering;
        m_rowsAnimated.clear();
        return;
    }
    // Blocks that have just stopped entering get their last area drawn once more in their resting
    // place, after which the area is forgotten.
    QRegion bars = m_enteringDrawn;
    m_enteringDrawn = {};
    // Their words reveal and fade below the header, which stays as drawn.
    for (const qint64 id : *aloneAnimating + m_rowsAnimated)
        bars += TranscriptRowPainter::textArea(rowRect(id)).intersected(viewport()->rect());
    m_rowsAnimated = *aloneAnimating;
    const std::vector<const TranscriptLine*>& visible = m_model.visibleLines();
    const TranscriptRowPlaces& places = m_layout.places();
    const int value = verticalScrollBar()->value();
    // The bars are looked for only among rows in the view, from the first one reaching the scroll
    // place down to the lower edge, so the cost does not grow with the transcript.
    for (qsizetype i = places.firstRowReaching(value); i < qsizetype(visible.size()) && i < places.size(); ++i) {
        const int top = places.tops[size_t(i)] - value;
        if (top >= viewport()->height())
            break;
        if (!m_model.isIdentifying(visible[size_t(i)]->segment->speaker))
            continue;
        const QRect row(contentLeft(), top, contentWidth(), places.rowBottom(i) - places.tops[size_t(i)]);
        bars += TranscriptRowPainter::identifyingBarRect(row).toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    if (!bars.isEmpty())
        viewport()->update(bars);
}

// Returns the strip from the topmost moving row down to the viewport's lower edge. Rows at 420 and
// 480 in a view 600 high give y 420 and height 180. An empty region tells updateAnimations that no
// such strip applies.
QRegion TranscriptView::movingFromTheirPlace(double t) const
{
    const std::optional<QList<qint64>> moving = m_looks.rowsMovingFromTheirPlace(t);
    if (!moving || moving->isEmpty())
        return {};
    int top = viewport()->height();
    for (const qint64 id : *moving) {
        const QRect row = rowRect(id);
        // A moving row out of view or above it: the list is drawn whole.
        if (row.isEmpty() || row.top() < 0)
            return {};
        top = std::min(top, row.top());
    }
    if (top >= viewport()->height())
        return {};
    return QRegion(0, top, viewport()->width(), viewport()->height() - top);
}

// Searches the visible lines by id and gives a default look for one not among them. Painting
// already knows the index and calls lookFor directly, which needs an index within the visible
// lines.
TranscriptRowLook TranscriptView::lookOf(qint64 id) const
{
    const std::vector<const TranscriptLine*>& visible = m_model.visibleLines();
    for (size_t i = 0; i < visible.size(); ++i)
        if (visible[i]->segment->id == id)
            return lookFor(qsizetype(i));
    return {};
}

TranscriptRowLook TranscriptView::lookFor(qsizetype index) const
{
    return m_looks.look(*m_model.visibleLines()[size_t(index)], index,
                        {&m_model, &palette(), m_namingRowID, m_reduceMotion, now()});
}

// Lays the text out again only when it or the width differs from the cached entry. The layout sits
// behind a shared pointer, so the returned reference holds while other rows are added, until
// paintEvent erases this row's entry.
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

void TranscriptView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const int value = verticalScrollBar()->value();
    const int height = viewport()->height();
    const int width = contentWidth();
    const int left = contentLeft();
    const std::vector<const TranscriptLine*>& visible = m_model.visibleLines();
    const TranscriptRowPlaces& places = m_layout.places();
    QSet<qint64> drawn;
    painter.setOpacity(listOpacity());
    for (qsizetype i = places.firstRowReaching(value); i < qsizetype(visible.size()) && i < places.size(); ++i) {
        const int top = places.tops[size_t(i)] - value;
        if (top >= height)
            break;
        const TranscriptLine& line = *visible[size_t(i)];
        const QRect rect(left, top, width, places.rowBottom(i) - places.tops[size_t(i)]);
        // Noted before the clip test: a row on screen but outside the repainted area must keep its
        // layout, or small repaints would throw away layouts the next full one needs.
        drawn.insert(line.segment->id);
        if (!event->region().intersects(rect))
            continue; // clipped away whole; its layout stays
        TranscriptRowPainter::paint(painter, rect, line.text, layoutFor(line, width), lookFor(i), &event->region());
    }
    // Only the rows on screen keep a laid-out text.
    for (auto it = m_layouts.begin(); it != m_layouts.end();)
        it = drawn.contains(it.key()) ? std::next(it) : m_layouts.erase(it);

    // The list's opacity belongs to the rows alone; the edge fades, the naming frame and the empty
    // message are drawn at full strength.
    painter.setOpacity(1);
    TranscriptRowPainter::paintListFades(painter, viewport()->size(), palette().color(QPalette::Window),
                                         verticalScrollBar()->value(), m_model.input().phase == MeetingPhase::review);
    if (m_namingField && m_namingField->isVisible())
        paintNamingFrame(painter);
    const QString empty = emptyText();
    if (!empty.isEmpty()) {
        painter.setFont(MeetingStyle::font(MeetingStyle::Font::emptyState));
        const ColorScheme scheme = colorSchemeOf(palette());
        // The listening message gets the quieter tertiary colour; a search without results is
        // drawn in the normal text colour.
        painter.setPen(m_model.input().phase == MeetingPhase::recording && m_model.query().isEmpty()
                           ? MeetingStyle::color(MeetingStyle::Color::tertiaryText, scheme)
                           : palette().color(QPalette::WindowText));
        painter.drawText(viewport()->rect().adjusted(24, 0, -24, 0), Qt::AlignCenter | Qt::TextWordWrap, empty);
    }
}

void TranscriptView::paintNamingFrame(QPainter& painter) const
{
    // The name is typed into something that reads as a text field: a filled,
    // bordered box around the line, its border the focus colour while typing.
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    // The frame is painted by the viewport around the field, slightly wider on both sides, and not
    // by the field itself. Whoever moves the field or changes its focus has to repaint the
    // viewport.
    const QRectF frame = QRectF(m_namingField->geometry()).adjusted(-kNamingFieldInset, 0, kNamingFieldInset, 0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(dark ? QColor(255, 255, 255, 20) : QColor(255, 255, 255));
    const QColor border = m_namingField->isFocused() ? palette().color(QPalette::Highlight)
                                                     : (dark ? QColor(255, 255, 255, 64) : QColor(0, 0, 0, 46));
    painter.setPen(QPen(border, 1));
    // Moved in by half a pixel so the 1 px pen runs along pixel centres and the line stays sharp.
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    painter.restore();
}

void TranscriptView::resizeEvent(QResizeEvent* event)
{
    // A new width rewraps the text and changes the heights, so the place is taken before the
    // resize takes effect and restored once the rows are laid out again.
    const std::optional<Anchor> anchor = captureAnchor();
    const bool wasAtBottom = isAtBottom();
    QAbstractScrollArea::resizeEvent(event);
    relayout();
    if (m_scroll.pinsToEnd(wasAtBottom, now()))
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    else
        restoreAnchor(anchor);
    m_scroll.setWasAtBottom(wasAtBottom);
    settle();
    placeOverlays();
}

void TranscriptView::scrollContentsBy(int, int)
{
    // Moves made under m_settling are the view's own corrections. For others the scroll state is
    // told, and the rows that came near the view are measured.
    if (!m_settling) {
        m_scroll.leftTheEnd();
        settle();
    }
    placeOverlays();
    updateScrollToBottom();
    viewport()->update();
}

void TranscriptView::wheelEvent(QWheelEvent* event)
{
    // Mouse wheels report an angle; devices that give none are read by their pixel distance. The
    // scroll state gets the direction and whether the view was at the end before the base class
    // moves the bar.
    const int dy = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->pixelDelta().y();
    m_scroll.userScrolled(dy, isAtBottom());
    QAbstractScrollArea::wheelEvent(event);
    updateScrollToBottom();
}

void TranscriptView::mousePressEvent(QMouseEvent* event)
{
    m_pressPoint = event->position().toPoint();
    if (event->button() == Qt::LeftButton && !m_model.input().readOnly)
        if (const std::optional<qint64> id = rowAt(m_pressPoint)) {
            const QString label = shownSpeakerName(*id);
            // A press on the speaker's chip begins a rename and goes no further. While the name
            // field is open activatesRows is false, so the release that follows does not seek.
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
    // A small slip still counts as a click: a move of 3 across and 1 down is within 4, while 3
    // across and 2 down is not. The row is the one under the release.
    if (event->button() == Qt::LeftButton && (point - m_pressPoint).manhattanLength() <= 4) {
        if (const std::optional<qint64> id = rowAt(point))
            activateRow(*id);
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

bool TranscriptView::activatesRows() const
{
    return m_model.input().phase == MeetingPhase::review && !m_namingRowID;
}

void TranscriptView::activateRow(qint64 id)
{
    if (!activatesRows())
        return;
    if (const TranscriptLine* line = visibleLine(id))
        tapToSeek(*line);
}

QList<TranscriptSpeakerChoice> TranscriptView::reassignChoices() const
{
    return m_model.reassignChoices();
}

QString TranscriptView::shownSpeakerName(qint64 id) const
{
    return m_model.shownSpeakerName(id, now());
}

// Fills the menu for a selection when the overlay lies on this block and holds one, otherwise for
// the whole block. The actions keep the view in a guarded pointer and the text they were built
// for, since the menu stays open while the transcript can change or the view go away.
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

    // The overlay moves between rows, so its selection counts only when it belongs to the block
    // the menu is for.
    if (m_overlay && m_overlayRowID == id && m_overlay->textCursor().hasSelection() && m_model.offersSelection()) {
        const QTextCursor cursor = m_overlay->textCursor();
        const qsizetype location = cursor.selectionStart();
        // Offsets come from the overlay's shown text and are applied to the line's own text. A
        // selection from 5 to 12 gives location 5 and length 7.
        const qsizetype length = cursor.selectionEnd() - location;
        actions.copy = [unchanged, builtFor, location, length] {
            if (unchanged() && location + length <= builtFor.size())
                QGuiApplication::clipboard()->setText(builtFor.mid(location, length));
        };
        actions.reassign = [self, unchanged, id, location, length](qint64 speaker) {
            if (unchanged())
                emit self->reassignRequested(id, location, length, TranscriptReassignment{speaker, {}});
        };
        // For a selection the request goes out at once without a name, and no speaker id stands
        // for a new one. For a whole block, the action further down opens the name field first.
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
    options.readOnly = m_model.input().readOnly;
    options.canReassign = m_model.offersSelection();
    options.choices = m_model.offersSelection() ? reassignChoices() : QList<TranscriptSpeakerChoice>{};
    options.canRelabelAll = true;
    options.canRename = m_model.canRename(id);
    actions.copy = [unchanged, builtFor] {
        if (unchanged())
            QGuiApplication::clipboard()->setText(builtFor);
    };
    // The whole block is sent as the range from 0 to its length, so both menus use the same
    // signal.
    actions.reassign = [self, unchanged, id, length = builtFor.size()](qint64 speaker) {
        if (unchanged())
            emit self->reassignRequested(id, 0, length, TranscriptReassignment{speaker, {}});
    };
    actions.newSpeaker = [self, unchanged, id] {
        if (unchanged())
            self->beginNewSpeaker(id);
    };
    // Needs no check of the text, as beginRename asks the model again whether this row can be
    // renamed.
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
    TranscriptBlockMenuStyle::apply(menu);
    fillBlockMenu(menu, *id);
    // exec runs its own event loop, so transcript updates can arrive before an item is chosen; the
    // actions check for that themselves.
    menu.exec(event->globalPos());
}

// A single overlay is made on first need and then moved from row to row. Its viewport is filtered
// because, lying over the text, it receives the clicks meant for the row.
void TranscriptView::showSelectionOverlay(qint64 id)
{
    const TranscriptLine* line = visibleLine(id);
    if (!line || !m_model.offersSelection())
        return;
    if (!m_overlay) {
        m_overlay = TranscriptSelectionOverlay::create(viewport());
        m_overlay->viewport()->installEventFilter(this);
    }
    // The row's own shown text, so the selection lies over the painted glyphs.
    const QString shown = TranscriptRowPainter::shownText(line->text);
    // The text is set only for another row or changed words; setting the same text again would
    // drop the reader's selection.
    if (m_overlayRowID != id || m_overlay->toPlainText() != shown) {
        m_overlay->setPlainText(shown);
        m_overlayRowID = id;
    }
    placeOverlays();
    m_overlay->show();
}

// Moves the overlay, the tools and the name field to where their rows are now. It must run after
// anything that changes places, the bar or the view's size, since none of them follows the rows by
// itself.
void TranscriptView::placeOverlays()
{
    if (m_overlay && m_overlayRowID) {
        const QRect row = rowRect(*m_overlayRowID);
        const QPoint origin = TranscriptRowPainter::textOrigin(row);
        const int width = row.width() - 2 * TranscriptRowPainter::kHorizontalPadding;
        // QRect::bottom() is the last pixel inside: a row at 100 with height 60 reports 159, so 1
        // is added to get the edge.
        m_overlay->setGeometry(origin.x(), origin.y(), width,
                               row.bottom() + 1 - TranscriptRowPainter::kVerticalPadding - origin.y());
    }
    // The tools sit over the top of the list, clear of the window's corner.
    m_tools->setGeometry(12, kToolsTop, std::max(0, width() - 12 - toolsTrailingInset(m_windowCornerRadius)),
                         TranscriptToolsView::kHeight);
    if (m_namingField && m_namingRowID) {
        const QRect row = rowRect(*m_namingRowID);
        const QString measured =
            m_namingField->text().isEmpty() ? shownSpeakerName(*m_namingRowID) : m_namingField->text();
        // Wide enough for a name of some length, and for what is typed.
        const int width = std::max(kNamingFieldMinimumWidth,
                                   QFontMetrics(TranscriptRowPainter::labelFont())
                                           .horizontalAdvance(measured.isEmpty() ? QStringLiteral("M") : measured) +
                                       3 + 4);
        // The field is taller than the header line it replaces, and the difference is split: 8 px
        // taller means it starts 4 px higher, which keeps the name centred on the line.
        const int grow = (kNamingFieldHeight - TranscriptRowPainter::kHeaderHeight) / 2;
        m_namingField->setGeometry(
            row.left() + TranscriptRowPainter::kHorizontalPadding,
            row.top() + TranscriptRowPainter::kVerticalPadding - grow,
            std::min(width, std::max(1, row.width() - 2 * TranscriptRowPainter::kHorizontalPadding)),
            kNamingFieldHeight);
        // The frame around the field is painted by the viewport, so moving or widening the field
        // needs a repaint.
        viewport()->update();
    }
}

void TranscriptView::mouseMoveEvent(QMouseEvent* event)
{
    // The selectable text follows the pointer, unless it holds a selection.
    if (m_model.offersSelection() && !(m_overlay && m_overlay->textCursor().hasSelection()))
        if (const std::optional<qint64> id = rowAt(event->position().toPoint()); id && id != m_overlayRowID)
            showSelectionOverlay(*id);
    QAbstractScrollArea::mouseMoveEvent(event);
}

// Watches the overlay's own viewport. Presses and releases still go on to the overlay, which needs
// them for selecting; only the context menu is taken over, and returning true there keeps the text
// widget's own menu from opening.
bool TranscriptView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_overlay && watched == m_overlay->viewport() && m_overlayRowID) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_overlayPress = static_cast<QMouseEvent*>(event)->position().toPoint();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A click that selected nothing seeks, as a click on the row does.
            const bool click = (mouse->position().toPoint() - m_overlayPress).manhattanLength() <= 4;
            if (mouse->button() == Qt::LeftButton && click && !m_overlay->textCursor().hasSelection() && !m_namingRowID)
                QTimer::singleShot(0, this, [this, id = *m_overlayRowID] {
                    if (const TranscriptLine* line = visibleLine(id))
                        tapToSeek(*line);
                });
        } else if (event->type() == QEvent::ContextMenu) {
            QMenu menu(this);
            TranscriptBlockMenuStyle::apply(menu);
            fillBlockMenu(menu, *m_overlayRowID);
            menu.exec(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void TranscriptView::beginRename(qint64 id)
{
    if (m_model.canRename(id))
        startNaming(id, false);
}

void TranscriptView::beginNewSpeaker(qint64 id)
{
    if (m_model.canNameNewSpeaker(id))
        startNaming(id, true);
}

// Opens the name field over the row's speaker. Only one naming runs at a time, so an open one is
// committed first, which is why the row is looked up afterwards.
void TranscriptView::startNaming(qint64 id, bool newSpeaker)
{
    if (m_namingRowID)
        finishNaming(true);
    // Ending the other naming may have changed the transcript.
    const TranscriptLine* line = visibleLine(id);
    if (!line)
        return;
    m_model.beginNaming(id, newSpeaker);
    m_namingRowID = id;
    QWidget* focused = QApplication::focusWidget();
    // Remembered only when the focused widget is in this window, so that ending the naming does
    // not pull the keyboard over from another one.
    m_focusBeforeNaming = focused && focused->window() == window() ? focused : nullptr;
    m_namingField = new PlainInputField(viewport());
    m_namingField->setFont(TranscriptRowPainter::labelFont());
    m_namingField->setPlaceholderText(shownSpeakerName(id));
    m_namingField->setTextColor(TranscriptRowPainter::speakerTint(line->segment->speaker, colorSchemeOf(palette())));
    m_namingField->setOnSubmit([this] { finishNaming(true); });
    m_namingField->setOnCancel([this] { finishNaming(false); });
    m_namingField->setClearsOnFirstCancel(false);
    connect(m_namingField, &PlainInputField::textChanged, this, [this] { placeOverlays(); });
    // Losing focus commits the draft, as Return does; only cancelling drops it.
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
    // Ending can be asked for twice, as hiding the field takes its focus and the focus handler
    // calls this again. The second call finds the members already cleared and returns.
    if (!m_namingRowID || !m_namingField)
        return;
    const qint64 id = *m_namingRowID;
    // The field and the row id are let go before hide(), so the nested call from the focus handler
    // cannot commit the same draft again.
    PlainInputField* field = std::exchange(m_namingField, nullptr);
    m_namingRowID.reset();
    const QString draft = field->text();
    // Ended by Return or Escape, the keyboard goes back to where the user
    // was, not to whatever comes next in the window's chain.
    const bool hadFocus = field->hasFocus();
    field->hide();
    // Deleted later because this often runs inside one of the field's own callbacks, which must be
    // able to return first.
    field->deleteLater();
    // Focus is given back only if the field still had it; when the naming ended by a click
    // elsewhere, it stays where the user put it.
    if (hadFocus) {
        QWidget* back = std::exchange(m_focusBeforeNaming, nullptr);
        if (!back || !back->isVisible() || !back->isEnabled())
            back = this;
        back->setFocus(Qt::OtherFocusReason);
    }
    m_focusBeforeNaming = nullptr;
    const TranscriptLine* line = visibleLine(id);
    const TranscriptSpeakerNaming::Outcome outcome = m_model.finishNaming(id, commit, draft, now());
    // The model decides whether the draft means a rename, a new speaker or nothing. A row that is
    // no longer visible emits neither signal, though its naming is still ended in the model.
    if (line && outcome.rename)
        emit renameRequested(line->segment->speaker.index, *outcome.rename);
    if (line && outcome.newSpeaker)
        emit reassignRequested(id, 0, line->text.size(), TranscriptReassignment{std::nullopt, *outcome.newSpeaker});
    viewport()->update();
    m_accessibleRows.changed();
}

// The model chooses between seeking, playing the segment and doing nothing; the view only passes
// the choice on and leaves its own scroll place alone.
void TranscriptView::tapToSeek(const TranscriptLine& line)
{
    const TranscriptLineModel::Activation activation = m_model.activation(line);
    switch (activation.kind) {
    case TranscriptLineModel::Activation::Kind::seek: emit seekRequested(activation.seconds); break;
    case TranscriptLineModel::Activation::Kind::play: emit playSegmentRequested(line.segment->id); break;
    case TranscriptLineModel::Activation::Kind::nothing: break;
    }
}

void TranscriptView::changeEvent(QEvent* event)
{
    // Row colours are looked up from the palette while painting, so a repaint is enough to show a
    // new one.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        viewport()->update();
    QAbstractScrollArea::changeEvent(event);
}

} // namespace velm
