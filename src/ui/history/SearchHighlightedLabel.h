#pragma once

#include <QTextLayout>
#include <QWidget>

#include <memory>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// Plain text with the search matches marked, laid out with QTextLayout
/// at its width. Never rich text. At most `maximumLines` lines (0: any).
/// The layout is kept until the text, marks, font or width change: the list
/// asks heights and paints on every scroll and animation frame, and shaping
/// the text each time took most of a frame. Main thread only.
class SearchHighlightedLabel : public WidgetBase {
    Q_OBJECT
public:
    explicit SearchHighlightedLabel(QWidget* parent = nullptr);

    void setText(const QString& text, const QString& searchText);
    const QString& text() const { return m_text; }
    const QList<QTextLayout::FormatRange>& marks() const { return m_marks; }
    void setMaximumLines(int lines);
    void setTextColor(const QColor& color);
    QColor textColor() const { return m_color; }
    /// Italic at half opacity: the placeholder of a recording without text.
    void setPlaceholderStyle(bool placeholder);
    bool isPlaceholderStyle() const { return m_placeholder; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    /// The height a label with this text (unmarked) takes at a width, in
    /// the application font at the label's size; computed without a widget.
    static int heightFor(const QString& text, int maximumLines, bool placeholder, int width);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static QFont textFont(QFont font, bool placeholder);
    /// Lays the text out at a width; returns the height of the kept lines.
    static qreal layOut(QTextLayout& layout, const QString& text, const QFont& font,
                        const QList<QTextLayout::FormatRange>& marks, int maximumLines, qreal width);
    /// The kept layout at a width, laid out anew when anything it shows changed.
    const QTextLayout& layoutAt(int width) const;
    void invalidateLayout();

    QString m_text;
    QList<QTextLayout::FormatRange> m_marks;
    int m_maximumLines = 0;
    QColor m_color;
    bool m_placeholder = false;
    mutable std::unique_ptr<QTextLayout> m_layout;
    mutable int m_layoutWidth = -1;
    mutable int m_layoutHeight = 0;
};

} // namespace velm
