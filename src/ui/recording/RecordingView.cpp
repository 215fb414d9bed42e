/*
 * Builds the content of the recording window and keeps it in step with the RecordingViewModel. The
 * model's signals lead to small update methods, and applyDisplay() is the central one: it stores
 * the model's view state in m_display, swaps the visible row and then runs the updates that read
 * m_display. Clicks travel the other way, mostly relayed as signals for the host, while Send goes
 * to the agent composer. That composer is absent until attachAgentComposer() is called, so code
 * that touches it allows for null. Hover, show and hide events feed the controls overlay and the
 * model's waveform flag.
 */
#include "ui/recording/RecordingView.h"

#include "ui/kit/AccessibleAnnouncement.h"
#include "ui/kit/AccessibleAnnouncer.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/KitColors.h"
#include "ui/recording/AgentComposerPort.h"
#include "ui/recording/AgentReplyComposer.h"
#include "ui/recording/AgentReplyRules.h"
#include "ui/recording/BottomBarView.h"
#include "ui/recording/ControlsOverlayRules.h"
#include "ui/recording/ControlsOverlayView.h"
#include "ui/recording/ModeSwitchView.h"
#include "ui/recording/RealtimeTranscriptView.h"
#include "ui/recording/RecordingHintRow.h"
#include "ui/recording/RecordingResultText.h"
#include "ui/recording/RecordingViewAgentPendingSend.h"
#include "ui/recording/RecordingViewModel.h"
#include "ui/recording/WaveformView.h"
#include "util/Logger.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace velm {

// The header cannot see BottomBarView's definition and writes the bar height as the literal 36,
// giving 36 + 2 * 6 = 48. This stops the build if the bar's real height moves away from it.
static_assert(RecordingView::kBarAreaHeight == BottomBarView::kHeight + 2 * RecordingView::kBarInset);

RecordingView::RecordingView(RecordingViewModel& model, QWidget* parent)
    : RecordingView(model, DelayScheduler::qtTimers(), parent)
{
}

