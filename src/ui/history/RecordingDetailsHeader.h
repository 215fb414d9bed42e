#pragma once

#include "history/Recording.h"
#include "ui/history/RecordingDisplayMode.h"
#include "ui/pickers/PickerDragState.h"

#include <QPointer>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QHBoxLayout;

namespace velm {

class AnimatedCopyButton;
class DeleteRecordingButton;
class DisplayModePicker;
class HeaderSymbolButton;
class HistoryManager;
class ModeManager;
class NotificationCenter;
class Panel;
class PanelEnvironment;
class PasteClipboard;
class PickerPressDragTrigger;
class VelmoModeReprocessPicker;

/// The row above a recording's transcript: the display-mode picker (when
/// there is a model result or there are speaker blocks), then copy, process
/// again (a floating mode panel opened by press-and-drag), show info and
/// delete. It keeps no processing state: choosing a mode hands the
/// recording's audio to the application. Main thread only.
class RecordingDetailsHeader : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kHitTargetSize = 32;
    static constexpr int kProcessingPanelWidth = 220;
    static constexpr int kProcessingPanelShadowRadius = 10;
    static constexpr int kProcessingPanelGap = 5;
    static constexpr int kTopPadding = 30;

    struct Dependencies {
        HistoryManager& history;
        ModeManager& modes;
        NotificationCenter& notifications;
        PasteClipboard& clipboard;
        PanelEnvironment* panelEnvironment = nullptr;
    };

    RecordingDetailsHeader(Dependencies dependencies, Recording recording, DisplayMode mode, QWidget* parent = nullptr);
    ~RecordingDetailsHeader() override;

    /// Height of the mode panel's content for `modeCount` modes.
    static qreal processingPanelContentHeight(int modeCount);

    const Recording& recording() const { return m_recording; }
    DisplayMode displayMode() const { return m_displayMode; }
    /// From the owner: switches the picker without telling back.
    void setDisplayMode(DisplayMode mode);
    void setMultipleSelected(bool multipleSelected);
    bool multipleSelected() const { return m_multipleSelected; }
    /// The text "Copy transcript" copies now.
    QString copyText() const;
    bool showsDisplayModePicker() const;

    DisplayModePicker* picker() const { return m_picker; }
    AnimatedCopyButton* copyButton() const { return m_copy; }
    HeaderSymbolButton* processAgainButton() const { return m_processAgain; }
    HeaderSymbolButton* infoButton() const { return m_info; }
    DeleteRecordingButton* deleteButton() const { return m_delete; }
    PickerPressDragTrigger& trigger() const { return *m_trigger; }
    PickerDragState& dragState() { return m_drag; }
    /// The mode panel while it is open.
    Panel* processingPanel() const;
    VelmoModeReprocessPicker* processingPicker() const;

    void openProcessingPanel();
    void closeProcessingPanel();

signals:
    void displayModeChanged(DisplayMode mode);
    void showInfoRequested(const Recording& recording);
    /// The user confirmed the deletion.
    void deleteConfirmed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void rebuildPicker();
    void updateProcessAgainLook();
    void installScrollMonitor();
    void removeScrollMonitor();

    Dependencies m_deps;
    Recording m_recording;
    DisplayMode m_displayMode;
    bool m_multipleSelected = false;
    bool m_scrollMonitor = false;
    QHBoxLayout* m_row;
    DisplayModePicker* m_picker = nullptr;
    AnimatedCopyButton* m_copy;
    HeaderSymbolButton* m_processAgain;
    HeaderSymbolButton* m_info;
    DeleteRecordingButton* m_delete;
    PickerDragState m_drag;
    PickerPressDragTrigger* m_trigger;
    QPointer<Panel> m_panel;
    QPointer<VelmoModeReprocessPicker> m_modeList;
};

} // namespace velm
