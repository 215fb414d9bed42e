#pragma once

#include <QGraphicsEffect>

namespace velm {

/// The entrance and exit of a warning card: at `shown` 0 the card is
/// transparent, scaled to 96 % about its centre and blurred by 2 points; at 1
/// it is drawn untouched. Reduced motion keeps only the fade.
class WarningCardEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    static constexpr qreal kHiddenScale = 0.96;
    static constexpr qreal kHiddenBlur = 2;

    explicit WarningCardEffect(QObject* parent = nullptr);

    qreal shown() const { return m_shown; }
    void setShown(qreal shown);
    void setReducedMotion(bool reduced);

protected:
    void draw(QPainter* painter) override;

private:
    qreal m_shown = 0;
    bool m_reducedMotion = false;
};

} // namespace velm
