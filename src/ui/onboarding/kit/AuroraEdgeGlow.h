#pragma once

#include "ui/aurora/AuroraConfig.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

class AuroraView;
class OnboardingKnobs;

/// The onboarding's backdrop: an aurora hanging down from the top edge,
/// configured from the knobs and redrawn on any knob change. `toned` dims
/// it (light pages); `respondsToHover` lets a boosting continue button's
/// hover swell it. Takes no pointer events.
class AuroraEdgeGlow : public WidgetBase {
    Q_OBJECT
public:
    AuroraEdgeGlow(OnboardingKnobs& knobs, QWidget* parent = nullptr);

    void setToned(bool toned);
    bool isToned() const { return m_toned; }
    void setRespondsToHover(bool responds);
    bool respondsToHover() const { return m_respondsToHover; }

    AuroraView& aurora() { return *m_aurora; }
    /// The processor path's image is this many times smaller per side.
    static constexpr int kProcessorDivisor = 4;

    /// The aurora configuration for these knobs and flags.
    static AuroraConfig makeConfig(const OnboardingKnobs& knobs, bool dark, bool toned, bool respondsToHover);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    OnboardingKnobs& m_knobs;
    AuroraView* m_aurora;
    bool m_toned = false;
    bool m_respondsToHover = false;
};

} // namespace velm
