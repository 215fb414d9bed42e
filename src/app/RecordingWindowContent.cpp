#include "app/RecordingWindowContent.h"

#include "app/WaveFormHolder.h"
#include "dictation/ApplicationState.h"
#include "dictation/DictationEngine.h"
#include "input/ShortcutManager.h"
#include "modes/ModeManager.h"
#include "ui/recording/RecordingView.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

namespace velm {

namespace {

std::optional<RecordingDisplayRequest> requestFor(std::optional<ApplicationState::DisplayState> state)
{
    using DisplayState = ApplicationState::DisplayState;
    if (!state)
        return std::nullopt;
    switch (*state) {
    case DisplayState::modeSwitch: return RecordingDisplayRequest::modeSwitch;
    case DisplayState::resultText: return RecordingDisplayRequest::resultText;
    case DisplayState::cancelRecording: return RecordingDisplayRequest::cancelRecording;
    case DisplayState::agentPendingSend: return RecordingDisplayRequest::agentPendingSend;
    }
    return std::nullopt;
}

} // namespace

RecordingWindowContent::RecordingWindowContent(ApplicationState& state, ShortcutManager& shortcuts, ModeManager& modes,
                                               WaveFormHolder& waveForm, NotificationCenter& bus, QObject* parent)
    : QObject(parent), m_state(state), m_shortcuts(shortcuts), m_modes(modes), m_waveForm(waveForm), m_bus(bus)
{
    m_model.setRecordingState(state.recordingState());
    m_model.setMinimized(state.isMinimized());
    publishDisplayRequest();
    publishKeyLabels();
    publishActiveMode();
    connect(&state, &ApplicationState::displayStateChanged, this, &RecordingWindowContent::publishDisplayRequest);
    connect(&state, &ApplicationState::isMinimizedChanged, this,
            [this] { m_model.setMinimized(m_state.isMinimized()); });
    publishCancelArmed();
    m_model.setWarningPending(state.pendingSilentMicWarning().has_value());
    connect(&state, &ApplicationState::pendingSilentMicWarningChanged, this,
            [this] { m_model.setWarningPending(m_state.pendingSilentMicWarning().has_value()); });
    connect(&shortcuts, &ShortcutManager::shortcutsChanged, this, &RecordingWindowContent::publishKeyLabels);
    connect(&shortcuts, &ShortcutManager::doubleTapArmedChanged, this, &RecordingWindowContent::publishCancelArmed);
    connect(&modes, &ModeManager::modesChanged, this, &RecordingWindowContent::publishActiveMode);
    connect(&waveForm, &WaveFormHolder::waveFormChanged, this, [this] { m_model.setLevels(m_waveForm.waveForm()); });
    connect(&m_model, &RecordingViewModel::waveformVisibleChanged, this,
            [this] { m_waveForm.setVisible(m_model.waveformVisible()); });
}

RecordingWindowContent::~RecordingWindowContent() = default;

void RecordingWindowContent::followEngine(DictationEngine& engine)
{
    m_model.setRecordingState(engine.currentState());
    m_model.setResultText(engine.resultText());
    m_model.setTranscribeProgress(engine.activeTranscribeProgress());
    connect(&engine, &DictationEngine::currentStateChanged, this, [this](RecordingState state) {
        // A dictation starts in the mode active now.
        if (state == RecordingState::initializing)
            publishActiveMode();
        m_model.setRecordingState(state);
    });
    connect(&engine, &DictationEngine::resultTextChanged, this,
            [this](const QString& text) { m_model.setResultText(text); });
    connect(&engine, &DictationEngine::activeTranscribeProgressChanged, this,
            [this](int progress) { m_model.setTranscribeProgress(progress); });
}

QWidget* RecordingWindowContent::createContent(QWidget* parent)
{
    auto* view = new RecordingView(m_model, parent);
    m_view = view;
    const auto post = [this](QLatin1StringView name, const QVariant& object = {}) {
        m_bus.postOnMain(QString(name), object);
    };
    connect(view, &RecordingView::modeSwitchRequested, this, [post] { post(notifications::setModeChangeShown, true); });
    connect(view, &RecordingView::toggleRequested, this, [post] { post(notifications::toggleRecording); });
    connect(view, &RecordingView::cancelRequested, this, [post] { post(notifications::cancelRecording); });
    connect(view, &RecordingView::continueRequested, this, [post] { post(notifications::continueRecording); });
    return view;
}

RecordingView* RecordingWindowContent::view() const
{
    return m_view.data();
}

void RecordingWindowContent::publishDisplayRequest()
{
    m_model.setDisplayRequest(requestFor(m_state.displayState()));
}

void RecordingWindowContent::publishKeyLabels()
{
    m_model.setKeyLabels(m_shortcuts.displayString(VLKeyboardShortcutName::toggleRecording),
                         m_shortcuts.displayString(VLKeyboardShortcutName::actionSubmit));
    m_model.setCancelKeyLabels(m_shortcuts.displayString(VLKeyboardShortcutName::cancelRecording));
}

void RecordingWindowContent::publishCancelArmed()
{
    m_model.setCancelArmed(m_shortcuts.doubleTapArmed().contains(VLKeyboardShortcutName::cancelRecording));
}

void RecordingWindowContent::publishActiveMode()
{
    const Mode active = m_modes.activeMode();
    m_model.setRealtimeOutput(active.realtimeOutput);
    m_model.setModeLook({Mode::displayName(active.name, active.type), active.resolvedIconName(),
                         int(m_modes.modes().size()), active.type == ModeType::velm});
}

} // namespace velm
