#pragma once

#include "ui/pickers/PickerDragState.h"

#include <QPointer>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

class InputDeviceMenuModel;
class InputDeviceMenuView;
class Panel;
class PanelEnvironment;
class PickerPressDragTrigger;

/// Turns a label of the owner's into a press-and-drag picker of the input
/// device: a press on the label opens the input-device menu in a panel
/// just under it (lined up with the label's leading or trailing edge),
/// dragging highlights its rows and a release over a row chooses it; a
/// click opens the menu for ordinary clicking. The choice goes through the
/// device manager. The panel closes when the picker leaves the screen.
/// Main thread only.
class VelmoAudioDevicePicker : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kShadowRadius = 10;
    static constexpr qreal kGap = 5;

    struct Dependencies {
        InputDeviceMenuModel& menu;
        PanelEnvironment* panelEnvironment = nullptr;
    };

    /// `label` becomes the picker's child and fills it. `alignment`
    /// Qt::AlignLeading lines the menu up with the label's leading edge;
    /// anything else with its trailing edge.
    VelmoAudioDevicePicker(Dependencies dependencies, QString id, Qt::Alignment alignment, QWidget* label,
                           QWidget* parent = nullptr);
    ~VelmoAudioDevicePicker() override;

    QString id() const { return m_id; }
    QWidget* label() const { return m_label; }
    InputDeviceMenuModel& menu() const { return m_deps.menu; }
    /// Reads the device manager again (the list or the choice changed).
    void refresh();

    Panel* panel() const;
    InputDeviceMenuView* menuView() const;
    PickerDragState& dragState() { return m_drag; }
    PickerPressDragTrigger& trigger() const { return *m_trigger; }

    void open();
    void close();
    void select(const QVariant& option);

protected:
    void hideEvent(QHideEvent* event) override;
    /// Space, Return or Down opens the menu, as a click does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void registerRowFrames();

    Dependencies m_deps;
    QString m_id;
    Qt::Alignment m_alignment;
    QWidget* m_label;
    PickerDragState m_drag;
    PickerPressDragTrigger* m_trigger = nullptr;
    QPointer<Panel> m_panel;
    QPointer<InputDeviceMenuView> m_menuView;
};

} // namespace velm
