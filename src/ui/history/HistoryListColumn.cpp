/*
 * Lays the history list out as one flat run of day headers and recording rows, each with a top and
 * a height, and paints the headers, the footer and the empty text directly. reload() rebuilds the
 * run from the store's groups, layOutEntries() gives every entry its place, and
 * updateVisibleRows() then keeps widgets only for the rows near the viewport. Later height changes
 * are gathered by relayoutSoon() into one pass, which usually moves just what changed. Ids are
 * looked up through an index of positions in the run, so the run and its index have to be replaced
 * together.
 */
#include "ui/history/HistoryListColumn.h"

#include "history/HistoryManager.h"
#include "meeting/RecoveringMeetings.h"
#include "ui/dialogs/SectionLabel.h"
#include "ui/history/HistoryListViewItem.h"
#include "ui/history/ScrollableContent.h"
#include "ui/kit/ColorScheme.h"
#include "util/Formatting.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace velm {

namespace {
constexpr int kHeaderHeight = 36;
constexpr int kFooterHeight = 56;
constexpr int kEmptyHeight = 250;
constexpr int kTopPadding = 16;
constexpr int kBottomPadding = 20;
/// The least room beside the cards: in a narrow window (the default one
/// among them) they stand this far from the list's edges.
constexpr int kSideMargin = 20;
/// Old entries freed in one pass of the event loop (about a millisecond).
constexpr qsizetype kEntriesFreedAtOnce = 400;
} // namespace

HistoryListColumn::HistoryListColumn(ScrollableContent& list) : WidgetBase(nullptr), m_list(list)
{
    // One batch a frame: freeing in every pass of the loop held up the next
    // search's answer.
    m_retiring.setInterval(16);
    connect(&m_retiring, &QTimer::timeout, this, &HistoryListColumn::freeRetiredEntries);
    // A recovery's state text can change a closed row's height.
    if (const RecoveringMeetings* recovering = m_list.m_deps.recovering)
        connect(recovering, &RecoveringMeetings::changed, this, [this] {
            // Emptying the cache is not enough by itself: relayOutRows() measures only built and
            // just dropped rows, so closed rows without a widget would keep their old height. The
            // flag makes the next pass a full one.
            m_heightCache.clear();
            m_fullRelayoutPending = true;
            relayoutSoon();
        });
}

int HistoryListColumn::rowWidth() const
{
    // A column 300 wide leaves 260 for the cards, or kContentWidth if that is less. Below 40 the
    // difference turns negative and the width is held at 0.
    return std::max(0, std::min(width() - 2 * kSideMargin, ScrollableContent::kContentWidth));
}

int HistoryListColumn::rowLeft() const
{
    // Once the card width is capped, the spare room is split evenly. In a narrower column half the
    // difference is exactly the side margin, and where the card width was held at 0 the margin
    // still applies.
    return std::max(kSideMargin, (width() - rowWidth()) / 2);
}

int HistoryListColumn::rowHeight(const Recording& recording) const
{
    // A built row measures itself because it may be open; the cache below holds collapsed heights
    // only and would be wrong for it.
    if (auto* row = m_rows.value(recording.id))
        return row->heightForWidth(rowWidth());
    // Laying out walks every loaded entry on each scroll step and animation
    // frame: the lookup must not build strings.
    if (m_heightCacheWidth != rowWidth()) {
        // The cached heights hold for one width only, so the first lookup at a new width throws
        // them all away.
        m_heightCache.clear();
        m_heightCacheWidth = rowWidth();
    }
    auto found = m_heightCache.constFind(recording.id);
    if (found != m_heightCache.constEnd())
        return *found;
    const int height = HistoryListViewItem::collapsedHeightFor(recording, rowWidth(), m_list.m_deps.recovering.data());
    m_heightCache.insert(recording.id, height);
    return height;
}

// A binary search, valid only while tops and heights are those of a finished layout. An entry
// whose bottom equals y still counts: the first header spans 16 to 52, so y = 52 finds index 0 and
// y = 53 finds index 1. When nothing reaches y the result is the number of entries, which callers
// must check before using it as an index.
qsizetype HistoryListColumn::firstEntryReaching(int y) const
{
    // Entries are laid out top to bottom, so their bottoms ascend.
    const auto first = std::partition_point(m_entries.cbegin(), m_entries.cend(),
                                            [y](const Entry& entry) { return entry.top + entry.height < y; });
    return first - m_entries.cbegin();
}

