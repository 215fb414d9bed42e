#pragma once

#include "modes/Settings.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QAbstractButton;
class QLineEdit;

namespace velm {

class HighlightedText;

/// One 36-point row of the vocabulary list: a word, or a replacement with
/// its arrow and its text on one line (each side elided to its width), the query's first match on a blue
/// ground. A word row can turn into an in-place editor. Hovering shows the
/// row fill and the delete button. Reports clicks and deletes; changes
/// nothing itself. Main thread only.
class VocabularyRow : public WidgetBase {
    Q_OBJECT
public:
    VocabularyRow(SettingsTextItem item, QWidget* parent = nullptr);

    const SettingsTextItem& item() const { return m_item; }
    /// Shows `item` instead, ending an edit: a row the list took back is
    /// used again, for a word or a replacement alike.
    void setItem(const SettingsTextItem& item);
    QString id() const { return m_item.id(); }
    void setQuery(const QString& query);
    void setHovered(bool hovered);
    bool isHovered() const { return m_hovered; }

    /// Word rows: shows the editor with `text` (null: the label again).
    void setEditing(bool editing, const QString& text = {});
    bool isEditing() const { return m_editor != nullptr; }
    QLineEdit* editor() const { return m_editor; }
    QAbstractButton* deleteButton() const { return m_delete; }
    /// The highlighted labels (the word, or the two sides).
    QList<HighlightedText*> labels() const;

    static constexpr int kHeight = 36;

signals:
    void clicked();
    void deleteRequested();
    void hoverEntered();
    void hoverLeft();
    /// The editor's Return (or its focus going away).
    void editCommitted(const QString& text);
    void editCancelled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    /// Return or Space edits, Delete or Backspace deletes, as the pointer does.
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshLabels();
    /// The parts and widths of a word row or of a replacement row.
    void applyKind();

    SettingsTextItem m_item;
    QString m_query;
    bool m_hovered = false;
    HighlightedText* m_first = nullptr;
    QWidget* m_arrow = nullptr;
    HighlightedText* m_second = nullptr; ///< replacements only
    QLineEdit* m_editor = nullptr;
    QAbstractButton* m_delete;
};

} // namespace velm
