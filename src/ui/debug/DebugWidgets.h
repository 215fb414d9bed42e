#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

class QHBoxLayout;
class QWidget;

namespace velm::debugui {

/// A label on a rounded background of its own colour (drawn, so that it
/// follows the palette the window gets later, as style sheets would not).
class TintedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TintedLabel(QWidget* parent = nullptr);
    /// Invalid: the palette's secondary text colour at 20%.
    void setBackground(const QColor& color);
    QColor background() const;
    void setCornerRadius(int radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
    int m_radius = 8;
};

/// The debug window's small building blocks. Texts read from other
/// applications are always shown as plain text (never rich text) that the
/// user can select.

/// Subheadline, semibold.
QLabel* sectionTitle(const QString& text, QWidget* parent = nullptr);
/// Caption-size text; `secondary` dims it.
QLabel* caption(const QString& text, bool secondary = false, QWidget* parent = nullptr);
/// A rounded badge (radius 8) on `background`.
QLabel* badge(QWidget* parent = nullptr);
void setBadgeBackground(QLabel& label, const QColor& background);
/// A selectable box of plain text on `tint` at 10% opacity, cut to `maxLines`.
QLabel* contentBox(const QColor& tint, int maxLines, int cornerRadius, bool monospaced = false,
                   QWidget* parent = nullptr);
/// "None" (or `text`) in the caption style, secondary and italic.
QLabel* placeholder(const QString& text = QStringLiteral("None"), QWidget* parent = nullptr);
/// Marks a label as holding text read from elsewhere: plain, selectable.
void makeSelectablePlain(QLabel& label);
/// The secondary text colour of the label's palette at `opacity`.
QColor secondaryColor(const QWidget& widget, qreal opacity = 1.0);

} // namespace velm::debugui
