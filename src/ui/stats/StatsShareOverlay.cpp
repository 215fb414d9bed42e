/*
 * Ties the shared state to the overlay that hosts the share sheet. A payload leads to
 * presentSheet, and clearing it or asking to close leads to dismissSheet. m_rendered is set from
 * presenting until the overlay reports closed, so a new payload in between does not replace the
 * sheet.
 */
#include "ui/stats/StatsShareOverlay.h"

#include "ui/stats/DimmingOverlay.h"

namespace velm {

StatsShareOverlay::StatsShareOverlay(StatsShareState& state, QWidget* host, StatsShareSheet::Actions actions)
    : QObject(host), m_state(state), m_actions(std::move(actions)), m_overlay(new DimmingOverlay(host))
{
    m_overlay->setObjectName(QStringLiteral("StatsShareOverlay"));
    connect(&m_state, &StatsShareState::payloadChanged, this, [this] {
        if (m_state.payload() && !m_rendered)
            presentSheet();
        else if (!m_state.payload())
            dismissSheet();
    });
    connect(m_overlay, &DimmingOverlay::backdropClicked, this, &StatsShareOverlay::dismissSheet);
    connect(m_overlay, &DimmingOverlay::closed, this, [this] {
        // Reset before clearing the payload: that emits payloadChanged, whose handler calls
        // dismissSheet, which then returns at once.
        m_rendered.reset();
        // A payload set while the sheet was closing goes with the old one.
        m_state.setPayload(std::nullopt);
    });
    // A payload set before the connection was made sent no signal here.
    if (m_state.payload())
        presentSheet();
}

StatsShareSheet* StatsShareOverlay::sheet() const
{
    return qobject_cast<StatsShareSheet*>(m_overlay->sheet());
}

void StatsShareOverlay::presentSheet()
{
    m_rendered = m_state.payload();
    auto* sheet = new StatsShareSheet(m_rendered->stats, m_rendered->isAllTime, m_actions);
    connect(sheet, &StatsShareSheet::closeRequested, this, &StatsShareOverlay::dismissSheet);
    m_overlay->present(sheet, StatsShareSheet::kSheetSize);
    // The sheet needs the focus to receive Escape.
    sheet->setFocus(Qt::OtherFocusReason);
}

void StatsShareOverlay::dismissSheet()
{
    if (!m_rendered)
        return;
    m_overlay->close(kCloseMilliseconds);
}

} // namespace velm