QUuid HistoryListColumn::adjacentRow(const QUuid& id, bool next) const
{
    const auto index = m_entryIndex.constFind(id);
    if (index == m_entryIndex.cend())
        return {};
    // Steps over headers: from the last row of one day the next index is a header, and the loop
    // goes on to the first row beneath it.
    for (qsizetype i = *index + (next ? 1 : -1); i >= 0 && i < m_entries.size(); i += next ? 1 : -1) {
        if (m_entries.at(i).kind == Entry::Kind::Row)
            return m_entries.at(i).recording.id;
    }
    return {};
}

QUuid HistoryListColumn::rowNear(int y, bool first) const
{
    if (first) {
        // Asking for y + 1 leaves out a row that ends exactly at y, since firstEntryReaching()
        // would accept it.
        for (qsizetype i = firstEntryReaching(y + 1); i < m_entries.size(); ++i) {
            if (m_entries.at(i).kind == Entry::Kind::Row)
                return m_entries.at(i).recording.id;
        }
        return {};
    }
    // Below the last entry the search returns the size, so it is pulled back to the last index. In
    // an empty list that gives -1 and the loop does not run.
    for (qsizetype i = std::min(firstEntryReaching(y), m_entries.size() - 1); i >= 0; --i) {
        const Entry& entry = m_entries.at(i);
        if (entry.kind == Entry::Kind::Row && entry.top < y)
            return entry.recording.id;
    }
    return {};
}

void HistoryListColumn::reload()
{
    // The entries held the last copies of the rows a new search replaced:
    // freeing thousands of them took longer than showing the new page, so
    // they go a few at a time after it is shown.
    QList<Entry> previous = std::exchange(m_entries, {});
    m_entryIndex.clear();
    // The headings are named when shown: formatting a date for every day of
    // thousands of loaded rows took most of a reload.
    m_dayLabels.clear();
    // The clock is read once per reload, so all headings are worded against the same moment even
    // when they are first painted much later.
    m_labelNow = m_list.now();
    const auto& groups = m_list.m_deps.history.groupedRecordings();
    qsizetype count = 0;
    // One more for each group's header, so the list is reserved at its exact final size.
    for (const auto& group : groups)
        count += 1 + group.recordings.size();
    m_entries.reserve(count);
    m_entryIndex.reserve(count);
    for (const auto& group : groups) {
        Entry header;
        header.kind = Entry::Kind::Header;
        header.date = group.date;
        m_entries << header;
        for (const auto& recording : group.recordings) {
            Entry row;
            row.recording = recording;
            // The size before the append is the index the row is about to get, so this line must
            // stay ahead of the append.
            m_entryIndex.insert(recording.id, m_entries.size());
            m_entries << std::move(row);
        }
    }
    // Rows no longer listed go (a search dropped them, a delete removed them);
    // the others take the recording as read now (a recovered meeting's tail,
    // a changed title).
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (m_entryIndex.contains(it.key())) {
            it.value()->setRecording(m_entries[m_entryIndex.value(it.key())].recording);
            ++it;
            continue;
        }
        // Copied before the row is dropped, because the list is told about the recording after its
        // widget has left m_rows.
        const Recording gone = it.value()->recording();
        dropRow(it.value());
        it = m_rows.erase(it);
        m_list.rowDisappeared(gone);
    }
    // The order matters: the visible range is found from the tops set by the layout. The selection
    // is applied once more at the end because updateVisibleRows() does so only when it built a
    // row, and kept rows need it too.
    layOutEntries();
    updateVisibleRows();
    applySelection();
    // A shorter list is simply freed when this function returns; only more than 400 entries are
    // worth handing to the timer.
    if (previous.size() > kEntriesFreedAtOnce) {
        m_retired << std::move(previous);
        if (!m_retiring.isActive())
            m_retiring.start();
    }
}

void HistoryListColumn::freeRetiredEntries()
{
    if (m_retired.isEmpty()) {
        m_retiring.stop();
        return;
    }
    QList<Entry>& oldest = m_retired.first();
    // Cutting from the end means no entry has to shift. A list of 1000 goes to 600, then 200, then
    // 0 in three ticks; if no other list waits, the fourth tick stops the timer.
    oldest.resize(std::max<qsizetype>(0, oldest.size() - kEntriesFreedAtOnce));
    if (oldest.isEmpty())
        m_retired.removeFirst();
}

