#pragma once

#include "ui/panel/Panel.h"
#include "ui/recording/InputDeviceMenuModel.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <optional>

namespace velm {

class PanelEnvironment;
class InputDeviceMenuView;

/// Where the device menu's panel goes, in screen coordinates (y down).
struct InputDeviceMenuPlacement {
    QPointF panelTopLeft;
    bool below = true;
    std::optional<QRectF> excludeFrame;
};

/// Under the anchor when the menu fits above the screen's lower edge, else
/// over it, 4 points away; the menu's right edge on the reference rectangle's
/// right edge. `window` is the owner's frame on screen, `anchor` and
/// `excluded` are in the window; `inset` is the panel's shadow margin.
InputDeviceMenuPlacement placeInputDeviceMenu(QRectF window, std::optional<QRectF> anchor,
                                              std::optional<QRectF> excluded, bool alignTrailing, QSizeF panelSize,
                                              qreal inset, std::optional<QRectF> screenArea);

/// Shows the input-device menu in a floating panel attached to one of the
/// application's windows, found by its identifier, and closes it after a
/// choice, when the recording window closes, when the silent-microphone
/// warning is cleared and when the panel closes by itself. Follows the
/// owner window's moves while open. Main thread only.
class InputDevicePickerPresenter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isShown READ isShown NOTIFY isShownChanged)
public:
    static constexpr auto kPanelIdentifier = "BottomBarAudioDevice";
    static constexpr double kFadeDuration = 0.18;

    explicit InputDevicePickerPresenter(InputDeviceMenuModel& model, PanelEnvironment* environment = nullptr,
                                        QObject* parent = nullptr);
    ~InputDevicePickerPresenter() override;

    bool isShown() const { return m_shown; }
    Panel* panel() const { return m_panel; }
    InputDeviceMenuModel& model() const { return m_model; }

    /// Opens the menu, replacing an open one at once.
    void present(std::optional<QRectF> anchorRect, std::optional<QRectF> excludedRect, bool alignTrailing,
                 const QString& windowIdentifier);
    /// The device button's click: closes an open menu, else opens it.
    void toggle(std::optional<QRectF> anchorRect, std::optional<QRectF> excludedRect, bool alignTrailing,
                const QString& windowIdentifier);
    void dismiss();
    /// The devices, the choice, the exclusions or the stars changed: an open
    /// menu reads them again.
    void refreshMenu();
    /// The silent-microphone warning came or went; its end closes the menu.
    void silentMicWarningChanged(bool pending);

signals:
    void isShownChanged(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setShown(bool shown);
    void place();
    /// The menu grew or shrank with its rows: the panel follows.
    void fitPanel();

    InputDeviceMenuModel& m_model;
    PanelEnvironment* m_environment;
    QPointer<Panel> m_panel;
    QPointer<InputDeviceMenuView> m_menu;
    QPointer<QWidget> m_owner;
    std::optional<QRectF> m_anchor;
    std::optional<QRectF> m_excluded;
    bool m_alignTrailing = true;
    bool m_shown = false;
};

} // namespace velm
