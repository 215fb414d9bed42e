#pragma once

#include "ui/debug/InspectorPanels.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QPushButton;
class QSlider;

namespace velm {

class DebugWindowManager;

/// The Inspector tab: Start/Stop, the refresh-rate slider (applied when a
/// drag starts and ends), the snapshot's time and error, and the panels.
class InspectorTab : public WidgetBase {
    Q_OBJECT
public:
    static constexpr double kMinimumRate = 0.1;
    static constexpr double kMaximumRate = 5.0;
    static constexpr double kRateStep = 0.25;

    /// `refreshRateSlider` and `actionFeedback` are the root view's state.
    InspectorTab(DebugWindowManager& manager, double& refreshRateSlider, DebugActionsPanel::Dependencies actions,
                 QString& actionFeedback, QWidget* parent = nullptr);

    /// The slider's value on the step grid from the lower bound.
    static double snappedRate(double seconds);
    QPushButton& startStopButton() const { return *m_startStop; }
    QSlider& slider() const { return *m_slider; }
    DebugActionsPanel& actionsPanel() const { return *m_actions; }
    /// The slider moved to `seconds` (only the label follows).
    void moveSlider(double seconds);
    /// A drag of the slider started or ended: the manager takes its value.
    void applySlider();

private:
    void refresh();

    DebugWindowManager& m_manager;
    double& m_refreshRateSlider;
    QPushButton* m_startStop;
    QSlider* m_slider;
    QLabel* m_rateLabel;
    QLabel* m_error;
    QLabel* m_time;
    DebugActionsPanel* m_actions;
    ActiveApplicationPanel* m_application;
    SelectedTextPanel* m_selection;
    ClipboardPanel* m_clipboard;
    FocusedElementPanel* m_element;
    FocusedContentPanel* m_content;
};

} // namespace velm