QString HistoryListColumn::dayLabel(QDate date) const
{
    auto found = m_dayLabels.constFind(date);
    // Noon stands for the day because it exists on every date, while midnight can be skipped by a
    // clock change. The label is kept until the next reload, when m_labelNow is read again.
    if (found == m_dayLabels.cend())
        found = m_dayLabels.insert(date, relativeDayLabel(QDateTime(date, QTime(12, 0)), m_labelNow));
    return *found;
}

QStringList HistoryListColumn::dayHeadings() const
{
    QStringList headings;
    for (const Entry& entry : m_entries) {
        if (entry.kind == Entry::Kind::Header)
            headings << dayLabel(entry.date);
    }
    return headings;
}

QString HistoryListColumn::countText() const
{
    return QString::number(m_list.m_deps.history.recordings().size()) +
           QCoreApplication::translate("ScrollableContent", " Recordings");
}

void HistoryListColumn::layOutEntries()
{
    // Every entry is measured below, so rows noted as dropped need no separate visit. After a
    // reload their indexes would also point into a list that has been replaced.
    m_droppedEntries.clear();
    int y = kTopPadding;
    for (Entry& entry : m_entries) {
        // With the top padding of 16 and a header of 36, the first row starts at 52.
        entry.top = y;
        entry.height = entry.kind == Entry::Kind::Header ? kHeaderHeight : rowHeight(entry.recording);
        y += entry.height;
    }
    const bool empty = m_list.m_deps.history.recordings().isEmpty();
    // While a search is running, an empty list reserves no room for the empty text, matching
    // paintEvent(), which then paints none. Without entries the column is 16 + 250 + 20 = 286
    // high, or 36 while loading.
    y += empty ? (m_loading ? 0 : kEmptyHeight) : kFooterHeight;
    m_contentHeight = y + kBottomPadding;
    // The count footer and the empty text are painted: read them out by name.
    setAccessibleName(
        empty ? (m_loading ? QString() : QCoreApplication::translate("ScrollableContent", "No recordings found."))
              : countText());
    if (height() != m_contentHeight)
        resize(width(), m_contentHeight);
    const int left = rowLeft();
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        const auto index = m_entryIndex.constFind(it.key());
        if (index == m_entryIndex.cend())
            continue;
        const Entry& entry = m_entries.at(*index);
        it.value()->setGeometry(left, entry.top, rowWidth(), entry.height);
    }
    update();
}

void HistoryListColumn::relayOutRows()
{
    // Between reloads only built rows change height (the others keep their
    // cached height at this width): the entries below a changed row move by
    // its change, without measuring every loaded entry again.
    // A dropped row's entry goes back to its cached height.
    QList<std::pair<qsizetype, int>> changes;
    const int width = rowWidth();
    // Takes the noted indexes and empties the member in one step, which is also how
    // updateVisibleRows() can tell that this pass has already run.
    QList<qsizetype> candidates = std::exchange(m_droppedEntries, {});
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        const auto index = m_entryIndex.constFind(it.key());
        if (index != m_entryIndex.cend())
            candidates.append(*index);
    }
    // The walk below waits at one change until it reaches that index, so the indexes must ascend
    // without repeats: an entry listed twice would hold up every change after it.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (const qsizetype index : std::as_const(candidates)) {
        if (index < 0 || index >= m_entries.size())
            continue;
        const Entry& entry = m_entries.at(index);
        const int height = rowHeight(entry.recording);
        if (height != entry.height)
            changes.append({index, height});
    }
    if (!changes.isEmpty()) {
        int delta = 0;
        qsizetype next = 0;
        for (qsizetype i = changes.first().first; i < m_entries.size(); ++i) {
            Entry& entry = m_entries[i];
            // The top moves by the changes above the entry, before its own change is added. If
            // entry 5 grows from 60 to 200, it stays put and entries from 6 on move down by 140;
            // if entry 9 then shrinks by 20, those from 10 on move by 120.
            entry.top += delta;
            if (next < changes.size() && changes.at(next).first == i) {
                delta += changes.at(next).second - entry.height;
                entry.height = changes.at(next).second;
                ++next;
            }
        }
        m_contentHeight += delta;
        if (height() != m_contentHeight)
            resize(this->width(), m_contentHeight);
        update();
    }
    const int left = rowLeft();
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        const auto index = m_entryIndex.constFind(it.key());
        if (index == m_entryIndex.cend())
            continue;
        const Entry& entry = m_entries.at(*index);
        it.value()->setGeometry(left, entry.top, width, entry.height);
    }
}

