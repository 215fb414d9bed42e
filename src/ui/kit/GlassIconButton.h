#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QVariantAnimation;

namespace velm {

class BlurFadeEffect;
class GlassPress;

/// The round 28-point glass button with a symbol inside: the circle at 0.92
/// (1 while emphasised), the symbol in the default colour for the
/// appearance or a tint, the pressed look of GlassPress, a circular hit
/// shape. Emphasised while hovered (0.16 s ease-out) or active.
class GlassCircleButton : public ButtonBase {
    Q_OBJECT
public:
    GlassCircleButton(const QString& systemImage, QWidget* parent = nullptr);

    void setIconTint(std::optional<QColor> tint);
    /// Another symbol (a button that shows its done state, say).
    void setSystemImage(const QString& systemImage)
    {
        if (systemImage == m_systemImage)
            return;
        m_systemImage = systemImage;
        update();
    }
    const QString& systemImage() const { return m_systemImage; }
    void setIconSize(qreal points);
    void setIconOffsetY(qreal points);
    void setActive(bool active);
    bool isActive() const { return m_active; }
    bool isEmphasized() const { return m_hovered || m_active; }
    bool isHovered() const { return m_hovered; }
    /// 0 = idle look, 1 = emphasised look (follows the hover fade).
    qreal emphasis() const { return m_emphasis; }
    const GlassPress& press() const { return *m_press; }

    QSize sizeHint() const override { return QSize(28, 28); }

signals:
    void hoveredChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);
    void fadeEmphasis();

    QString m_systemImage;
    std::optional<QColor> m_tint;
    qreal m_iconSize = 13;
    qreal m_iconOffsetY = 0;
    bool m_active = false;
    bool m_hovered = false;
    qreal m_emphasis = 0;
    GlassPress* m_press;
    QVariantAnimation* m_fade;
};

/// The standard small icon control: a glass circle button and, optionally,
/// a one-line caption beside it that comes into focus (blur fade) while the
/// circle is hovered or the button is active. The caption keeps its room
/// when hidden and never takes the pointer.
class GlassIconButton : public WidgetBase {
    Q_OBJECT
public:
    enum class LabelEdge { none, leading, trailing };

    GlassIconButton(const QString& systemImage, const QString& label, LabelEdge labelEdge = LabelEdge::none,
                    QWidget* parent = nullptr);

    GlassCircleButton* circle() const { return m_circle; }
    QLabel* caption() const { return m_caption; }
    bool isCaptionShown() const;
    void setActive(bool active);

signals:
    void clicked();

private:
    void updateCaption(bool animated);

    GlassCircleButton* m_circle;
    QLabel* m_caption = nullptr;
    BlurFadeEffect* m_captionEffect = nullptr;
    QVariantAnimation* m_captionFade = nullptr;
};

} // namespace velm