// Members are initialised in the order the header declares them, so m_waveHolder exists before
// m_wave takes it as its parent. Keep that order when fields are moved.
RecordingView::RecordingView(RecordingViewModel& model, DelayScheduler& scheduler, QWidget* parent)
    : WidgetBase(parent), m_model(model), m_hint(new RecordingHintRow(this)),
      m_modeSwitch(new ModeSwitchView(scheduler, this)), m_waveHolder(new QWidget(this)),
      m_wave(new WaveformView(model, WaveformBars::kHostWidth, m_waveHolder)), m_result(new RecordingResultText(this)),
      m_realtime(new RealtimeTranscriptView(model, scheduler, this)), m_bar(new BottomBarView(this)),
      m_overlay(new ControlsOverlayView(scheduler, this)), m_scheduler(scheduler),
      m_announcer(AccessibleAnnouncement::makeAnnouncer(this))
{
    setObjectName(QStringLiteral("RecordingView"));
    // Leaves unpainted pixels clear. paintEvent() draws nothing in the light appearance and relies
    // on this to let what lies behind show.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(1, 0, 1, 0);
    stack->setSpacing(0);
    // The layout fixes the view to its size hint. Hidden rows count for nothing in that hint, so
    // the height follows whichever row is visible without any resize call.
    stack->setSizeConstraint(QLayout::SetFixedSize);
    auto* waveRow = new QHBoxLayout(m_waveHolder);
    waveRow->setContentsMargins(kWaveInset, 0, kWaveInset, 0);
    waveRow->addWidget(m_wave, 0, Qt::AlignCenter);
    m_waveHolder->setFixedHeight(int(WaveformBars::kViewHeight));
    stack->addWidget(m_hint);
    stack->addWidget(m_modeSwitch);
    stack->addWidget(m_waveHolder);
    stack->addWidget(m_result);
    stack->addWidget(m_realtime);
    stack->addSpacing(kBarInset);
    stack->addWidget(m_bar, 0, Qt::AlignHCenter);
    stack->addSpacing(kBarInset);
    // Runs while m_agentComposer is still null; the row loop skips it, and attachAgentComposer()
    // sets that width later.
    setViewWidth(kWidth);
    connect(m_bar, &BottomBarView::modeClicked, this, &RecordingView::modeSwitchRequested);
    connect(m_bar, &BottomBarView::stopClicked, this, &RecordingView::toggleRequested);
    connect(m_bar, &BottomBarView::cancelClicked, this, &RecordingView::cancelRequested);
    connect(m_bar, &BottomBarView::continueClicked, this, &RecordingView::continueRequested);
    connect(m_bar, &BottomBarView::dismissClicked, this, &RecordingView::agentDismissRequested);
    connect(m_bar, &BottomBarView::sendClicked, this, [this] { submitAgentReply(); });
    connect(m_modeSwitch, &ModeSwitchView::modeChosen, this, &RecordingView::modeChosen);
    connect(&m_model, &RecordingViewModel::modeRowsChanged, this,
            [this] { m_modeSwitch->setRows(m_model.modeRows(), m_model.activeModeKey()); });
    // The model emits modeRowsChanged only on a change, so rows set before this view existed have
    // to be fetched once by hand.
    m_modeSwitch->setRows(m_model.modeRows(), m_model.activeModeKey());

    connect(&m_model, &RecordingViewModel::viewStateInputsChanged, this, &RecordingView::applyDisplay);
    // Starts from the model's present state. A view built in the middle of a recording would
    // otherwise announce a start at the next unrelated input change.
    m_announcedRecording = m_model.recordingState() == RecordingState::recording;
    connect(&m_model, &RecordingViewModel::viewStateInputsChanged, this, &RecordingView::announceRecordingState);
    connect(&m_model, &RecordingViewModel::keyLabelsChanged, this, &RecordingView::updateHint);
    connect(&m_model, &RecordingViewModel::minimizedChanged, this, &RecordingView::updateWaveformVisibility);
    connect(&m_model, &RecordingViewModel::resultTextChanged, this,
            [this] { m_result->setText(m_model.resultText()); });
    connect(&m_model, &RecordingViewModel::keyLabelsChanged, this, &RecordingView::updateBottomBar);
    connect(&m_model, &RecordingViewModel::bottomBarChanged, this, &RecordingView::updateBottomBar);
    connect(&m_model, &RecordingViewModel::transcribeProgressChanged, this, &RecordingView::updateBottomBar);
    connect(m_overlay, &ControlsOverlayView::minimizeClicked, this, &RecordingView::minimizeRequested);
    connect(&m_model, &RecordingViewModel::capturedContextChanged, this, &RecordingView::updateControlsOverlay);
    connect(&m_model, &RecordingViewModel::resultTextChanged, this, &RecordingView::updateControlsOverlay);
    m_result->setText(m_model.resultText());
    // Brings the rows, hint, bar and overlay to the model's current state, since no signal has
    // reached this view yet. The view is not visible at this point, so the waveform flag is first
    // raised from showEvent().
    applyDisplay();
}

void RecordingView::attachAgentComposer(AgentComposerPort& agent, RealtimeStreamControl* engine,
                                        std::shared_ptr<PastedImageStore> pasteFolder, Pasteboard* pasteboard)
{
    // Only the first call has an effect; a later one keeps the composer already built and ignores
    // its arguments.
    if (m_agentComposer)
        return;
    m_agentComposer =
        new RecordingViewAgentPendingSend(agent, engine, std::move(pasteFolder), m_scheduler, pasteboard, this);
    // The view may have been widened before the composer came, so it takes the current width: 598
    // in a view of 600.
    m_agentComposer->setFixedWidth(m_viewWidth - 2);
    // Hidden explicitly before insertion, because a layout shows a new child of a visible parent
    // unless it was hidden on purpose. applyDisplay() below decides whether it appears.
    m_agentComposer->setVisible(false);
    auto* stack = static_cast<QVBoxLayout*>(layout());
    // Places the composer right under the transcript row and above the spacing that separates the
    // rows from the bar. The cast holds because the constructor installed a QVBoxLayout.
    stack->insertWidget(stack->indexOf(m_realtime) + 1, m_agentComposer);
    connect(m_agentComposer, &RecordingViewAgentPendingSend::sendRequested, this, &RecordingView::agentSendRequested);
    // The draft and the question state live in the port and not in the model, so the model's
    // signals alone would leave the bar stale.
    connect(&agent, &AgentComposerPort::changed, this, &RecordingView::updateBottomBar);
    // The model may already be in agentPendingSend. Until now that state had no row to show, only
    // the bar.
    applyDisplay();
}

