#pragma once

#include "history/Recording.h"
#include "ui/history/HistoryListViewItem.h"

#include <QDateTime>
#include <QHash>
#include <QScrollArea>
#include <QUuid>

#include <functional>

namespace velm {

class HistoryListColumn;

/// The scrolling day list of the History page. Only the rows in view (plus
/// a margin) exist as widgets; the others are measured by their height for
/// the width. A row entering that range may ask for the next page; the open
/// row leaving it closes and pauses playback. Clicks follow the list's
/// selection rules on the history store. Main thread only.
class ScrollableContent : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 550;
    static constexpr int kBuildMargin = 600; ///< pixels above and below the view

    using Dependencies = HistoryListViewItem::Dependencies;

    explicit ScrollableContent(Dependencies dependencies, QWidget* parent = nullptr);

    void setSearchText(const QString& text);
    void setLoading(bool loading);
    /// Whether Shift counts as held at a click (the page's tracking; tests set it).
    void setShiftHeldProvider(std::function<bool()> provider) { m_shiftHeld = std::move(provider); }

    /// The clock the day headings count from ("Today", "Yesterday"); the
    /// system clock unless set.
    void setClock(std::function<QDateTime()> now);
    /// The day headings in list order, as shown.
    QStringList dayHeadings() const;

    /// The row widgets that exist now, by recording id.
    const QHash<QUuid, HistoryListViewItem*>& builtRows() const;
    HistoryListViewItem* rowFor(const QUuid& id) const { return builtRows().value(id); }
    /// Scrolls so that the row of `id` is in view (built).
    void scrollToRecording(const QUuid& id);
    /// Page requests made so far.
    int pageRequests() const { return m_pageRequests; }

    // The list's rules, as the rows report clicks.
    void rowAppeared(const Recording& recording);
    void rowDisappeared(const Recording& recording);
    void handleTapContent(const Recording& recording);
    void handleTapCollapsed(const Recording& recording);
    void enterMultiSelect(const Recording& recording);

signals:
    /// A click on the list's empty space.
    void emptySpaceClicked();
    /// "Show info" of an open row.
    void showInfoRequested(const Recording& recording);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    /// Up and Down on a focused row move to the row above or below.
    void keyPressEvent(QKeyEvent* event) override;
    /// Tab and Shift+Tab go row by row in list order (an open row's own
    /// controls after it), building rows ahead as the list scrolls; past
    /// the first or the last row they leave the list.
    bool focusNextPrevChild(bool next) override;

private:
    friend class HistoryListColumn;
    void openPlainClick(Recording recording);
    bool shiftHeld() const;
    QDateTime now() const;
    HistoryListViewItem* rowContaining(QWidget* widget) const;
    /// The row and its own controls Tab stops at, in order.
    static QList<QWidget*> stopsOf(HistoryListViewItem* row);
    /// Focuses the row of `id` (its last stop when coming backwards).
    bool focusRow(const QUuid& id, bool next);
    bool leave(bool next);

    Dependencies m_deps;
    HistoryListColumn* m_column;
    std::function<bool()> m_shiftHeld;
    std::function<QDateTime()> m_now;
    bool m_pageRequested = false;
    int m_pageRequests = 0;
};

} // namespace velm
