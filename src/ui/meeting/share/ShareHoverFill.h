#pragma once

#include <QObject>

class QVariantAnimation;

namespace velm {

/// The hover feedback of the link row's segments as a value from 0 (at
/// rest) to 1 (under the pointer): it jumps to 1 when the pointer arrives
/// and eases back to 0 over 0.16 s when it leaves. Main thread only.
class ShareHoverFill : public QObject {
    Q_OBJECT
public:
    static constexpr qreal kRestAlpha = 0.045;
    static constexpr qreal kHoverAlpha = 0.07;
    static constexpr int kFadeMs = 160;

    explicit ShareHoverFill(QObject* parent = nullptr);

    bool hovering() const { return m_hovering; }
    void setHovering(bool hovering);
    /// 0 at rest, 1 while hovered, between while fading back.
    qreal amount() const { return m_amount; }
    /// The fill's opacity for the current amount.
    qreal fillAlpha() const { return kRestAlpha + (kHoverAlpha - kRestAlpha) * m_amount; }
    /// Something between `rest` and `hover` for the current amount.
    qreal mix(qreal rest, qreal hover) const { return rest + (hover - rest) * m_amount; }
    bool isFading() const;

signals:
    void changed();

private:
    bool m_hovering = false;
    qreal m_amount = 0;
    QVariantAnimation* m_fade;
};

} // namespace velm
