#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QRectF>
#include <QVariant>

#include <optional>

namespace velm {

/// The press-and-drag state of one picker: the option under a dragging
/// pointer and the frames of the open panel's rows (panel window
/// coordinates, top-left origin). Options are QVariants compared by value;
/// an invalid QVariant means none. Main thread only.
class PickerDragState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QVariant highlightedOption() const { return m_highlighted; }
    const QList<QPair<QVariant, QRectF>>& rowFrames() const { return m_rowFrames; }

    /// Clears the highlight (always announced) and forgets every row frame.
    void reset();
    /// The option whose row frame contains `point`; the first registered wins on overlap.
    std::optional<QVariant> optionAt(QPointF point) const;
    /// The option at `point` (none for none) becomes the highlight; announced only when it changes.
    void updateHighlight(std::optional<QPointF> point);

    void setRowFrame(const QVariant& option, const QRectF& frame);
    void removeRowFrame(const QVariant& option);
    /// Replaces every frame at once (the rows on screen now).
    void setRowFrames(QList<QPair<QVariant, QRectF>> frames) { m_rowFrames = std::move(frames); }

signals:
    void highlightedOptionChanged(const QVariant& option);

private:
    QVariant m_highlighted;
    QList<QPair<QVariant, QRectF>> m_rowFrames;
};

} // namespace velm