void HistoryListColumn::updateVisibleRows()
{
    // The range is wider than the viewport by the build margin on both sides, so rows just outside
    // the view already have widgets when a scroll reaches them.
    const int top = m_list.verticalScrollBar()->value() - ScrollableContent::kBuildMargin;
    const int bottom =
        m_list.verticalScrollBar()->value() + m_list.viewport()->height() + ScrollableContent::kBuildMargin;
    QList<Recording> appeared;
    QSet<QUuid> inRange;
    bool heightsMoved = false;
    const int rowLeft = this->rowLeft();
    for (qsizetype i = firstEntryReaching(top); i < m_entries.size() && m_entries.at(i).top <= bottom; ++i) {
        const Entry& entry = m_entries.at(i);
        if (entry.kind != Entry::Kind::Row)
            continue;
        inRange.insert(entry.recording.id);
        if (!m_rows.contains(entry.recording.id)) {
            HistoryListViewItem* row = makeRow(entry.recording);
            m_rows.insert(entry.recording.id, row);
            appeared << entry.recording;
            const int height = row->heightForWidth(rowWidth());
            // The row gets its measured height at once, though the entry may still hold another.
            // The difference is only noted here, as moving entries during this loop would shift
            // the range it is walking.
            heightsMoved = heightsMoved || height != entry.height;
            row->setGeometry(rowLeft, entry.top, rowWidth(), height);
        }
    }
    QList<Recording> left;
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (inRange.contains(it.key())) {
            ++it;
            continue;
        }
        left << it.value()->recording();
        // The entry may still carry the height of an open row. Noting its index lets
        // relayOutRows() set it back, which it could not do from m_rows once the row is gone.
        if (const auto index = m_entryIndex.constFind(it.key()); index != m_entryIndex.cend())
            m_droppedEntries.append(*index);
        dropRow(it.value());
        it = m_rows.erase(it);
    }
    if (!appeared.isEmpty()) {
        applySelection();
        // A built row normally measures as its cached height did: only a
        // difference moves the entries below it.
        if (heightsMoved)
            relayOutRows();
    }
    // If the pass above ran, it has emptied this list and the layout is not repeated.
    if (!m_droppedEntries.isEmpty())
        relayOutRows();
    // The list hears of the changes only after the rows and their places are settled, so its
    // handlers do not meet a half-updated column.
    for (const Recording& recording : left)
        m_list.rowDisappeared(recording);
    for (const Recording& recording : appeared)
        m_list.rowAppeared(recording);
}

HistoryListViewItem* HistoryListColumn::makeRow(const Recording& recording)
{
    auto* row = new HistoryListViewItem(m_list.m_deps, recording, this, rowWidth());
    row->setSearchText(m_searchText);
    row->resize(rowWidth(), row->heightForWidth(rowWidth()));
    const QUuid id = recording.id;
    // The handlers read the recording from the row when the signal arrives instead of capturing
    // it, because reload() may have given the row a newer copy since.
    connect(row, &HistoryListViewItem::tapContent, this, [this, row] { m_list.handleTapContent(row->recording()); });
    connect(row, &HistoryListViewItem::tapCollapsed, this,
            [this, row] { m_list.handleTapCollapsed(row->recording()); });
    connect(row, &HistoryListViewItem::enterMultiSelect, this,
            [this, row] { m_list.enterMultiSelect(row->recording()); });
    connect(row, &HistoryListViewItem::showInfoRequested, &m_list, &ScrollableContent::showInfoRequested);
    connect(row, &HistoryListViewItem::heightChanged, this, [this, id] {
        Q_UNUSED(id);
        relayoutSoon();
    });
    // A child made while its parent is already on screen stays hidden until it is shown.
    row->show();
    return row;
}

// Leaves m_rows untouched: the caller must erase the row's entry straight after, before the event
// loop deletes the widget and the pointer dangles.
void HistoryListColumn::dropRow(HistoryListViewItem* row)
{
    // The row may be sending the signal that got here, so it is deleted
    // later; hidden now, it is neither painted nor hit until then.
    row->hide();
    row->deleteLater();
}

void HistoryListColumn::relayoutSoon()
{
    // Many rows may change in one pass (a selection moves): lay out once.
    if (m_relayoutPending)
        return;
    m_relayoutPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so a height change that comes up during the pass schedules
        // another one instead of being lost.
        m_relayoutPending = false;
        if (std::exchange(m_fullRelayoutPending, false))
            layOutEntries();
        else
            relayOutRows();
        // Rows that shrank may have brought others into range, and rows that grew may have pushed
        // some out.
        updateVisibleRows();
    });
}

