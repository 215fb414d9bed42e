#pragma once

#include <QGraphicsEffect>

class QVariantAnimation;

namespace velm {

/// How the current-meeting card comes and goes: it comes in growing from
/// 0.97 of its size, anchored at its top edge, while it fades in, over
/// 0.28 s on the curve (0.32, 0.72, 0, 1); it goes moving 8 points up while
/// it fades out, over 0.18 s on (0.4, 0, 0.7, 1). The effect removes itself
/// at the end; `finished` then tells the owner (which deletes a card that
/// went). Main thread only.
class MeetingCardTransition : public QGraphicsEffect {
    Q_OBJECT
public:
    enum class Kind { insertion, removal };
    static constexpr int kInsertionMs = 280;
    static constexpr int kRemovalMs = 180;

    /// Starts at once on `card`, which owns the effect from then on.
    MeetingCardTransition(Kind kind, QWidget* card);

    Kind kind() const { return m_kind; }
    /// 0 at the start, 1 at the end (after the curve).
    qreal progress() const { return m_progress; }
    QRectF boundingRectFor(const QRectF& rect) const override;

signals:
    void finished();

protected:
    void draw(QPainter* painter) override;

private:
    Kind m_kind;
    qreal m_progress = 0;
    QVariantAnimation* m_animation;
};

} // namespace velm
