#pragma once

#include "ui/aurora/AuroraView.h"

namespace velm {

/// The meeting window's processing glow: light rising from the bottom edge
/// while the notes are written, blooming away when they land. Half the
/// device resolution, up to 60 frames a second (30 accepted), the
/// appearance's palette. The owner binds `setPaused` to the window's
/// transition and `setCompleting` to the completion. Takes no pointer
/// events. Main thread only.
class AuroraProcessing : public AuroraView {
    Q_OBJECT
public:
    explicit AuroraProcessing(QWidget* parent = nullptr, Backend backend = Backend::openGlWhereAvailable);

    /// The glow's configuration for the light or the dark appearance.
    static AuroraConfig auroraConfig(bool light);

    static constexpr int kFramesPerSecond = 60;
    static constexpr qreal kRenderScale = 0.5;
};

} // namespace velm
