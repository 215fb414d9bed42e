#pragma once

#include "modes/ModeTypes.h"
#include "ui/pickers/PickerDragState.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

class QLabel;

namespace velm {

class NotificationCenter;
class Panel;
class PanelEnvironment;
class PickerPressDragTrigger;
class VelmoPickerPanel;

/// Chooses a mode preset (a mode type): a button with the preset's name
/// (or "Select a preset", or a custom label) that opens the generic picker
/// panel under itself with one row per offered type: an icon tile, the
/// name and "Recommended" on the message type; a hovered row shows the
/// type's description beside the panel. A click on a row, or a press
/// dragged onto a row and released there, chooses it; `presetChosen` tells
/// the owner of every choice. Every opening builds a new panel named
/// "<id>-<n>", n being the window moves seen so far. Main thread only.
class VelmoPresetPicker : public WidgetBase {
    Q_OBJECT
public:
    struct Dependencies {
        NotificationCenter& notifications;
        PanelEnvironment* panelEnvironment = nullptr;
    };

    struct Options {
        QString id;
        bool labelStyleOn = true;
        std::optional<qreal> labelWidth = 150;
        qreal panelWidth = 200;
        std::optional<qreal> panelHeight;
        /// Shown in place of the preset's name, whatever the selection.
        std::optional<QString> customLabel;
        qreal shadowRadius = 10;
        qreal panelVerticalGap = 5;
    };

    VelmoPresetPicker(Dependencies dependencies, Options options, std::optional<ModeType> selection = std::nullopt,
                      QWidget* parent = nullptr);
    ~VelmoPresetPicker() override;

    /// The offered presets in their order (meeting is never offered).
    static const QList<ModeType>& offeredPresets();
    static bool isRecommended(ModeType type);

    QString id() const { return m_options.id; }
    std::optional<ModeType> selection() const { return m_selection; }
    void setSelection(std::optional<ModeType> selection);
    /// The button's text now.
    QString labelText() const;
    quint64 windowMoveCount() const { return m_windowMoves; }

    Panel* panel() const;
    VelmoPickerPanel* panelView() const;
    PickerDragState& dragState() { return m_dragState; }
    PickerPressDragTrigger& trigger() const { return *m_trigger; }
    bool isOpen() const;

    void openPanel();
    void closePanel();
    /// The user's choice of `type`: selects it and tells the owner.
    void choose(ModeType type);

    QSize sizeHint() const override;

signals:
    void selectionChanged();
    /// A choice made through the picker (a row click or a release over a row).
    void presetChosen(ModeType type);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    /// Space, Return and Down open the panel, whose keys then choose.
    void keyPressEvent(QKeyEvent* event) override;

private:
    Dependencies m_deps;
    Options m_options;
    std::optional<ModeType> m_selection;
    quint64 m_windowMoves = 0;
    PickerDragState m_dragState;
    PickerPressDragTrigger* m_trigger;
    QPointer<Panel> m_panel;
    /// Panels closed or fading out, not yet deleted.
    QList<QPointer<Panel>> m_leavingPanels;
    QPointer<VelmoPickerPanel> m_panelView;
    bool m_hovering = false;
};

/// The hover card of a preset row: the type's description, wrapped.
class PresetHoverCard : public WidgetBase {
    Q_OBJECT
public:
    explicit PresetHoverCard(ModeType type, QWidget* parent = nullptr);
    QString text() const;

private:
    QLabel* m_text;
};

} // namespace velm
