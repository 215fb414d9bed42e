#pragma once

#include "catalog/Model.h"
#include "shell/AppTheme.h"
#include "ui/kit/ColorScheme.h"

#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

class QPainter;

namespace velm {

/// The logo tile of a model: the graphite K4 tile for the K4 models, else
/// the tile of the model's provider (grey for local Whisper models), or the
/// fallback provider's tile when there is no model. Clicks pass through.
/// Main thread only.
class ModelLogo : public WidgetBase {
    Q_OBJECT
public:
    ModelLogo(std::optional<Model> model, IntelligenceProvider fallbackProvider, qreal cornerRadius, bool isLocked,
              QWidget* parent = nullptr);

    void setModel(std::optional<Model> model);
    void setLocked(bool locked);
    AppTheme appTheme() const { return m_appTheme; }

    /// The provider whose tile a model shows: the service of a cloud model,
    /// the maker of a local one (local entries name their maker as format).
    static IntelligenceProvider logoProvider(const Model& model);
    /// A local Whisper model: the ggml engine with OpenAI as maker.
    static bool isWhisperModel(const Model& model);

    /// Paints the tile that the widget shows into `offered`.
    static void paint(QPainter& painter, const QRectF& offered, const std::optional<Model>& model,
                      const IntelligenceProvider& fallbackProvider, qreal cornerRadius, bool isLocked,
                      AppTheme appTheme, ColorScheme scheme);

    QSize sizeHint() const override { return {19, 19}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Model> m_model;
    IntelligenceProvider m_fallbackProvider;
    qreal m_cornerRadius;
    bool m_isLocked;
    AppTheme m_appTheme;
};

} // namespace velm
