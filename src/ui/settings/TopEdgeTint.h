#pragma once

#include "ui/kit/ColorScheme.h"

#include <QColor>
#include <QGradientStops>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

class ProgressiveBlurView;

/// The band at the top of a page's scroll content that keeps the top bar
/// readable: a progressive blur of what scrolls beneath and a tint that
/// fades out downwards (the material form: the tint alone, lighter). It
/// never takes clicks: controls under it stay clickable.
class TopEdgeTintBand : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;
    static constexpr qreal kBlurRadius = 10;
    static constexpr int kBlurLayers = 8;

    explicit TopEdgeTintBand(bool material, QWidget* parent = nullptr);

    /// The tint's gradient for a scheme, top (0) to bottom (1).
    static QGradientStops tintStops(ColorScheme scheme, bool material);
    /// Takes a new picture of the content beneath (after it scrolled or changed).
    void refresh();
    /// Content scrolled under the bar: the band turns opaque down to the
    /// bar's foot with a hairline there, so the title never lies over content.
    void setScrolled(bool scrolled);
    bool scrolled() const { return m_scrolled; }
    /// Blurs `content` alone, not the bar drawn over it.
    void setContent(QWidget* content);
    ProgressiveBlurView* blur() const { return m_blur; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool m_material;
    bool m_scrolled = false;
    ProgressiveBlurView* m_blur = nullptr;
    QWidget* m_tint = nullptr;
};

} // namespace velm
