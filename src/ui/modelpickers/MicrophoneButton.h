#pragma once

#include "ui/modelpickers/MicrophoneButtonState.h"
#include "ui/pickers/PickerDragState.h"

#include <QPointer>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;

namespace velm {

class GlassCircleButton;
class InputDeviceMenuModel;
class InputDeviceMenuView;
class Panel;
class PanelEnvironment;
class PickerPressDragTrigger;

/// The settings top bar's microphone control: a 28-point glass circle with
/// the current microphone's symbol and, beside it, the device's name while
/// hovered, while its menu is open and for 2 seconds after the menu closed.
/// A press opens the input-device menu just under the circle, driven by
/// press-and-drag; a choice goes through the device manager, and the owner
/// calls `refresh()` when the manager announces a change. Main thread only.
class MicrophoneButton : public WidgetBase {
    Q_OBJECT
public:
    static constexpr auto kPanelIdentifier = "VelmoPickerPanel-home-audio-device";
    static constexpr qreal kShadowRadius = 10;
    static constexpr qreal kGap = 5;

    struct Dependencies {
        InputDeviceMenuModel& menu;
        DelayScheduler& scheduler;
        PanelEnvironment* panelEnvironment = nullptr;
    };

    explicit MicrophoneButton(Dependencies dependencies, QWidget* parent = nullptr);
    ~MicrophoneButton() override;

    /// Reads the device manager again (the list or the choice changed).
    void refresh();

    const MicrophoneButtonState& state() const { return m_state; }
    GlassCircleButton& circle() const { return *m_circle; }
    QLabel& nameLabel() const { return *m_name; }
    PickerDragState& dragState() { return m_drag; }
    PickerPressDragTrigger& trigger() const { return *m_trigger; }
    /// The menu's panel while it is open; null otherwise.
    Panel* panel() const;
    InputDeviceMenuView* menuView() const;
    InputDeviceMenuModel& menu() const { return m_deps.menu; }

    /// Opens the menu under the circle, as a press does.
    void open();
    /// Chooses the row `option`, as a release on it does.
    void select(const QVariant& option);

protected:
    void changeEvent(QEvent* event) override;

private:
    void close();
    void registerRowFrames();
    void updateLook();

    Dependencies m_deps;
    MicrophoneButtonState m_state;
    PickerDragState m_drag;
    GlassCircleButton* m_circle = nullptr;
    QLabel* m_name = nullptr;
    PickerPressDragTrigger* m_trigger = nullptr;
    QPointer<Panel> m_panel;
    QPointer<InputDeviceMenuView> m_menuView;
};

} // namespace velm