void HistoryListColumn::applySelection()
{
    const HistoryManager& history = m_list.m_deps.history;
    const bool fullScreen = history.fullScreenRecording().has_value();
    // Ticked ids count as a multiple selection only while no single recording is selected;
    // select-all counts regardless.
    const bool multi =
        history.isSelectAllMode() || (!history.selectedRecording() && !history.selectedRecordingIDSet().isEmpty());
    const auto& selected = history.selectedRecording();
    const bool anySelected = !fullScreen && selected.has_value();
    for (auto* row : std::as_const(m_rows)) {
        const Recording& recording = row->recording();
        const bool isSelected = !fullScreen && selected && selected->id == recording.id;
        bool isMulti = false;
        if (!fullScreen) {
            // In select-all mode a row is ticked unless its folder is excluded, so rows loaded
            // later come up ticked as well. Exclusions are matched by the last part of the path:
            // "a/b/c" is looked up as "c".
            if (history.isSelectAllMode())
                isMulti = !history.excludedRecordingFolderNames().contains(
                    recording.folderPath.section(QLatin1Char('/'), -1));
            else
                isMulti = multi && history.selectedRecordingIDSet().contains(recording.id);
        }
        row->setShowCheckbox(multi);
        row->setMultiSelected(isMulti);
        row->setAnySelected(anySelected);
        row->setSelected(isSelected, isSelected ? selected : std::nullopt, row->isVisible());
    }
}

void HistoryListColumn::setSearchText(const QString& text)
{
    // Kept as well as passed on, because rows built later take their search text from here.
    m_searchText = text;
    for (auto* row : std::as_const(m_rows))
        row->setSearchText(text);
}

void HistoryListColumn::setLoading(bool loading)
{
    m_loading = loading;
    // The loading state decides whether the empty text gets any room, so the height and the
    // accessible name have to follow it.
    layOutEntries();
}

int HistoryListColumn::rowTop(const QUuid& id) const
{
    const auto index = m_entryIndex.constFind(id);
    return index == m_entryIndex.cend() ? -1 : m_entries.at(*index).top;
}

QSize HistoryListColumn::sizeHint() const
{
    return {ScrollableContent::kContentWidth, m_contentHeight};
}

void HistoryListColumn::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    const int left = rowLeft();
    QFont headerFont = font();
    headerFont.setPointSizeF(12);
    headerFont.setWeight(QFont::DemiBold);
    // Only the entries in the painted band: the list may hold thousands.
    for (qsizetype i = firstEntryReaching(event->rect().top()); i < m_entries.size(); ++i) {
        const Entry& entry = m_entries.at(i);
        // Tops ascend, so nothing after this entry can touch the painted band.
        if (entry.top > event->rect().bottom())
            break;
        if (entry.kind != Entry::Kind::Header || !event->rect().intersects(QRect(0, entry.top, width(), entry.height)))
            continue;
        painter.setFont(headerFont);
        painter.setPen(SectionLabel::textColor(dark));
        painter.drawText(QRect(left + 4, entry.top + 8, rowWidth() - 8, entry.height - 8),
                         Qt::AlignLeft | Qt::AlignVCenter, dayLabel(entry.date));
    }
    // Must agree with layOutEntries(): the footer or the empty text begins where the last entry
    // ends, or at the top padding when there are no entries.
    const int end = m_entries.isEmpty() ? kTopPadding : m_entries.last().top + m_entries.last().height;
    const auto& recordings = m_list.m_deps.history.recordings();
    QColor secondary = dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
    if (!recordings.isEmpty()) {
        QFont footer = font();
        footer.setPointSizeF(12);
        footer.setWeight(QFont::Medium);
        painter.setFont(footer);
        painter.setPen(secondary);
        painter.drawText(QRect(0, end, width(), kFooterHeight), Qt::AlignCenter, countText());
    } else if (!m_loading) {
        painter.setPen(dark ? Qt::white : Qt::black);
        painter.drawText(QRect(0, end, width(), kEmptyHeight), Qt::AlignCenter,
                         QCoreApplication::translate("ScrollableContent", "No recordings found."));
    }
}

void HistoryListColumn::mouseReleaseEvent(QMouseEvent* event)
{
    // Headers and the footer are painted and have no widgets, so a left click on them lands here
    // and counts as empty space too.
    if (event->button() == Qt::LeftButton)
        emit m_list.emptySpaceClicked();
    QWidget::mouseReleaseEvent(event);
}

} // namespace velm
