/*
 * Builds a recording's row of controls and runs the floating panel that offers modes for
 * processing it again. Buttons report through signals or callbacks, while a press-drag trigger
 * opens and closes the panel and delivers the choice through functions set in the constructor. The
 * panel, its mode list and an event filter on the application belong together: openProcessingPanel
 * sets them up after taking down an earlier set, and closeProcessingPanel, the panel's closed
 * signal and the destructor take them down. The display mode picker is rebuilt when the history
 * reports changed segments and exists only when there is something to choose.
 */
#include "ui/history/RecordingDetailsHeader.h"

#include "history/HistoryManager.h"
#include "modes/ModeManager.h"
#include "ui/history/AnimatedCopyButton.h"
#include "ui/history/DisplayModePicker.h"
#include "ui/history/HeaderSymbolButton.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/PanelStyle.h"
#include "ui/panel/Panel.h"
#include "ui/panel/PanelEnvironment.h"
#include "ui/panel/PanelGeometry.h"
#include "ui/pickers/PickerPressDragTrigger.h"
#include "ui/pickers/VelmoModeReprocessPicker.h"
#include "util/Logger.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace details_header {

/// The mode list on the floating panel's plate, with the shadow's margin.
class ReprocessPanelPlate : public WidgetBase {
public:
    // The plate becomes the list's parent and so its owner, and its size is the list plus the
    // shadow's margins. The height is rounded up, so 200.3 becomes 201 and no fraction of a row is
    // cut off.
    ReprocessPanelPlate(VelmoModeReprocessPicker* list, int width, qreal height, int shadowRadius)
        : m_shadow{qreal(shadowRadius)}
    {
        setAttribute(Qt::WA_TranslucentBackground);
        const QMargins margins = m_shadow.margins();
        list->setParent(this);
        list->setGeometry(margins.left(), margins.top(), width, int(std::ceil(height)));
        setFixedSize(width + margins.left() + margins.right(),
                     int(std::ceil(height)) + margins.top() + margins.bottom());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Takes off the margins the constructor added, which leaves exactly the list's rectangle
        // and keeps the space around it for the shadow.
        const QRectF plate = QRectF(rect()).marginsRemoved(QMarginsF(m_shadow.margins()));
        const PanelStyle style{8};
        m_shadow.paint(painter, plate, 8);
        style.paintOutlineShadow(painter, plate);
        style.paintBackground(painter, plate, colorSchemeOf(palette()));
    }

private:
    PanelShadow m_shadow;
};

// No metadata, no result and an empty result all count as none; the order of the checks keeps a
// null metadata pointer from being followed.
bool hasLlmResult(const Recording& recording)
{
    return recording.metadata && recording.metadata->llmResult && !recording.metadata->llmResult->isEmpty();
}

// One segment with a speaker is enough; an empty list gives false.
bool hasSpeakers(const std::vector<HistorySegment>& segments)
{
    return std::any_of(segments.begin(), segments.end(), [](const HistorySegment& s) { return s.speaker.has_value(); });
}

} // namespace details_header

RecordingDetailsHeader::RecordingDetailsHeader(Dependencies dependencies, Recording recording, DisplayMode mode,
                                               QWidget* parent)
    : WidgetBase(parent), m_deps(dependencies), m_recording(std::move(recording)), m_displayMode(mode),
      m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(0, kTopPadding, 0, 0);
    // The stretch pushes the buttons to the far end; rebuildPicker later inserts the picker at
    // index 0, in front of it.
    m_row->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    m_row->addLayout(buttons);

    // The button gets a callback instead of a fixed text, so each call reads the display mode and
    // segments of that moment.
    m_copy = new AnimatedCopyButton(
        m_deps.clipboard, [this] { return copyText(); }, {13, 18, kHitTargetSize},
        QCoreApplication::translate("RecordingDetailsHeader", "Copy transcript"), this);
    m_processAgain =
        new HeaderSymbolButton(QStringLiteral("gobackward"), 13, kHitTargetSize,
                               QCoreApplication::translate("RecordingDetailsHeader", "Process again"), this);
    m_processAgain->setOverlaySymbol(QStringLiteral("sparkles"), 6);
    m_info = new HeaderSymbolButton(QStringLiteral("info.circle"), 13, kHitTargetSize,
                                    QCoreApplication::translate("RecordingDetailsHeader", "Show info"), this);
    m_delete = new DeleteRecordingButton([this] { emit deleteConfirmed(); }, 13, kHitTargetSize, this);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_processAgain);
    buttons->addWidget(m_info);
    buttons->addWidget(m_delete);

    connect(m_info, &HeaderSymbolButton::clicked, this, [this] { emit showInfoRequested(m_recording); });

    m_trigger = new PickerPressDragTrigger(m_processAgain, m_drag);
    m_trigger->setParent(this);
    // Read anew at each call, so the trigger gets null while no panel is open.
    m_trigger->panel = [this] { return m_panel.data(); };
    m_trigger->open = [this] { openProcessingPanel(); };
    m_trigger->close = [this] { closeProcessingPanel(); };
    m_trigger->select = [this](const QVariant& option) {
        // With neither metadata nor a folder the choice is dropped.
        if (m_recording.metadata || !m_recording.folderPath.isEmpty())
            VelmoModeReprocessPicker::reprocess(m_recording.folderPath, option.toString(), m_deps.modes,
                                                m_deps.notifications);
    };

    connect(&m_deps.history, &HistoryManager::selectedRecordingSegmentsChanged, this,
            &RecordingDetailsHeader::rebuildPicker);
    // Covers the segments the history already holds; the connection above covers later changes.
    rebuildPicker();
    updateProcessAgainLook();
}

