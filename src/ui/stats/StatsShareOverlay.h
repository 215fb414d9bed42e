#pragma once

#include "ui/stats/StatsShareSheet.h"
#include "ui/stats/StatsShareState.h"

#include <QObject>

#include <optional>

namespace velm {

class DimmingOverlay;

/// Shows the share sheet over the settings window while the shared state
/// holds a payload, and clears the payload when the sheet has closed.
class StatsShareOverlay : public QObject {
    Q_OBJECT
public:
    static constexpr int kCloseMilliseconds = 150;

    StatsShareOverlay(StatsShareState& state, QWidget* host, StatsShareSheet::Actions actions);

    DimmingOverlay* overlay() const { return m_overlay; }
    StatsShareSheet* sheet() const;
    /// Close button, Escape and backdrop clicks; a second call while closing does nothing.
    void dismissSheet();

private:
    void presentSheet();

    StatsShareState& m_state;
    StatsShareSheet::Actions m_actions;
    DimmingOverlay* m_overlay;
    std::optional<StatsShareState::Payload> m_rendered;
};

} // namespace velm
