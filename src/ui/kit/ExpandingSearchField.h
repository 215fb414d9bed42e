#pragma once

#include "ui/text/PlainInputField.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QShortcut;

namespace velm {

class SpringAnimation;

/// The search box of the lists: at rest a 28-point round glass button with a
/// magnifier; clicked (or on the Find shortcut) it widens to `expandedWidth`
/// with a text field that takes the focus and, once there is text, a clear
/// button. It narrows again when it loses the focus with no text, or on
/// Escape in an empty field; Escape with text only clears it. Width changes
/// follow a spring (response 0.32 s, damping 0.82), a jump with reduced
/// motion. The text and the focus live in the line edit. Closed, it is a
/// Tab stop of its own that Space or Return opens (Escape in the empty field
/// closes it and leaves the focus there). Main thread only.
class ExpandingSearchField : public WidgetBase {
    Q_OBJECT
public:
    ExpandingSearchField(const QString& placeholder, int expandedWidth, QWidget* parent = nullptr);

    PlainInputField* lineEdit() const { return m_edit; }
    QString text() const;
    void setText(const QString& text);

    bool isExpanded() const { return m_expanded; }
    int expandedWidth() const { return m_expandedWidth; }
    /// Narrows or widens the open field, for a bar that runs short of room;
    /// an open field takes the new width at once.
    void setExpandedWidth(int width);
    /// The clear button's area, empty while it is not shown.
    QRect clearButtonRect() const;

    void expand();
    void collapse();
    void clear();
    /// Gives the text field the focus (expanding without a second focus
    /// request) or takes it away (collapsing when there is no text).
    void setFocused(bool focused);

    QSize sizeHint() const override;

    static constexpr int kHeight = 28;

signals:
    void expandedChanged(bool expanded);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setExpanded(bool expanded, bool animated);
    void applyWidth(qreal width);

    PlainInputField* m_edit;
    QShortcut* m_findShortcut;
    int m_expandedWidth;
    bool m_expanded = false;
    qreal m_width = kHeight;
    SpringAnimation* m_animation = nullptr;
};

} // namespace velm
