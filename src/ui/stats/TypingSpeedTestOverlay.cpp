/*
 * Keeps a dimming overlay in step with a shared presentation state, in both directions. Turning
 * the state on builds a new sheet and turning it off closes the overlay; the overlay's closed
 * signal writes false back, so a close that began on screen clears the state too.
 */
#include "ui/stats/TypingSpeedTestOverlay.h"

#include "ui/stats/DimmingOverlay.h"
#include "ui/stats/StatsShareState.h"
#include "ui/stats/TypingSpeedSheet.h"

namespace velm {

TypingSpeedTestOverlay::TypingSpeedTestOverlay(TypingSpeedTestState& state, UserDefaults& defaults, QWidget* host,
                                               SecondTicker* ticker)
    : QObject(host), m_state(state), m_defaults(defaults), m_ticker(ticker), m_overlay(new DimmingOverlay(host))
{
    m_overlay->setObjectName(QStringLiteral("TypingSpeedTestOverlay"));
    connect(&m_state, &TypingSpeedTestState::isPresentedChanged, this, [this] {
        if (m_state.isPresented())
            present();
        else
            close();
    });
    connect(m_overlay, &DimmingOverlay::closed, this, [this] { m_state.setPresented(false); });
    // The state may already be on at construction, and no change signal would follow for it.
    if (m_state.isPresented())
        present();
}

TypingSpeedSheet* TypingSpeedTestOverlay::sheet() const
{
    return qobject_cast<TypingSpeedSheet*>(m_overlay->sheet());
}

void TypingSpeedTestOverlay::present()
{
    // A repeated request must not build a second sheet over a running test.
    if (m_overlay->isShown())
        return;
    auto* sheet = new TypingSpeedSheet(m_defaults, m_ticker);
    connect(sheet, &TypingSpeedSheet::closeRequested, this, &TypingSpeedTestOverlay::close);
    const int width = std::min(TypingSpeedSheet::kMaxWidth, std::max(320, m_overlay->parentWidget()->width() - 48));
    m_overlay->present(sheet, QSize(width, TypingSpeedSheet::kHeight));
}

void TypingSpeedTestOverlay::close()
{
    m_overlay->close(0);
}

} // namespace velm
