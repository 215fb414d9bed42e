/*
 * Chooses which logo tile stands for a model and hands the drawing to LogoTilePainter. The choice
 * sits in the static paint(), which the widget's own paintEvent calls with its stored state and
 * which ModelDownloadProgressLogo calls for its layer, so both show the same tile.
 */
#include "ui/content/ModelLogo.h"

#include "ui/content/AppThemePreference.h"
#include "ui/content/LogoTilePainter.h"

#include <QPainter>

namespace velm {

namespace {
// Share of the tile side that the glyph takes: 15 points on a 20-point tile.
constexpr qreal kGlyphScale = 0.75;
}

ModelLogo::ModelLogo(std::optional<Model> model, IntelligenceProvider fallbackProvider, qreal cornerRadius,
                     bool isLocked, QWidget* parent)
    : WidgetBase(parent), m_model(std::move(model)), m_fallbackProvider(std::move(fallbackProvider)),
      m_cornerRadius(cornerRadius), m_isLocked(isLocked), m_appTheme(AppThemePreference::shared().current())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The theme is kept as a member and passed to each paint, so a change has to refresh the copy
    // before the repaint. Naming `this` as context ends the connection with the widget.
    connect(&AppThemePreference::shared(), &AppThemePreference::didChange, this, [this] {
        m_appTheme = AppThemePreference::shared().current();
        update();
    });
}

void ModelLogo::setModel(std::optional<Model> model)
{
    m_model = std::move(model);
    update();
}

void ModelLogo::setLocked(bool locked)
{
    m_isLocked = locked;
    update();
}

IntelligenceProvider ModelLogo::logoProvider(const Model& model)
{
    return model.isCloud() ? model.provider : model.format;
}

bool ModelLogo::isWhisperModel(const Model& model)
{
    return model.isLocalOpenAIFormatModel();
}

// Needs no widget: everything that affects the tile comes in as an argument, so a caller can paint
// into any device.
void ModelLogo::paint(QPainter& painter, const QRectF& offered, const std::optional<Model>& model,
                      const IntelligenceProvider& fallbackProvider, qreal cornerRadius, bool isLocked,
                      AppTheme appTheme, ColorScheme scheme)
{
    // Tested first because the branches below dereference the model. With no model the Whisper
    // flag is false, so the fallback keeps its provider's normal look.
    if (!model) {
        LogoTilePainter::paint(
            painter, offered,
            LogoTilePainter::ProviderTile{fallbackProvider, cornerRadius, isLocked, false, kGlyphScale, appTheme},
            scheme);
    } else if (!model->showsProviderLogo()) {
        // This tile takes neither theme nor colour scheme, so it is the same in dark and light.
        LogoTilePainter::paint(painter, offered, LogoTilePainter::K4Tile{cornerRadius, isLocked});
    } else {
        LogoTilePainter::paint(painter, offered,
                               LogoTilePainter::ProviderTile{logoProvider(*model), cornerRadius, isLocked,
                                                             isWhisperModel(*model), kGlyphScale, appTheme},
                               scheme);
    }
}

void ModelLogo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The scheme is read from the palette at each paint, so no copy of it can go stale.
    paint(p, rect(), m_model, m_fallbackProvider, m_cornerRadius, m_isLocked, m_appTheme, colorSchemeOf(palette()));
}

} // namespace velm