void RecordingView::setViewWidth(int width)
{
    // Narrower requests are raised to the minimum: 300 becomes 429, while 600 stays 600.
    m_viewWidth = std::max(width, int(kWidth));
    setFixedWidth(m_viewWidth);
    for (QWidget* row :
         {static_cast<QWidget*>(m_modeSwitch), static_cast<QWidget*>(m_realtime), static_cast<QWidget*>(m_result),
          static_cast<QWidget*>(m_hint), m_waveHolder, static_cast<QWidget*>(m_agentComposer)}) {
        // Two points less than the view, for the layout's margins of one on each side: 427 + 1 + 1
        // = 429.
        if (row)
            row->setFixedWidth(m_viewWidth - 2);
    }
    // The bar keeps its inset on both sides, so a view of 429 gives a bar of 417, centred by the
    // layout.
    m_bar->setFixedWidth(m_viewWidth - 2 * kBarInset);
}

bool RecordingView::submitAgentReply()
{
    // Serves the Send button as well as the submit key. False tells the caller that the composer
    // did not take the request, either because none is attached or because another display is
    // showing.
    if (!m_agentComposer || m_display != RecordingViewState::agentPendingSend) {
        logMessage(QStringLiteral("[RecordingView] submit declined: composer %1, view state %2")
                       .arg(m_agentComposer ? QStringLiteral("attached") : QStringLiteral("missing"))
                       .arg(int(m_display)));
        return false;
    }
    m_agentComposer->submit(m_model.recordingState() == RecordingState::recording);
    return true;
}

void RecordingView::applyDisplay()
{
    // Must come first: the visibility table and the updates at the end read this cached state
    // instead of asking the model again.
    m_display = m_model.viewState();
    // The hint row serves two states; updateHint() gives it the matching text.
    const bool hint = m_display == RecordingViewState::ready || m_display == RecordingViewState::cancel;
    const std::pair<QWidget*, bool> parts[] = {
        {m_hint, hint},
        {m_modeSwitch, m_display == RecordingViewState::modeSwitch},
        {m_waveHolder, m_display == RecordingViewState::wave},
        {m_result, m_display == RecordingViewState::print},
        {m_realtime, m_display == RecordingViewState::realtime},
        {m_agentComposer, m_display == RecordingViewState::agentPendingSend},
    };
    // The leaving display goes before the coming one shows, so that the
    // window never measures both at once.
    for (const auto& [part, shown] : parts)
        if (part && !shown)
            part->setVisible(false);
    // At most one row matches the state. With agentPendingSend and no composer attached, none
    // does, and the bar stands alone.
    for (const auto& [part, shown] : parts)
        if (part && shown)
            part->setVisible(true);
    // These depend on m_display, so each is repeated after a change of state even if its own
    // signal did not fire.
    updateHint();
    updateWaveformVisibility();
    updateBottomBar();
    updateControlsOverlay();
    update();
}

void RecordingView::announceRecordingState()
{
    // The waveform and the stop button change silently; someone who cannot
    // see them hears the start and the end of the recording instead. Only
    // the edges are told: the display's other inputs change often.
    const bool recording = m_model.recordingState() == RecordingState::recording;
    if (recording == m_announcedRecording)
        return;
    // Stored before the minimised check, so an edge passed while minimised is not told late. If a
    // recording starts minimised and the window comes back, nothing is said until it stops.
    m_announcedRecording = recording;
    // The recorder pill tells it while it stands in for this window.
    if (m_model.isMinimized())
        return;
    AccessibleAnnouncement::announce(m_announcer, recording ? tr("Recording started") : tr("Recording stopped"));
}

