#pragma once

#include "history/Recording.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

class HistoryListViewItem;
class ScrollableContent;

/// The column inside the history list's scroll area: day headers, rows and
/// the count footer laid out by height for the width, with row widgets only
/// for the range in view. Main thread only.
class HistoryListColumn : public WidgetBase {
    Q_OBJECT
public:
    explicit HistoryListColumn(ScrollableContent& list);

    /// The store's groups changed: entries again, the rows kept by id.
    void reload();
    /// Selection states of the built rows.
    void applySelection();
    void setSearchText(const QString& text);
    void setLoading(bool loading);
    /// Builds and drops row widgets for the visible range.
    void updateVisibleRows();
    /// The top of a recording's row; -1 when it is not listed.
    int rowTop(const QUuid& id) const;
    /// The recording listed after (or before) `id`; null at the end.
    QUuid adjacentRow(const QUuid& id, bool next) const;
    /// The first row reaching below `y`, or the last one starting above it
    /// (`first` false); null when none.
    QUuid rowNear(int y, bool first) const;

    const QHash<QUuid, HistoryListViewItem*>& rows() const { return m_rows; }
    QStringList dayHeadings() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Entry {
        enum class Kind { Header, Row } kind = Kind::Row;
        QDate date; ///< of a header
        Recording recording;
        int top = 0;
        int height = 0;
    };
    QString countText() const;
    /// A header's heading, named on first use after a reload.
    QString dayLabel(QDate date) const;
    void layOutEntries();
    /// The built rows' heights taken again, moving the entries below them.
    void relayOutRows();
    int rowWidth() const;
    /// The cards' left edge: centred, at least the side margin in.
    int rowLeft() const;
    int rowHeight(const Recording& recording) const;
    /// The index of the first entry whose bottom reaches y.
    qsizetype firstEntryReaching(int y) const;
    HistoryListViewItem* makeRow(const Recording& recording);
    static void dropRow(HistoryListViewItem* row);
    void relayoutSoon();
    void freeRetiredEntries();

    ScrollableContent& m_list;
    QList<Entry> m_entries;
    QList<QList<Entry>> m_retired; ///< entries of earlier reloads, freed a few at a time
    QTimer m_retiring;
    QHash<QUuid, HistoryListViewItem*> m_rows;
    QHash<QUuid, qsizetype> m_entryIndex;    ///< a listed recording's entry
    mutable QHash<QUuid, int> m_heightCache; ///< collapsed heights at m_heightCacheWidth
    mutable int m_heightCacheWidth = -1;
    mutable QHash<QDate, QString> m_dayLabels;
    QDateTime m_labelNow; ///< the clock read at the last reload
    QString m_searchText;
    bool m_loading = true;
    int m_contentHeight = 0;
    bool m_relayoutPending = false;
    bool m_fullRelayoutPending = false;
    QList<qsizetype> m_droppedEntries; ///< entries whose row went since the last layout
};

} // namespace velm
