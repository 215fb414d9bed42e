#pragma once

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QPlainTextEdit;

namespace velm {

/// Keeps a multi-line editor at most `maxLength` UTF-16 units long, as
/// QLineEdit::setMaxLength does for one line: typed or pasted text past the
/// limit is cut off (never inside a surrogate pair).
void limitTextLength(QPlainTextEdit* editor, qsizetype maxLength);

/// A small hint beside the add field: a label and key caps ("Add word ⏎").
/// Clickable over its whole rectangle while enabled; drawn at half opacity
/// while disabled; a faint fill while hovered. Without a click action it
/// only informs.
class HintChip : public ButtonBase {
    Q_OBJECT
public:
    HintChip(const QString& label, const QStringList& keys, QWidget* parent = nullptr);
    bool isHovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    void colourLabel();

    QLabel* m_label;
    bool m_hovered = false;
};

/// The rounded ground of the add field (and of the replacement field): the
/// field fill and a thin border that is stronger while `focused`. A click
/// anywhere on it is reported.
class FieldGround : public WidgetBase {
    Q_OBJECT
public:
    explicit FieldGround(qreal radius, QWidget* parent = nullptr);
    void setFocused(bool focused);
    bool isFocused() const { return m_focused; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    qreal m_radius;
    bool m_focused = false;
};

} // namespace velm
