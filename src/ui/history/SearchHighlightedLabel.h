#pragma once

#include <QTextLayout>
#include <QWidget>

namespace velm {

/// Plain text with the search matches marked, laid out with QTextLayout
/// at its width. Never rich text. At most `maximumLines` lines (0: any).
/// Main thread only.
class SearchHighlightedLabel : public QWidget {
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

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont textFont() const;
    /// Lays the text out at a width; returns the height of the kept lines.
    qreal layOut(QTextLayout& layout, qreal width) const;

    QString m_text;
    QList<QTextLayout::FormatRange> m_marks;
    int m_maximumLines = 0;
    QColor m_color;
    bool m_placeholder = false;
};

} // namespace velm