// The panel is not a child of this widget, so it has to be deleted here. Disconnecting first keeps
// a closed signal sent during the deletion from reaching a header that is being destroyed.
RecordingDetailsHeader::~RecordingDetailsHeader()
{
    removeScrollMonitor();
    if (m_panel) {
        m_panel->disconnect(this);
        delete m_panel.data();
    }
}

Panel* RecordingDetailsHeader::processingPanel() const
{
    return m_panel.data();
}

VelmoModeReprocessPicker* RecordingDetailsHeader::processingPicker() const
{
    return m_modeList.data();
}

qreal RecordingDetailsHeader::processingPanelContentHeight(int modeCount)
{
    return VelmoModeReprocessPicker::panelHeight(modeCount);
}

QString RecordingDetailsHeader::copyText() const
{
    return velm::copyText(m_recording, m_displayMode, m_deps.history.selectedRecordingSegments());
}

// Without a model result and without segments there is only one text to show, so no picker is
// needed.
bool RecordingDetailsHeader::showsDisplayModePicker() const
{
    return details_header::hasLlmResult(m_recording) || !m_deps.history.selectedRecordingSegments().empty();
}

void RecordingDetailsHeader::rebuildPicker()
{
    // The destroyed picker also leaves the row's layout. The pointer is cleared before the early
    // return, so setDisplayMode cannot reach a deleted widget.
    delete m_picker;
    m_picker = nullptr;
    if (!showsDisplayModePicker())
        return;
    m_picker =
        new DisplayModePicker(m_displayMode, details_header::hasSpeakers(m_deps.history.selectedRecordingSegments()),
                              details_header::hasLlmResult(m_recording), this);
    connect(m_picker, &DisplayModePicker::displayModeChosen, this, [this](DisplayMode mode) {
        // Stored before the signal goes out, so a receiver that asks for copyText already gets the
        // new mode's text.
        m_displayMode = mode;
        emit displayModeChanged(mode);
    });
    m_row->insertWidget(0, m_picker, 0, Qt::AlignVCenter);
}

void RecordingDetailsHeader::setDisplayMode(DisplayMode mode)
{
    // Kept even without a picker: copyText reads it, and rebuildPicker hands it to the next
    // picker.
    m_displayMode = mode;
    if (m_picker)
        m_picker->setDisplayMode(mode);
}

void RecordingDetailsHeader::setMultipleSelected(bool multipleSelected)
{
    m_multipleSelected = multipleSelected;
    m_copy->setEnabled(!multipleSelected);
    // The trigger has a switch of its own beside the button's enabled state, so both are set on
    // each change.
    m_trigger->enabled = !multipleSelected;
    updateProcessAgainLook();
}

void RecordingDetailsHeader::updateProcessAgainLook()
{
    // The tint follows the panel's visibility, so this has to run after each step that shows,
    // closes or forgets the panel.
    const bool open = m_panel && m_panel->isVisible();
    m_processAgain->setTint(open ? std::optional<QColor>(systemBlue()) : std::nullopt);
    // Drawn at 0.4 while several recordings are selected.
    m_processAgain->setEnabled(!m_multipleSelected);
}

