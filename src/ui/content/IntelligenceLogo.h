#pragma once

#include "catalog/IntelligenceProvider.h"
#include "shell/AppTheme.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// The square logo tile of a provider: its glyph on its brand colour, the
/// grey tile of local Whisper models, and a locked layer. The tile fills
/// the largest centred square of the widget; clicks pass through. Its theme
/// preference is taken from `AppThemePreference` when made and on every
/// change. Main thread only.
class IntelligenceLogo : public WidgetBase {
    Q_OBJECT
public:
    IntelligenceLogo(IntelligenceProvider provider, qreal cornerRadius, bool isLocked, bool isWhisperModel, qreal scale,
                     QWidget* parent = nullptr);

    const IntelligenceProvider& provider() const { return m_provider; }
    AppTheme appTheme() const { return m_appTheme; }
    void setProvider(const IntelligenceProvider& provider);
    void setLocked(bool locked);

    QSize sizeHint() const override { return {19, 19}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IntelligenceProvider m_provider;
    qreal m_cornerRadius;
    bool m_isLocked;
    bool m_isWhisperModel;
    qreal m_scale;
    AppTheme m_appTheme;
};

} // namespace velm
