#pragma once

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace velm {

class MarkdownTextEdit;

/// The horizontal scroll bar of the table overlays: no track, a capsule knob
/// at most 5 points thick in the secondary label colour at 0.3.
class SubtleScroller : public QScrollBar {
    Q_OBJECT
public:
    explicit SubtleScroller(QWidget* parent = nullptr);
    /// The knob as drawn; empty when the knob is 1 point or less either way.
    static QRectF knobShape(const QRectF& knob);

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// A wide table's picture in a sideways-scrolling view laid over the
/// table's place. Horizontal gestures scroll the table; vertical ones (and
/// ties) go on to the editor. A click puts the caret at the table.
class WideTableOverlay : public QScrollArea {
    Q_OBJECT
public:
    WideTableOverlay(int sourceId, const QImage& image, MarkdownTextEdit* owner, int anchorTextLocation,
                     QWidget* parent);

    int sourceId() const { return m_sourceId; }
    int anchorTextLocation = 0;
    double leftContentInset() const { return m_leftInset; }
    /// Room left of the picture, inside the scrolled area.
    void setLeftContentInset(double inset);
    const QImage& image() const { return m_image; }
    void setImage(const QImage& image);

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutContent();

    int m_sourceId;
    QImage m_image;
    QPointer<MarkdownTextEdit> m_owner;
    double m_leftInset = 0;
    QWidget* m_content = nullptr;
    QLabel* m_picture = nullptr;
};

} // namespace velm
