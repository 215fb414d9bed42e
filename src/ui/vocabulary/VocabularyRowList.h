#pragma once

#include "modes/Settings.h"

#include <QHash>
#include <QWidget>

#include <QString>

#include <functional>
#include <optional>
#include "ui/kit/WidgetBase.h"

class QScrollArea;

namespace velm {

class VocabularyRow;

/// The vocabulary list as one tall widget that holds row widgets only for
/// the rows in and near the scroll area's visible band, so ten thousand
/// rows cost what a screenful does. A row being edited stays built while
/// it is in the list. The list is one Tab stop: it hands the keyboard to
/// a row (the one last focused), the arrows, Home and End move it between
/// rows, and Tab leaves the list. Main thread only.
class VocabularyRowList : public WidgetBase {
    Q_OBJECT
public:
    /// Makes the row for an item, or, given a `spare` row that the list
    /// took back, points that one at the item and returns it.
    using RowFactory = std::function<VocabularyRow*(const SettingsTextItem&, VocabularyRow* spare, QWidget* parent)>;

    VocabularyRowList(QScrollArea& scroll, RowFactory makeRow, QWidget* parent = nullptr);

    /// The rows to list, in order, with the query their labels highlight.
    /// Built rows whose item is unchanged are kept.
    void setItems(QList<SettingsTextItem> items, const QString& query);
    const QList<SettingsTextItem>& items() const { return m_items; }
    /// The built rows, in list order.
    QList<VocabularyRow*> rows() const;
    /// Builds the rows that came into the band and drops those that left it.
    void updateVisibleRows();
    /// Scrolls row `index` into sight and gives it the keyboard focus.
    void focusRow(qsizetype index, Qt::FocusReason reason);

    static constexpr int kVerticalPadding = 6;
    /// Rows built beyond each edge of the visible band.
    static constexpr int kOverscanRows = 4;
    /// The band assumed while the scroll area has no size yet.
    static constexpr int kUnshownBandHeight = 900;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QRect rowRect(qsizetype index) const;
    void dropRow(VocabularyRow* row);
    /// A spare row, of the item's kind where there is one; null when none.
    VocabularyRow* takeSpare(const SettingsTextItem& item);
    /// The built row holding the focus, or null.
    VocabularyRow* focusedRow() const;
    /// The first stop after (before) the list in the window's Tab chain.
    QWidget* stopBeside(bool next) const;
    /// Where a built row's item stands in the list now: looked up in the
    /// band first, then (for a row kept while editing) searched for.
    std::optional<qsizetype> indexOfBuilt(const VocabularyRow& row, const QHash<QString, qsizetype>& band) const;

    QScrollArea& m_scroll;
    RowFactory m_makeRow;
    QList<SettingsTextItem> m_items;
    QString m_query;
    // Only the built rows are indexed: hashing every id of a list of tens
    // of thousands on each keystroke or import cost more than the frame.
    QHash<QString, VocabularyRow*> m_built;
    QHash<const VocabularyRow*, qsizetype> m_builtIndex;
    /// Hidden rows that left the band, kept to be used again: building a
    /// screenful of rows anew held each keystroke that changed the view.
    QList<VocabularyRow*> m_spares;
    /// The row the list hands the focus to.
    QString m_currentId;
    bool m_holdingFocus = false;
};

} // namespace velm
