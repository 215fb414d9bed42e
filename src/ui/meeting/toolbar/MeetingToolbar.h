#pragma once

#include "ui/meeting/toolbar/MeetingActionsMenu.h"
#include "ui/meeting/toolbar/MeetingToolbarLayout.h"
#include "ui/meeting/toolbar/MeetingToolbarPorts.h"
#include "ui/meeting/toolbar/MeetingToolbarStatus.h"
#include "ui/pickers/PickerDragState.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

class GlassIconButton;
class MeetingActionsButton;
class MeetingCloseButton;
class MeetingMenuContent;
class MeetingShareButton;
class MeetingToolbarMenu;
class MeetingPillWaveform;
class MeetingTemplateButton;
class MeetingTemplateManager;
class MeetingViewModel;
class MiniWaveform;
class NativeWindowButtons;

/// The strip, 47 points high, across the top of a meeting window: the window
/// buttons, the recording controls while a meeting records, the status in
/// the centre and, for a saved meeting, the actions and transcript buttons.
/// It asks before ending, discarding or deleting and tells the window while
/// a dialogue covers it. Main thread only.
class MeetingToolbar : public WidgetBase {
    Q_OBJECT
public:
    MeetingToolbar(MeetingViewModel& model, MeetingToolbarPorts ports, MeetingTemplateManager* templates = nullptr,
                   const MeetingPillWaveform* levels = nullptr, QWidget* parent = nullptr);
    ~MeetingToolbar() override;

    MeetingToolbarLayout layoutState() const { return m_layout; }
    MeetingToolbarStatus status() const;
    /// The centre group's rectangle and the trailing and leading groups' widths.
    QRectF centreRect() const { return m_centreRect; }
    qreal leadingWidth() const { return m_leadingWidth; }
    qreal trailingWidth() const { return m_trailingWidth; }

    void requestStopConfirmation();
    void requestDiscardConfirmation();
    void requestDeleteConfirmation();
    /// The dialogue on screen, if any.
    QMessageBox* openDialogue() const { return m_dialogue; }
    bool isModalPresented() const { return m_modalPresented; }

    void performAction(MeetingToolbarAction action);
    /// The agent manager published new agent states: an open actions menu
    /// names (and shows the logo of) the agent a hand-off would now reach.
    void agentsChanged();
    /// Hands a share draft of the displayed notes to the window's share
    /// sheet; nothing while the summary is not ready or blank.
    void shareSummary();
    /// A row of the template menu: a template key (empty for the default
    /// summary) or one of the menu's commands.
    void chooseTemplateRow(const QString& key);

    MeetingToolbarMenu* templateMenu() const { return m_templateMenu; }
    MeetingToolbarMenu* actionsMenu() const { return m_actionsMenu; }
    /// The tour's template list, shown in the window while the model asks.
    MeetingMenuContent* presentationTemplateList() const;

    NativeWindowButtons* windowButtons() const { return m_nativeButtons; }
    /// Where the window puts its own minimise button while a meeting records.
    QWidget* minimiseSlot() const { return m_minimiseSlot; }
    MeetingCloseButton* closeButton() const { return m_closeButton; }
    GlassIconButton* endButton() const { return m_end; }
    GlassIconButton* pauseButton() const { return m_pause; }
    GlassIconButton* discardButton() const { return m_discard; }
    MeetingTemplateButton* templateButton() const { return m_templateButton; }
    MeetingActionsButton* actionsButton() const { return m_actions; }
    MeetingShareButton* shareButton() const { return m_share; }
    GlassIconButton* transcriptButton() const { return m_transcript; }

    QSize sizeHint() const override;

signals:
    /// A share draft is about to be handed to the window, opened from the
    /// control at `globalFrame` (the card grows from there).
    void shareLaunched(const QRectF& globalFrame);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void relayout();
    void endRecording();
    void discardRecording();
    void syncModalPresented();
    void showDialogue(QMessageBox* box, bool* flag);
    QDateTime now() const;
    QFont statusFont(MeetingToolbarStatus::Style style) const;
    void setUpMenus();
    MeetingMenuContent* makeTemplateMenu(PickerDragState& dragState, bool presentation);
    MeetingMenuContent* makeActionsMenu(PickerDragState& dragState);
    MeetingActionsMenu::Agents agentState() const;
    QString preferredAgent() const;
    void syncPresentationList();
    void scheduleTick();
    void repaintStatusIfChanged(const QRect& before, const MeetingToolbarStatus& shown);
    static void fadePresentationList(MeetingMenuContent* list, bool appearing);

    MeetingViewModel& m_model;
    MeetingToolbarPorts m_ports;
    MeetingTemplateManager* m_templates;
    MeetingToolbarLayout m_layout;
    QTimer m_tick;
    // The status as last drawn or asked to be drawn.
    QString m_shownStatusText;
    MeetingToolbarStatus::Style m_shownStatusStyle = MeetingToolbarStatus::Style::timestamp;

    NativeWindowButtons* m_nativeButtons;
    QWidget* m_minimiseSlot;
    MeetingCloseButton* m_closeButton;
    QWidget* m_presentationMinimise;
    GlassIconButton* m_end;
    GlassIconButton* m_pause;
    GlassIconButton* m_discard;
    MiniWaveform* m_waveform = nullptr;
    MeetingTemplateButton* m_templateButton;
    MeetingShareButton* m_share;
    MeetingActionsButton* m_actions;
    GlassIconButton* m_transcript;
    MeetingToolbarMenu* m_templateMenu = nullptr;
    MeetingToolbarMenu* m_actionsMenu = nullptr;
    PickerDragState* m_presentationDrag = nullptr;
    QPointer<MeetingMenuContent> m_presentationList;
    QList<QPointer<MeetingMenuContent>> m_leavingLists;

    QRectF m_centreRect;
    QRectF m_statusRect;
    qreal m_leadingWidth = 0;
    qreal m_trailingWidth = 0;

    bool m_showStop = false;
    bool m_showDiscard = false;
    bool m_showDelete = false;
    bool m_modalPresented = false;
    QPointer<QMessageBox> m_dialogue;
};

} // namespace velm
