/*
 * Holds the settings of one provider tile and hands them to LogoTilePainter on each paint. The
 * setters and a change of the shared theme preference only store the new value and schedule a
 * repaint.
 */
#include "ui/content/IntelligenceLogo.h"

#include "ui/content/AppThemePreference.h"
#include "ui/content/LogoTilePainter.h"

#include <QPainter>

namespace velm {

IntelligenceLogo::IntelligenceLogo(IntelligenceProvider provider, qreal cornerRadius, bool isLocked,
                                   bool isWhisperModel, qreal scale, QWidget* parent)
    : WidgetBase(parent), m_provider(std::move(provider)), m_cornerRadius(cornerRadius), m_isLocked(isLocked),
      m_isWhisperModel(isWhisperModel), m_scale(scale), m_appTheme(AppThemePreference::shared().current())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&AppThemePreference::shared(), &AppThemePreference::didChange, this, [this] {
        m_appTheme = AppThemePreference::shared().current();
        update();
    });
}

void IntelligenceLogo::setProvider(const IntelligenceProvider& provider)
{
    m_provider = provider;
    update();
}

void IntelligenceLogo::setLocked(bool locked)
{
    m_isLocked = locked;
    update();
}

void IntelligenceLogo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Theme preference and colour scheme travel separately: the preference picks the Whisper
    // tile's gradient, while the scheme, read from the palette at paint time, resolves the
    // provider's colours.
    LogoTilePainter::paint(
        p, rect(),
        LogoTilePainter::ProviderTile{m_provider, m_cornerRadius, m_isLocked, m_isWhisperModel, m_scale, m_appTheme},
        colorSchemeOf(palette()));
}

} // namespace velm
