/*
 * Hosts the column of recording rows in a scroll area and handles what the column does not:
 * keyboard focus, paging, and what a click does to the selection. Rows are looked up through
 * builtRows and may not exist for recordings out of view, so focus code scrolls to a recording
 * before using its row. The history manager owns the selection; clicks change it there, and its
 * signals bring the change back to the column. Appearing rows can trigger the next page, while
 * disappearing ones can close the open recording.
 */
#include "ui/history/ScrollableContent.h"

#include "history/HistoryManager.h"
#include "history/RecordingPlaybackManager.h"
#include "ui/history/HistoryAccessibility.h"
#include "ui/history/HistoryListColumn.h"
#include "ui/history/HistoryListRules.h"
#include "ui/kit/ThinScrollBar.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>

#include <qcoro/qcorotask.h>

namespace velm {

ScrollableContent::ScrollableContent(Dependencies dependencies, QWidget* parent)
    : QScrollArea(parent), m_deps(dependencies), m_column(new HistoryListColumn(*this))
{
    registerHistoryAccessibility();
    setAccessibleName(tr("Recordings"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBar(new ThinScrollBar(this));
    // The column is not stretched to the viewport; resizeEvent hands it the width and leaves its
    // height alone.
    setWidgetResizable(false);
    setWidget(m_column);
    viewport()->setAutoFillBackground(false);
    m_column->setAutoFillBackground(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_column, &HistoryListColumn::updateVisibleRows);
    connect(&m_deps.history, &HistoryManager::recordingsChanged, m_column, &HistoryListColumn::reload);
    connect(&m_deps.history, &HistoryManager::selectionChanged, m_column, &HistoryListColumn::applySelection);
    m_column->reload();
}

const QHash<QUuid, HistoryListViewItem*>& ScrollableContent::builtRows() const
{
    return m_column->rows();
}

void ScrollableContent::setSearchText(const QString& text)
{
    m_column->setSearchText(text);
}

void ScrollableContent::setLoading(bool loading)
{
    m_column->setLoading(loading);
}

void ScrollableContent::scrollToRecording(const QUuid& id)
{
    const int top = m_column->rowTop(id);
    if (top >= 0)
        verticalScrollBar()->setValue(top);
    // Called directly because the scroll bar signals only a real change of value; at an unchanged
    // position the rows would otherwise not be updated.
    m_column->updateVisibleRows();
}

namespace {

bool takesTab(const QWidget* widget)
{
    // A widget with a focus proxy is left out, as focusing it would put the focus on another
    // widget.
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
           !widget->focusProxy();
}

} // namespace

HistoryListViewItem* ScrollableContent::rowContaining(QWidget* widget) const
{
    for (QWidget* w = widget; w && w != this; w = w->parentWidget()) {
        // A row counts only while it is the one registered for its recording, so a row widget
        // already replaced or dropped from the column is not taken for a live one.
        if (auto* row = qobject_cast<HistoryListViewItem*>(w); row && builtRows().value(row->recording().id) == row)
            return row;
    }
    return nullptr;
}

QList<QWidget*> ScrollableContent::stopsOf(HistoryListViewItem* row)
{
    // The row itself comes first, then its focusable descendants in chain order. The focus chain
    // is a ring, so the walk ends on returning to the row.
    QList<QWidget*> stops{row};
    for (QWidget* w = row->nextInFocusChain(); w && w != row; w = w->nextInFocusChain()) {
        if (row->isAncestorOf(w) && takesTab(w) && !stops.contains(w))
            stops << w;
    }
    return stops;
}

bool ScrollableContent::focusRow(const QUuid& id, bool next)
{
    if (id.isNull())
        return false;
    // A row outside the view may not be built yet; scrolling there has it built, and the lookup is
    // then repeated.
    if (!rowFor(id))
        scrollToRecording(id);
    HistoryListViewItem* row = rowFor(id);
    if (!row)
        return false;
    // Going forward enters at the row itself, going back at its last stop, so Shift+Tab passes
    // through the same stops in reverse.
    QWidget* target = next ? row : stopsOf(row).constLast();
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    ensureWidgetVisible(target, 0, 0);
    return true;
}

bool ScrollableContent::leave(bool next)
{
    // The neighbour in the window's chain that is not inside the list.
    for (QWidget* w = next ? nextInFocusChain() : previousInFocusChain(); w && w != this;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        // Everything inside the list is skipped, so one step leaves it however many rows are
        // built. Coming full circle without a match returns false.
        if (!isAncestorOf(w) && w->window() == window() && takesTab(w)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

void ScrollableContent::focusInEvent(QFocusEvent* event)
{
    QScrollArea::focusInEvent(event);
    const bool forward = event->reason() == Qt::TabFocusReason;
    // Focus given by mouse or from code stays on the list and does not jump to a row.
    if (!forward && event->reason() != Qt::BacktabFocusReason)
        return;
    // Coming in by Tab: the first row in view; by Shift+Tab: the last. An
    // empty list is no stop: the focus moves on.
    const int top = verticalScrollBar()->value();
    // Scrolled to 400 with a viewport 600 high, Tab looks for a row near 400 and Shift+Tab for one
    // near 1000.
    if (!focusRow(m_column->rowNear(forward ? top : top + viewport()->height(), forward), forward) &&
        builtRows().isEmpty())
        leave(forward);
}

void ScrollableContent::keyPressEvent(QKeyEvent* event)
{
    const bool up = event->key() == Qt::Key_Up;
    if ((up || event->key() == Qt::Key_Down) && event->modifiers() == Qt::NoModifier) {
        auto* row = qobject_cast<HistoryListViewItem*>(QApplication::focusWidget());
        // Arrows move between rows only when a row itself has the focus; from a control inside a
        // row, or with a modifier held, the key takes the default path.
        if (row && rowContaining(row) == row) {
            // At either end the focus stays; the list does not scroll away from it.
            focusRow(m_column->adjacentRow(row->recording().id, !up), true);
            return;
        }
    }
    QScrollArea::keyPressEvent(event);
}

bool ScrollableContent::focusNextPrevChild(bool next)
{
    HistoryListViewItem* row = rowContaining(QApplication::focusWidget());
    if (!row) {
        // With the focus on the list itself, Tab enters the first row in view or, failing that,
        // leaves; Shift+Tab leaves at once.
        if (QApplication::focusWidget() == this && !builtRows().isEmpty())
            return next ? focusRow(m_column->rowNear(verticalScrollBar()->value(), true), true) || leave(true)
                        : leave(false);
        return QScrollArea::focusNextPrevChild(next);
    }
    const QList<QWidget*> stops = stopsOf(row);
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    // With stops row, A and B, Tab on A goes from 1 to 2, which is B. From B it gives 3, and from
    // the row Shift+Tab gives -1; both are outside, so the neighbouring row is tried next.
    const qsizetype to = at + (next ? 1 : -1);
    if (at >= 0 && to >= 0 && to < stops.size()) {
        stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        ensureWidgetVisible(stops[to], 0, 0);
        return true;
    }
    if (focusRow(m_column->adjacentRow(row->recording().id, next), next))
        return true;
    // Past the first or last row the focus leaves the list; Qt's own handling is the last resort
    // when no widget outside takes it.
    return leave(next) || QScrollArea::focusNextPrevChild(next);
}

void ScrollableContent::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    m_column->resize(viewport()->width(), m_column->height());
    m_column->reload();
}

void ScrollableContent::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    m_column->reload();
}

QDateTime ScrollableContent::now() const
{
    // Setting an empty function as the clock brings back the system time.
    return m_now ? m_now() : QDateTime::currentDateTime();
}

QStringList ScrollableContent::dayHeadings() const
{
    return m_column->dayHeadings();
}

bool ScrollableContent::shiftHeld() const
{
    // Asks the system for the keys held right now, not the state known from the last event
    // handled, unless a replacement function is set.
    return m_shiftHeld ? m_shiftHeld() : QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

void ScrollableContent::rowAppeared(const Recording& recording)
{
    const auto& recordings = m_deps.history.recordings();
    qsizetype position = -1;
    // Only the last kPagingMargin + 1 recordings are searched: a margin of 5 with 100 recordings
    // would check 99 down to 94. A row further up keeps position -1.
    for (qsizetype i = recordings.size() - 1; i >= 0 && i >= recordings.size() - HistoryListRules::kPagingMargin - 1;
         --i)
        if (recordings[i].id == recording.id) {
            position = i;
            break;
        }
    // The store does not flag its page loads itself; this list does, before
    // the load starts, so rows appearing together ask once.
    if (!HistoryListRules::shouldRequestNextPage(position, recordings.size(), m_deps.history.hasMore(),
                                                 m_pageRequested || m_deps.history.isLoadingMore()))
        return;
    m_pageRequested = true;
    ++m_pageRequests;
    // The flag drops when the load finishes, so rows appearing later can ask for another page.
    QCoro::connect(m_deps.history.loadNextPage(), this, [this] { m_pageRequested = false; });
}

void ScrollableContent::rowDisappeared(const Recording& recording)
{
    const auto& selected = m_deps.history.selectedRecording();
    // Only the open recording's row matters here, and one shown in full screen stays selected and
    // keeps playing when its row goes.
    if (!selected || selected->id != recording.id || m_deps.history.fullScreenRecording())
        return;
    m_deps.history.clearSelection();
    m_deps.playback.pause();
}

void ScrollableContent::handleTapContent(const Recording& recording)
{
    const auto& selected = m_deps.history.selectedRecording();
    if (!selected || selected->id != recording.id)
        return;
    m_deps.history.clearSelection();
    m_deps.playback.pause();
}

void ScrollableContent::handleTapCollapsed(const Recording& recording)
{
    HistoryManager& history = m_deps.history;
    const bool shift = shiftHeld();
    // The order of these cases matters: select-all mode first, then a multi-selection, then Shift,
    // then the plain click. In select-all mode Shift makes no difference.
    if (history.isSelectAllMode()) {
        history.toggleSelectAllExclusion(recording);
        return;
    }
    // Selected ids with no open recording mean a multi-selection: a click toggles the row,
    // Shift+click extends the range.
    if (!history.selectedRecording() && !history.selectedRecordingIDSet().isEmpty()) {
        if (shift)
            QCoro::connect(history.handleRowClick(recording, true), this, [] {});
        else
            history.toggleSelection(recording);
        return;
    }
    if (shift) {
        // Nothing is open or selected at this point, so there is no row to extend from and the
        // clicked one starts a selection.
        if (!history.selectedRecording()) {
            history.toggleSelection(recording);
            return;
        }
        // From one open row: the range to the clicked one, none left open.
        auto extend = [](HistoryManager* store, Recording clicked) -> QCoro::Task<void> {
            auto extending = store->handleRowClick(clicked, true);
            co_await extending;
            // The first toggle takes the clicked row out and the second puts it back, so its place
            // in the selection ends as it was.
            if (store->selectedRecordingIDSet().contains(clicked.id)) {
                store->toggleSelection(clicked);
                store->toggleSelection(clicked);
            }
        };
        QCoro::connect(extend(&history, recording), this, [] {});
        return;
    }
    if (history.selectedRecording() && history.selectedRecording()->id == recording.id)
        return;
    openPlainClick(recording);
}

void ScrollableContent::openPlainClick(Recording recording)
{
    // The lambda captures nothing: a coroutine keeps copies of its parameters, but captures would
    // die with the lambda object while the load is still waiting.
    auto open = [](QPointer<ScrollableContent> self, Recording clicked) -> QCoro::Task<void> {
        HistoryManager& history = self->m_deps.history;
        auto loading = history.loadFullMetadata(clicked);
        const Recording loaded = co_await loading;
        if (!self)
            co_return;
        history.selectRecording(loaded);
        // The segment count is read from the selection, so the recording must be selected before
        // this test.
        if (HistoryListRules::shouldOpenFullScreen(loaded, history.selectedRecordingSegments().size()))
            history.setFullScreenRecording(loaded);
        self->m_deps.playback.pause();
    };
    QCoro::connect(open(QPointer<ScrollableContent>(this), std::move(recording)), this, [] {});
}

void ScrollableContent::enterMultiSelect(const Recording& recording)
{
    HistoryManager& history = m_deps.history;
    // Clearing first closes an open recording, so the toggle that follows leaves the single-row
    // multi-selection that handleTapCollapsed recognises.
    history.clearSelection();
    history.toggleSelection(recording);
}

} // namespace velm