void RecordingDetailsHeader::openProcessingPanel()
{
    // An open panel is replaced, so there is at most one, and the drag state is cleared before the
    // new list receives it.
    closeProcessingPanel();
    m_drag.reset();
    const QString id =
        QStringLiteral("mode-reprocess-picker-") + m_recording.id.toString(QUuid::WithoutBraces).toUpper();
    // An empty mode name is passed on as no name at all.
    const std::optional<QString> modeName = m_recording.metadata && !m_recording.metadata->modeName.isEmpty()
                                                ? std::optional<QString>(m_recording.metadata->modeName)
                                                : std::nullopt;
    // Closing only schedules the panel's deletion, so the list can outlive this header for a
    // moment; the guarded pointer turns a late callback into nothing.
    auto* list = new VelmoModeReprocessPicker(
        id, m_recording.folderPath, modeName, m_drag,
        [self = QPointer<RecordingDetailsHeader>(this)] {
            if (self)
                self->closeProcessingPanel();
        },
        m_deps.modes, m_deps.notifications);
    m_modeList = list;
    auto* plate = new details_header::ReprocessPanelPlate(
        list, kProcessingPanelWidth, processingPanelContentHeight(int(m_deps.modes.modes().size())),
        kProcessingPanelShadowRadius);
    PanelEnvironment& environment = m_deps.panelEnvironment ? *m_deps.panelEnvironment : PanelEnvironment::shared();
    auto* panel = new Panel(std::nullopt, false, plate, environment);
    panel->setObjectName(id);
    panel->setSwallowsDismissalClicks(true);
    m_panel = panel;
    // Reached only when the panel closes by other means, since closeProcessingPanel disconnects
    // before it closes. The comparison ignores a panel that is no longer the current one.
    connect(panel, &Panel::closed, this, [this, panel] {
        // A click outside closed it: forget it without closing again.
        if (m_panel != panel)
            return;
        m_panel = nullptr;
        m_modeList = nullptr;
        // Deferred because the panel is still in the middle of sending this signal.
        panel->deleteLater();
        removeScrollMonitor();
        updateProcessAgainLook();
    });
    installScrollMonitor();
    if (panel->ownerWindow()) {
        // The frame is in global coordinates because the panel is a window of its own, not placed
        // inside this widget.
        const QRectF button(QPointF(m_processAgain->mapToGlobal(QPoint(0, 0))), QSizeF(m_processAgain->size()));
        panel->setExcludeFrame(button.adjusted(-5, -5, 5, 5));
        const qreal margin = 2 * kProcessingPanelShadowRadius;
        panel->showAt(
            PanelGeometry::pickerPanelTopLeft(button, QSizeF(panel->size()), margin, margin, kProcessingPanelGap));
    }
    // Comes after showAt, as the tint needs a visible panel; without an owner window the panel is
    // not shown here and the button stays untinted.
    updateProcessAgainLook();
}

// With no panel open this only removes the filter and refreshes the button, so callers need not
// check first.
void RecordingDetailsHeader::closeProcessingPanel()
{
    if (m_panel) {
        Panel* panel = m_panel.data();
        // The members are cleared before close runs, so whatever closing sets off finds no current
        // panel; the local pointer carries the panel through to its deletion.
        m_panel = nullptr;
        m_modeList = nullptr;
        panel->disconnect(this);
        panel->close();
        panel->deleteLater();
    }
    removeScrollMonitor();
    updateProcessAgainLook();
}

void RecordingDetailsHeader::installScrollMonitor()
{
    removeScrollMonitor();
    // Installed on the application object, the filter sees the events of other widgets too, which
    // is needed to notice scrolling outside this header. It stays on only while a panel exists.
    qApp->installEventFilter(this);
    m_scrollMonitor = true;
}

void RecordingDetailsHeader::removeScrollMonitor()
{
    if (!m_scrollMonitor)
        return;
    qApp->removeEventFilter(this);
    m_scrollMonitor = false;
}

// The close is queued because it takes off this very filter and closes a window, which then
// happens after the current event has been handled. A wheel turn inside the panel's frame leaves
// the panel open.
bool RecordingDetailsHeader::eventFilter(QObject* watched, QEvent* event)
{
    // Scrolling elsewhere closes the panel; the wheel event still scrolls.
    if (event->type() == QEvent::Wheel && m_panel && !m_panel->frameGeometry().contains(QCursor::pos()))
        QMetaObject::invokeMethod(this, &RecordingDetailsHeader::closeProcessingPanel, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void RecordingDetailsHeader::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The panel is a separate window and would stay on screen after the header is gone from view.
    closeProcessingPanel();
}

void RecordingDetailsHeader::mousePressEvent(QMouseEvent* event)
{
    logDebug("Blocking click propogation");
    // An accepted press does not travel on to the parent widget, so a click between the buttons
    // sets nothing off there.
    event->accept();
}

} // namespace velm
