/*
 * Feeds the recording window's view model from the application state, the shortcuts, the modes,
 * the waveform holder and the engine, and turns the view's clicks into bus notifications. The
 * publish methods each read their source afresh and push the result into the model, so they can be
 * run at any time and in response to several signals. The engine, the microphones and the
 * frontmost application are handed over after construction, and the widget itself is built only on
 * request, so whatever depends on them checks for their presence first.
 */
#include "app/RecordingWindowContent.h"

#include "app/RecordingWindowAppIcon.h"
#include "app/WaveFormHolder.h"
#include "audio/AudioDeviceManager.h"
#include "dictation/ApplicationState.h"
#include "dictation/DictationEngine.h"
#include "input/ShortcutManager.h"
#include "modes/ModeManager.h"
#include "ui/recording/BottomBarView.h"
#include "ui/recording/InputDeviceMenuModel.h"
#include "ui/recording/InputDevicePickerPresenter.h"
#include "ui/recording/ModeSwitchNavigation.h"
#include "ui/recording/ModeSwitchView.h"
#include "ui/recording/RecordingView.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <cmath>

namespace velm {

namespace {

// Translates the application's display state into the view model's own type; no state means no
// request. The return after the switch covers a value outside the named enumerators.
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
    // The signals connected below report only later changes, so the current values are pushed by
    // hand first.
    m_model.setRecordingState(state.recordingState());
    m_model.setMinimized(state.isMinimized());
    publishDisplayRequest();
    publishKeyLabels();
    // This also publishes the captured context and the application icon. No frontmost source is
    // set yet, so the icon starts out empty.
    publishActiveMode();
    connect(&state, &ApplicationState::displayStateChanged, this, &RecordingWindowContent::publishDisplayRequest);
    connect(&state, &ApplicationState::isMinimizedChanged, this,
            [this] { m_model.setMinimized(m_state.isMinimized()); });
    publishCancelArmed();
    m_model.setWarningPending(state.pendingSilentMicWarning().has_value());
    connect(&state, &ApplicationState::pendingSilentMicWarningChanged, this,
            [this] { m_model.setWarningPending(m_state.pendingSilentMicWarning().has_value()); });
    connect(&shortcuts, &ShortcutManager::shortcutsChanged, this, &RecordingWindowContent::publishKeyLabels);
    connect(&shortcuts, &ShortcutManager::pressableKeysChanged, this, &RecordingWindowContent::publishKeyLabels);
    connect(&shortcuts, &ShortcutManager::doubleTapArmedChanged, this, &RecordingWindowContent::publishCancelArmed);
    connect(&modes, &ModeManager::modesChanged, this, &RecordingWindowContent::publishActiveMode);
    connect(&waveForm, &WaveFormHolder::waveFormChanged, this, [this] { m_model.setLevels(m_waveForm.waveForm()); });
    // The one link here that runs from the model back to a source: the holder learns whether its
    // levels are on screen.
    connect(&m_model, &RecordingViewModel::waveformVisibleChanged, this,
            [this] { m_waveForm.setVisible(m_model.waveformVisible()); });
    // Read once here; after this the flag follows the modeChangeShow notification.
    m_model.setShowModeSwitch(state.isModeChangeShown());
    connect(&state, &ApplicationState::activeClipboardContentChanged, this,
            &RecordingWindowContent::publishCapturedContext);
    connect(&state, &ApplicationState::activeSelectionContentChanged, this,
            &RecordingWindowContent::publishCapturedContext);
    observeWindowNotifications();
}

void RecordingWindowContent::observeWindowNotifications()
{
    const auto observe = [this](QLatin1StringView name, NotificationCenter::Handler handler) {
        m_bus.addObserver(QString(name), this, std::move(handler));
    };
    observe(notifications::modeActiveUpdate, [this](const Notification&) { publishActiveMode(); });
    observe(notifications::modeChangeShow, [this](const Notification& note) {
        // A Bool shows or hides the switcher; anything else toggles it.
        const bool shown = note.object.typeId() == QMetaType::Bool ? note.object.toBool() : !m_model.showModeSwitch();
        m_model.setShowModeSwitch(shown);
    });
    // The navigation shortcuts reach the switcher only while it is on screen.
    const auto switcher = [this]() -> ModeSwitchNavigation* {
        // Looked up anew for each notification, because the view can be deleted and the view state
        // changes between key presses.
        if (!m_view || m_model.viewState() != RecordingViewState::modeSwitch)
            return nullptr;
        return &m_view->modeSwitch().navigation();
    };
    observe(notifications::navigateUp, [switcher](const Notification&) {
        if (ModeSwitchNavigation* navigation = switcher())
            navigation->navigateUp();
    });
    observe(notifications::navigateDown, [switcher](const Notification&) {
        if (ModeSwitchNavigation* navigation = switcher())
            navigation->navigateDown();
    });
    observe(notifications::modeSelect, [switcher](const Notification& note) {
        // Only a whole number names a row; anything else is ignored.
        const int type = note.object.typeId();
        ModeSwitchNavigation* navigation = switcher();
        // An Int or LongLong of 2 selects row 2, while the text "2" or a double is ignored.
        if (navigation && (type == QMetaType::Int || type == QMetaType::LongLong))
            navigation->selectRow(int(note.object.toLongLong()));
    });
    observe(notifications::actionSubmit, [this, switcher](const Notification&) {
        // The switcher has first claim on the key. Submitting may change the view state that is
        // read further down, so the return keeps one key press from acting twice.
        if (ModeSwitchNavigation* navigation = switcher()) {
            navigation->submit();
            return;
        }
        // Under the cancel guard the submit key confirms the discard.
        if (m_view && m_model.viewState() == RecordingViewState::cancel)
            m_bus.postOnMain(QString(notifications::cancelRecording));
    });
}

void RecordingWindowContent::chooseMode(const QString& key)
{
    // While minimized the choice is dropped altogether: the mode is not switched either.
    if (m_state.isMinimized())
        return;
    // Selected before the notifications go out, so that whoever handles them already finds the new
    // mode active.
    m_modes.selectMode(key);
    // A running recording keeps its window; otherwise the choice was all the
    // window was up for.
    const bool answeringAgent = m_state.displayState() == ApplicationState::DisplayState::agentPendingSend;
    // With no recording running and no agent waiting, a choice closes the window. During a
    // recording, or with an agent's request displayed, only the switcher goes away.
    if (!answeringAgent && m_model.recordingState() != RecordingState::recording)
        m_bus.postOnMain(QString(notifications::closeRecordingWindow));
    m_bus.postOnMain(QString(notifications::setModeChangeShown), false);
}

// Defined here because the header only forward-declares the types its unique_ptr members hold;
// destroying them needs the complete types.
RecordingWindowContent::~RecordingWindowContent() = default;

void RecordingWindowContent::followEngine(DictationEngine& engine)
{
    // Copies what the engine holds now, since its signals tell only of later changes.
    m_model.setRecordingState(engine.currentState());
    m_model.setResultText(engine.resultText());
    m_model.setTranscribeProgress(engine.activeTranscribeProgress());
    connect(&engine, &DictationEngine::currentStateChanged, this, [this](RecordingState state) {
        // A dictation starts in the mode active now.
        if (state == RecordingState::initializing)
            publishActiveMode();
        // Set after the mode is published, so that anything reacting to the new state already sees
        // the right mode rows, look and icon.
        m_model.setRecordingState(state);
    });
    connect(&engine, &DictationEngine::resultTextChanged, this,
            [this](const QString& text) { m_model.setResultText(text); });
    // The streamed text comes as two properties; the window takes them as one.
    const auto publishRealtime = [this, &engine] {
        m_model.setRealtimeText(engine.resultText(), engine.preresultText());
    };
    // Both connections end with the engine, so the reference captured in the lambda is not used
    // after it. Qt runs slots in the order they were connected, so the plain result text reaches
    // the model before the combined realtime text.
    connect(&engine, &DictationEngine::resultTextChanged, this, publishRealtime);
    connect(&engine, &DictationEngine::preresultTextChanged, this, publishRealtime);
    connect(&engine, &DictationEngine::activeTranscribeProgressChanged, this,
            [this](int progress) { m_model.setTranscribeProgress(progress); });
}

QWidget* RecordingWindowContent::createContent(QWidget* parent)
{
    auto* view = new RecordingView(m_model, parent);
    // Held as a QPointer: the parent widget owns the view, and the pointer turns null when the
    // view is deleted.
    m_view = view;
    // An agent's wide message widens the window: its rows and bar go along.
    view->setViewWidth(int(std::lround(m_state.agentContentWidth())));
    // The view is the context object here, so the connection ends with it and the captured raw
    // pointer cannot be used afterwards.
    connect(&m_state, &ApplicationState::agentContentWidthChanged, view,
            [this, view] { view->setViewWidth(int(std::lround(m_state.agentContentWidth()))); });
    // The click handlers below take a copy of this lambda, as the local one is gone by the time a
    // click arrives.
    const auto post = [this](QLatin1StringView name, const QVariant& object = {}) {
        m_bus.postOnMain(QString(name), object);
    };
    connect(view, &RecordingView::modeSwitchRequested, this, [post] { post(notifications::setModeChangeShown, true); });
    connect(view, &RecordingView::toggleRequested, this, [post] { post(notifications::toggleRecording); });
    connect(view, &RecordingView::cancelRequested, this, [post] { post(notifications::cancelRecording); });
    connect(view, &RecordingView::continueRequested, this, [post] { post(notifications::continueRecording); });
    connect(view, &RecordingView::modeChosen, this, &RecordingWindowContent::chooseMode);
    connect(view, &RecordingView::minimizeRequested, this, [post] { post(notifications::toggleIsMinimized); });
    connect(&view->bottomBar(), &BottomBarView::audioDeviceClicked, this, &RecordingWindowContent::toggleDeviceMenu);
    // Does nothing until the microphones are known. useAudioDevices() ends with the same call, so
    // the view and the devices may come in either order.
    publishAudioDevice();
    emit contentCreated(view);
    return view;
}

// Meant to be called once: a second call would add another set of connections to the state and the
// devices. The picker refers to the menu model and is declared after it, so it is destroyed first.
void RecordingWindowContent::useAudioDevices(AudioDeviceManager& devices, StatusMenuAudioDevices& choices)
{
    m_deviceMenu = std::make_unique<InputDeviceMenuModel>(choices, &devices);
    m_devicePicker = std::make_unique<InputDevicePickerPresenter>(*m_deviceMenu);
    connect(m_devicePicker.get(), &InputDevicePickerPresenter::isShownChanged, this,
            &RecordingWindowContent::publishAudioDevice);
    connect(&m_state, &ApplicationState::pendingSilentMicWarningChanged, this, [this] {
        // The picker hears of the warning before the label is published, because publishing reads
        // whether the picker is shown.
        m_devicePicker->silentMicWarningChanged(m_state.pendingSilentMicWarning().has_value());
        publishAudioDevice();
    });
    connect(&devices, &AudioDeviceManager::deviceChoicesChanged, this, [this] {
        m_devicePicker->refreshMenu();
        publishAudioDevice();
    });
    // Closing the recording window also dismisses the device menu, which would otherwise stay open
    // without its button.
    m_bus.addObserver(QString(notifications::closeRecordingWindow), m_devicePicker.get(),
                      [picker = m_devicePicker.get()](const Notification&) { picker->dismiss(); });
    publishAudioDevice();
}

void RecordingWindowContent::publishAudioDevice()
{
    // Testing the menu model also covers the picker used below, as both are created together
    // before anything is published.
    if (!m_view || !m_deviceMenu)
        return;
    const InputDeviceButtonLabel label = m_deviceMenu->buttonLabel();
    m_view->bottomBar().setAudioDevice(label.text, label.symbol, m_devicePicker->isShown());
}

void RecordingWindowContent::toggleDeviceMenu(QRectF buttonRect)
{
    if (!m_view || !m_devicePicker)
        return;
    // The presenter takes the button in the window's coordinates.
    BottomBarView& bar = m_view->bottomBar();
    // With the bar at (0, 200) in its window and the button at (12, 6) in the bar, the presenter
    // gets (12, 206) and the button's unchanged size.
    const QRectF inWindow(QPointF(bar.mapTo(bar.window(), QPoint(0, 0))) + buttonRect.topLeft(), buttonRect.size());
    m_devicePicker->toggle(std::nullopt, inWindow, true, QStringLiteral("RecordingWindow"));
}

RecordingView* RecordingWindowContent::view() const
{
    return m_view.data();
}

void RecordingWindowContent::publishDisplayRequest()
{
    // Having no display state is published too, which withdraws an earlier request.
    m_model.setDisplayRequest(requestFor(m_state.displayState()));
}

void RecordingWindowContent::publishKeyLabels()
{
    // Only keys that work wherever the user is: a hint of a shortcut the
    // desktop does not deliver would send them pressing keys in vain.
    m_model.setKeyLabels(m_shortcuts.pressableKeys(VLKeyboardShortcutName::toggleRecording),
                         m_shortcuts.pressableKeys(VLKeyboardShortcutName::actionSubmit));
    m_model.setCancelKeyLabels(m_shortcuts.pressableKeys(VLKeyboardShortcutName::cancelRecording));
}

void RecordingWindowContent::publishCancelArmed()
{
    m_model.setCancelArmed(m_shortcuts.doubleTapArmed().contains(VLKeyboardShortcutName::cancelRecording));
}

void RecordingWindowContent::publishActiveMode()
{
    // One copy of the active mode serves the rows' selected key, the output flag and the look, so
    // the three agree with each other.
    const Mode active = m_modes.activeMode();
    std::vector<ModeSwitchRow> rows;
    for (const Mode& mode : m_modes.modes())
        rows.push_back({mode.key, Mode::displayName(mode.name, mode.type), mode.resolvedIconName()});
    m_model.setModeRows(rows, active.key);
    m_model.setRealtimeOutput(active.realtimeOutput);
    m_model.setModeLook({Mode::displayName(active.name, active.type), active.resolvedIconName(),
                         int(m_modes.modes().size()), active.type == ModeType::velm});
    publishCapturedContext();
    // Must come after setModeLook(): the icon step reads typesIntoFrontmostApp from the look just
    // stored.
    publishActiveAppIcon();
}

void RecordingWindowContent::useFrontmostApplication(FrontmostApplicationSource& frontmost)
{
    // Only the address is kept, so the source has to live as long as this object can still
    // publish.
    m_frontmost = &frontmost;
    publishActiveAppIcon();
}

void RecordingWindowContent::publishActiveAppIcon()
{
    // Only a mode that types into the focused application shows its picture;
    // the others spare the window system the question.
    if (!m_frontmost || !m_model.modeLook().typesIntoFrontmostApp) {
        // Clears the picture, so that one from the previous mode does not linger.
        m_model.setActiveAppIcon({});
        return;
    }
    m_model.setActiveAppIcon(RecordingWindowAppIcon::ofFrontmostApplication(*m_frontmost));
}

void RecordingWindowContent::publishCapturedContext()
{
    const Mode active = m_modes.activeMode();
    // Five flags, matched by position: uses a language model, wants the clipboard, wants the
    // selection, has clipboard text, has selected text. Swapping two would still compile. The
    // model learns only whether text was captured, not the text itself.
    m_model.setCapturedContext({active.usesLanguageModel(), active.contextFromClipboard, active.contextFromSelection,
                                !m_state.activeClipboardContent().isEmpty(),
                                !m_state.activeSelectionContent().isEmpty()});
}

} // namespace velm
