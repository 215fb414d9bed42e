#pragma once

#include <QGraphicsEffect>
#include <QHash>
#include <QImage>

namespace velm {

/// The entrance and exit of a warning card: at `shown` 0 the card is
/// transparent, scaled to 96 % about its centre and blurred by 2 points; at 1
/// it is drawn untouched. Reduced motion keeps only the fade. Each motion
/// takes the card's picture anew; the blur levels of a picture are kept for
/// the next motions while the card still looks the same.
class WarningCardEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    static constexpr qreal kHiddenScale = 0.96;
    static constexpr qreal kHiddenBlur = 2;

    explicit WarningCardEffect(QObject* parent = nullptr);

    qreal shown() const { return m_shown; }
    void setShown(qreal shown);
    void setReducedMotion(bool reduced);
    /// The card changed while moving: the next frame takes its picture anew.
    void retakeCard();

protected:
    void draw(QPainter* painter) override;
    void sourceChanged(ChangeFlags flags) override;

private:
    qreal m_shown = 0;
    bool m_reducedMotion = false;
    QImage m_source;              ///< the card as taken at the start of a motion
    QImage m_blurredSource;       ///< the picture the blur levels were made from
    QHash<int, QImage> m_blurred; ///< by blur level
    QImage m_faded;               ///< this frame's picture at its opacity
    QPoint m_sourceOffset;
    qreal m_sourceScale = 0;
};

} // namespace velm