void RecordingView::updateControlsOverlay()
{
    // Gates both controls below: in a display where the overlay is not attached, neither the chip
    // nor the minimise button shows, whatever the other inputs are.
    const bool attached = ControlsOverlayRules::attachedIn(m_display);
    const RecordingViewModel::CapturedContext context = m_model.capturedContext();
    const ClipboardChipInputs chip{ControlsOverlayRules::clipboardEnabledIn(m_display),
                                   context.usesLanguageModel,
                                   m_model.realtimeOutput(),
                                   context.fromClipboard,
                                   context.fromSelection,
                                   context.clipboardTextCaptured,
                                   context.selectionTextCaptured};
    m_overlay->setChipShown(attached && ControlsOverlayRules::clipboardChipShown(chip));
    m_overlay->setMinimizeShown(
        attached &&
        ControlsOverlayRules::minimizeShown(m_pointerInside, m_model.resultText().isEmpty(), m_model.recordingState()));
    // A child created later stacks above its older siblings, and the agent composer is created
    // after the overlay. Raising it keeps the controls on top.
    m_overlay->raise();
}

void RecordingView::setPointerInside(bool inside)
{
    m_pointerInside = inside;
    updateControlsOverlay();
}

void RecordingView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setPointerInside(true);
}

void RecordingView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setPointerInside(false);
}

void RecordingView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The overlay floats over the rows and is not in the layout, so nothing else would place it.
    // It spans the full width along the top edge.
    m_overlay->setGeometry(0, 0, width(), ControlsOverlayView::kHeight);
}

void RecordingView::updateBottomBar()
{
    // Pushes the complete state on every call, so any of the connected signals may trigger it and
    // their order does not matter.
    const RecordingViewModel::ModeLook look = m_model.modeLook();
    m_bar->setKeyLabels(m_model.startKeyLabels(), m_model.cancelKeyLabels());
    m_bar->setMode(look.name, look.symbolName);
    m_bar->setActiveAppIcon(m_model.activeAppIcon());
    m_bar->setTranscribeProgress(m_model.transcribeProgress());
    m_bar->setCancelArmed(m_model.cancelArmed());
    BottomBarInputs inputs = m_model.bottomBarInputs();
    // The model knows nothing of the agent's draft or questions. Without a composer these fields
    // keep the values bottomBarInputs() returned.
    if (m_agentComposer) {
        const AgentComposerPort& agent = m_agentComposer->composer().agent();
        inputs.agentDraft = agent.pendingMessage();
        const std::optional<ElicitationData> elicitation = agent.elicitation();
        inputs.questionCount = elicitation ? int(elicitation->questions.size()) : 0;
        inputs.questionIndex = agent.elicitationQuestionIndex();
        // An index with no stored answer yields an empty default value, so that question counts as
        // not answered.
        inputs.currentQuestionAnswered = !agent.elicitationAnswers().value(inputs.questionIndex).isEmpty();
    }
    m_bar->setInputs(inputs);
}

void RecordingView::updateHint()
{
    // The cancel guard is confirmed with the submit keys, while the other states show the start
    // keys. The text is also set while the row is hidden, so it is right when the row appears.
    if (m_display == RecordingViewState::cancel)
        m_hint->setContent(tr("Discard recording?"), m_model.submitKeyLabels());
    else
        m_hint->setContent(tr("Start recording"), m_model.startKeyLabels());
}

void RecordingView::updateWaveformVisibility()
{
    // Minimised, the recorder pill owns the levels: the flag stays as it is.
    if (m_model.isMinimized())
        return;
    const bool wave = m_display == RecordingViewState::wave || m_display == RecordingViewState::realtime;
    // Both conditions are needed: a waveform display in a hidden view must not ask for levels. The
    // model ignores a repeated value, so calling this often costs no signal.
    m_model.setWaveformVisible(wave && isVisible());
}

void RecordingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // isVisible() is already true here, so a waveform display chosen while the view was hidden now
    // raises the flag.
    updateWaveformVisibility();
}

void RecordingView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Writes false directly, since isVisible() stays true when the window system hides the window.
    // While minimised the flag is left alone, as in updateWaveformVisibility().
    if (!m_model.isMinimized())
        m_model.setWaveformVisible(false);
}

void RecordingView::paintEvent(QPaintEvent*)
{
    // In the dark appearance the content sits on a darker plate; in the
    // light one the window's own plate shows through.
    if (colorSchemeOf(palette()) != ColorScheme::dark)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(plate, blackAt(0.3));
}

} // namespace velm
