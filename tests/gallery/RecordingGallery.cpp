// The recording window in the gallery: each display of the view at rest,
// the waveform settled on its latest shape.
#include "RecordingGallery.h"

#include "audio/InputDeviceExclusions.h"
#include "shell/StatusMenuSources.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/motion/MotionClock.h"
#include "ui/recording/BottomBarView.h"
#include "ui/recording/ControlsOverlayView.h"
#include "ui/recording/InputDeviceMenuView.h"
#include "ui/recording/ModeSwitchNavigation.h"
#include "ui/recording/ModeSwitchView.h"
#include "ui/recording/RealtimeTranscriptView.h"
#include "ui/recording/RecordingView.h"
#include "ui/recording/RecordingViewModel.h"
#include "ui/recording/RecordingWindowKeyView.h"
#include "ui/recording/WaveformView.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <set>

namespace velm::gallery {

namespace {

/// Levels as a voice gives them: louder in bursts.
std::vector<int> speechLevels()
{
    // The formula has no random part, so the levels are the same on each run. Index 0 gives 6, the
    // floor; index 1 gives 6 + 3.25 + 3.85 = 13.1, cut to 13. No level can pass 19.
    std::vector<int> levels;
    for (int i = 0; i < 100; ++i)
        levels.push_back(int(6 + 9 * std::abs(std::sin(i * 0.37)) + 4 * std::abs(std::sin(i * 1.3))));
    return levels;
}

/// Eleven modes: ten with a number key, one past them, one without a symbol.
std::vector<ModeSwitchRow> recordingModes()
{
    // The order counts, since the keyboard shots step through these rows and choose one by number.
    // The ids count too: "voice" is passed as the active mode beside this list. Names with markup
    // characters, an accent or too much length show how a row treats such text.
    return {
        {"velmo", "Velmo", "sparkles"},
        {"voice", "Voice to text", "mic.fill"},
        {"message", "Message", "message.fill"},
        {"email", "Mail", "envelope.fill"},
        {"note", "Note", "doc.text.fill"},
        {"standup", "Stand-up <notes> & actions", "person.2.fill"},
        {"custom", "Custom", "square.dashed"},
        {"poem", "Poem", "no.symbol.here"},
        {"translate", "Traduire en français", "quote.bubble.fill"},
        {"code", "Commit message", "text.page.fill"},
        {"summary", "A rather long mode name that does not fit on the row at all", "lightbulb.fill"},
    };
}

// Nothing here spins the event loop, so a layout change could still be pending. Activating the
// layout first brings its size hint up to date, and adjustSize then takes the view to that size;
// the other way round, the view could keep the size of an earlier state. The view must have a
// layout.
void layOut(RecordingView& view)
{
    view.layout()->activate();
    view.adjustSize();
}

// Builds a fresh model and view, brings them to one state and shoots once. `prepare` runs after
// the view exists, so the view meets the state as changes to the model and not as starting values.
// `ticks` is the number of waveform refreshes before the waveform is settled: 1 by default, 3 for
// the processing picture.
void shootView(const RecordingShootFunction& shoot, const QString& state,
               const std::function<void(RecordingViewModel&)>& prepare, int ticks = 1)
{
    RecordingViewModel model;
    model.setKeyLabels({QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Space")}, {QStringLiteral("⏎")});
    // A user with a few modes: the bar names the active one with its symbol.
    model.setModeLook({QStringLiteral("Voice to text"), QStringLiteral("mic.fill"), 3, false});
    // The view is declared after the model it is given, so it is destroyed first. The same order
    // holds wherever the two are made by hand below.
    RecordingView view(model);
    prepare(model);
    layOut(view);
    for (int i = 0; i < ticks; ++i)
        view.waveform().refresh();
    view.waveform().settle();
    shoot(QStringLiteral("recording-window"), state, view);
}

/// Runs every delay at once, so that a hover shows what it leads to.
class ImmediateScheduler final : public DelayScheduler {
public:
    // The delay is ignored and the work runs inside the call, before the caller has a handle to
    // keep. Work that schedules itself again would recurse without end under this scheduler.
    std::shared_ptr<Handle> schedule(double, std::function<void()> work) override
    {
        work();
        // By now the work is done, so cancel has nothing left to stop. A real object is returned
        // instead of null, so that a caller can still call cancel on it.
        return std::make_shared<NoHandle>();
    }

private:
    struct NoHandle final : Handle {
        void cancel() override {}
    };
};

/// Runs the debounce of streamed text at once and holds every later delay
/// (the end of a reveal), so that a shot can catch a reveal half way.
class DebounceOnlyScheduler final : public DelayScheduler {
public:
    // Held work is not kept for later: nothing stores it, so it is gone when this call returns.
    // What a longer delay would have ended therefore stays as it is for the shot.
    std::shared_ptr<Handle> schedule(double seconds, std::function<void()> work) override
    {
        // The limit itself still counts as debounce, hence `<=`: a delay of exactly
        // kDebounceSeconds has to run, or the streamed text would be held back with the rest.
        if (seconds <= RealtimeTranscriptView::kDebounceSeconds)
            work();
        return std::make_shared<NoHandle>();
    }

private:
    struct NoHandle final : Handle {
        void cancel() override {}
    };
};

/// The live transcript of a realtime mode: waiting for sound, the words
/// settled with the cursor after them, a reveal a quarter of a second in,
/// the area at its cap with its top faded, and the final result. The motion
/// clock stands still, so each shot is one moment.
void shootLiveTranscript(const RecordingShootFunction& shoot)
{
    double now = 100;
    // The lambda reads the local `now` by reference, so adding to `now` is what moves the motion
    // clock. For the same reason the lambda must not stay installed after this function returns.
    setMotionClockForTesting([&now] { return now; });
    // The closing space parts the sentence from the words after it and from its own copies; as the
    // final result it is trimmed. It is 62 characters long, so the thirty copies in the capped
    // shot make 1860.
    const QString sentence = QStringLiteral("Let's meet on Thursday at three & bring the <draft> with you. ");
    struct Shot {
        const char* state;
        QString confirmed;
        QString hypothesis;
        bool speaking;
        // How far the clock moves between the arrival of the last words and the shot: 5 leaves the
        // reveal time to end, 0.25 catches it under way.
        double revealedSeconds;
    };
    const Shot shots[] = {
        {"realtime-waiting", {}, {}, false, 0},
        {"realtime-words", sentence, QStringLiteral("And then"), true, 5},
        {"realtime-revealing", sentence, QStringLiteral("And then we can go over the numbers"), true, 0.25},
        {"realtime-capped", sentence.repeated(30), QStringLiteral("still talking"), true, 5},
    };
    // Each shot gets its own scheduler, model and view, so no text or reveal carries over. `now`
    // does carry over and only grows: it stands at 110 after the words shot, at 115.25 after the
    // revealing shot and at 125.25 after the capped one.
    for (const Shot& shot : shots) {
        DebounceOnlyScheduler scheduler;
        RecordingViewModel model;
        RecordingView view(model, scheduler);
        // The realtime flag goes in before the first state change, so it is already set when
        // recording begins.
        model.setRealtimeOutput(true);
        model.setRecordingState(RecordingState::initializing);
        model.setRecordingState(RecordingState::recording);
        view.realtime().setReduceMotion(false);
        view.show();
        if (shot.speaking) {
            // One sample is taken by hand, once the levels are in the model. The waiting shot
            // skips both steps and stays silent.
            model.setLevels(speechLevels());
            view.realtime().sampleAudioLevel();
        }
        if (!shot.confirmed.isEmpty()) {
            // What came before has been revealed; the last words are the ones revealing.
            model.setRealtimeText(shot.confirmed, {});
            // Puts five seconds between the two texts, so that the sentence is old when the last
            // words arrive. In the revealing shot the sentence comes at 110, the longer text at
            // 115, and the picture is taken at 115.25: the sentence is then 5.25 seconds old and
            // the new words 0.25.
            now += 5;
            model.setRealtimeText(shot.confirmed, shot.hypothesis);
        }
        now += shot.revealedSeconds;
        layOut(view);
        shoot(QStringLiteral("recording-window"), QString::fromLatin1(shot.state), view);
        view.hide();
    }
    {
        // This shot goes all the way from initializing to complete, which the table above has no
        // fields for: its shots stop while recording.
        DebounceOnlyScheduler scheduler;
        RecordingViewModel model;
        RecordingView view(model, scheduler);
        model.setRealtimeOutput(true);
        model.setRecordingState(RecordingState::initializing);
        model.setRecordingState(RecordingState::recording);
        view.show();
        model.setRealtimeText(sentence, {});
        model.setRecordingState(RecordingState::processing);
        // The result goes in before the state turns complete, so the text is there when the
        // completed display comes up. The result shots further down keep the same order.
        model.setResultText(sentence.trimmed());
        model.setRecordingState(RecordingState::complete);
        layOut(view);
        shoot(QStringLiteral("recording-window"), QStringLiteral("realtime-completed"), view);
        view.hide();
    }
    // Takes the lambda out before `now` goes out of scope; reading the motion clock through it
    // later would reach a dead variable.
    setMotionClockForTesting({});
}

/// The controls over the top of the window: under the pointer while a mode
/// with captured context records, and with the chip named under the pointer.
void shootControlsOverlay(const RecordingShootFunction& shoot)
{
    // Both shots use one view, and the second builds on the first: the pointer is still inside and
    // the captured context still set. The scheduler is declared first so that it outlives the view
    // it is passed to.
    ImmediateScheduler scheduler;
    RecordingViewModel model;
    model.setKeyLabels({QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Space")}, {QStringLiteral("⏎")});
    model.setModeLook({QStringLiteral("Voice to text"), QStringLiteral("mic.fill"), 3, false});
    RecordingView view(model, scheduler);
    model.setRecordingState(RecordingState::recording);
    model.setLevels(speechLevels());
    model.setCapturedContext({true, true, true, true, false});
    layOut(view);
    view.setPointerInside(true);
    view.waveform().refresh();
    view.waveform().settle();
    shoot(QStringLiteral("recording-window"), QStringLiteral("overlay-chip-and-minimize"), view);
    // Sets both hovers directly, without pointer events. Work that a hover hands to the scheduler
    // has already run when setHovered returns, so settling the overlay is the last step before the
    // shot.
    view.controlsOverlay().chip().setHovered(true);
    view.controlsOverlay().minimizeControl().setHovered(true);
    view.controlsOverlay().settle();
    shoot(QStringLiteral("recording-window"), QStringLiteral("overlay-chip-named"), view);
}

} // namespace

/// Three microphones, the headset chosen.
class GalleryDevices final : public StatusMenuAudioDevices {
public:
    // The third field is the id by which the menu shots hover, drag or select a device, so an id
    // changed here has to change there and in `selected` too. The list is public because the shot
    // without devices empties it.
    std::vector<VLAudioDevice> devices{
        {1, QStringLiteral("Built-in Audio Analog Stereo"), QStringLiteral("pci-0000_00_1f.3")},
        {2, QStringLiteral("USB Headset <Pro> & Co"), QStringLiteral("usb-headset")},
        {3, QStringLiteral("A studio microphone with a name far too long for the menu"), QStringLiteral("usb-studio")},
    };
    QString selected = QStringLiteral("usb-headset");

    QString selectedDeviceDisplayName() const override { return {}; }
    std::vector<VLAudioDevice> audioInputDevices() const override { return devices; }
    QString selectedDeviceID() const override { return selected; }
    std::optional<VLAudioDevice> defaultAudioInputDevice() const override { return devices.front(); }
    QString systemDefaultChoiceLabel() const override { return {}; }
    QString audioDeviceSymbolName(const VLAudioDevice& device) const override
    {
        return device.id == 1 ? QStringLiteral("laptopcomputer") : QStringLiteral("mic.fill");
    }
    void selectDevice(const std::optional<VLAudioDevice>& device) override
    {
        // No device given leaves an empty id, which is also what the shot without devices starts
        // from.
        selected = device ? device->uniqueID : QString();
    }
};

/// A webcam microphone excluded, the headset starred.
class GalleryExclusions final : public InputDeviceExclusions {
public:
    // The webcam's id is not among those of GalleryDevices, so it comes into the menu through this
    // list alone. The id starred below does match a device there, the selected one.
    std::vector<ExcludedDevice> userExcludedDevices() const override
    {
        return {{QStringLiteral("usb-webcam"), QStringLiteral("HD Webcam Microphone")}};
    }
    std::set<QString> priorityDeviceUIDs() const override { return {QStringLiteral("usb-headset")}; }
    // These changes do nothing, so the two lists above stay the same between shots whatever the
    // menu calls.
    void excludeDevice(const QString&, const QString&) override {}
    void includeDevice(const QString&) override {}
    void addPriorityDevice(const QString&) override {}
    void removePriorityDevice(const QString&) override {}
};

void shootInputDeviceMenuControls(const RecordingShootFunction& shoot)
{
    GalleryDevices devices;
    GalleryExclusions exclusions;
    InputDeviceMenuModel model(devices, &exclusions);
    InputDeviceMenuView menu(model, {});
    menu.setHoveredOption(QStringLiteral("pci-0000_00_1f.3"));
    shoot(QStringLiteral("recording-device-menu"), QStringLiteral("hovered-with-minus-and-star"), menu);
    // Options and excluded devices have separate hover setters. Without this reset the first hover
    // would still be set when the second picture is taken.
    menu.setHoveredOption(std::nullopt);
    menu.setHoveredExcluded(QStringLiteral("usb-webcam"));
    shoot(QStringLiteral("recording-device-menu"), QStringLiteral("excluded-hovered-with-plus"), menu);
}

void shootInputDeviceMenus(const RecordingShootFunction& shoot)
{
    shootInputDeviceMenuControls(shoot);
    GalleryDevices devices;
    // No exclusions are passed this time, so this menu is the plain one, unlike that of
    // shootInputDeviceMenuControls.
    InputDeviceMenuModel model(devices);
    InputDeviceMenuView menu(model, {});
    menu.setHoveredOption(QStringLiteral("pci-0000_00_1f.3"));
    shoot(QStringLiteral("recording-device-menu"), QStringLiteral("selected-and-hovered"), menu);
    menu.setHoveredOption(std::nullopt);
    menu.setDragHighlighted(QStringLiteral("usb-studio"));
    shoot(QStringLiteral("recording-device-menu"), QStringLiteral("drag-highlight"), menu);

    // The selected id is cleared along with the list, so that it does not name a device that is
    // gone. Both are emptied before the model is built, so the model starts out with nothing to
    // offer.
    GalleryDevices none;
    none.devices.clear();
    none.selected.clear();
    InputDeviceMenuModel emptyModel(none);
    InputDeviceMenuView empty(emptyModel, {});
    shoot(QStringLiteral("recording-device-menu"), QStringLiteral("no-devices"), empty);
}

// Shoots one bar on its own, outside the window. Labels, mode, progress and device go in first and
// the inputs last, so the bar has its content when the state arrives. The progress is set for each
// state, not just for processing.
void shootBottomBar(const RecordingShootFunction& shoot, const QString& state, const BottomBarInputs& in,
                    bool cancelArmed = false, int progress = 40)
{
    BottomBarView bar;
    bar.setKeyLabels({QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Space")}, {QStringLiteral("Esc")});
    bar.setMode(QStringLiteral("Email"), QStringLiteral("mic.fill"));
    bar.setTranscribeProgress(progress);
    bar.setCancelArmed(cancelArmed);
    // Just the warning picture names a device; for the other states the bar is left without one.
    if (in.warningPending)
        bar.setAudioDevice(QStringLiteral("USB Headset <Pro>"), QStringLiteral("mic.fill"), false);
    bar.setInputs(in);
    // No window lays this bar out, so it gets its size by hand, with the width derived from that
    // of the recording window.
    bar.resize(RecordingView::kWidth - 12, BottomBarView::kHeight);
    shoot(QStringLiteral("recording-bottom-bar"), state, bar);
}

/// A velm mode typing into an editor whose window publishes its own picture.
void shootAppIconBar(const RecordingShootFunction& shoot)
{
    QImage picture(48, 48, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Without this fill the corners outside the rounded
    // square would show whatever was in memory.
    picture.fill(Qt::transparent);
    {
        // The braces around the painter end it before the picture is turned into a pixmap; an
        // image should not be read while a painter is still active on it.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0x2E, 0x7D, 0x32));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(2, 2, 44, 44), 10, 10);
        // Text is drawn with the pen, not the brush, so the pen turned off for the square has to
        // come back before the letter.
        painter.setPen(Qt::white);
        QFont font = painter.font();
        // A size in pixels keeps the letter in proportion to the 48-pixel picture on any screen; a
        // size in points would follow the screen's resolution.
        font.setPixelSize(28);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRectF(0, 0, 48, 48), Qt::AlignCenter, QStringLiteral("E"));
    }
    BottomBarView bar;
    bar.setKeyLabels({QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Space")}, {QStringLiteral("Esc")});
    bar.setMode(QStringLiteral("Velmo"), QStringLiteral("sparkles"));
    bar.setActiveAppIcon(QIcon(QPixmap::fromImage(picture)));
    BottomBarInputs in;
    in.engineState = RecordingState::recording;
    in.modeCount = 4;
    in.velmModeType = true;
    // The icon and this flag travel apart: setActiveAppIcon above brings the picture, and the
    // inputs say that there is one. Both have to be set.
    in.hasActiveAppIcon = true;
    bar.setInputs(in);
    bar.resize(RecordingView::kWidth - 12, BottomBarView::kHeight);
    shoot(QStringLiteral("recording-bottom-bar"), QStringLiteral("frontmost-app-icon"), bar);
}

// Sets what most of the bars share and leaves the other inputs at their defaults. Without a
// request the state stands alone. The count of four gives the bar several modes; the single-mode
// picture sets it to 1 afterwards.
BottomBarInputs barInputs(RecordingState state, std::optional<RecordingDisplayRequest> request = {})
{
    BottomBarInputs in;
    in.engineState = state;
    in.displayRequest = request;
    in.modeCount = 4;
    return in;
}

void shootBottomBars(const RecordingShootFunction& shoot)
{
    auto warning = barInputs(RecordingState::recording);
    warning.warningPending = true;
    shootBottomBar(shoot, QStringLiteral("no-audio-warning"), warning);
    auto switcher = barInputs(RecordingState::ready, RecordingDisplayRequest::modeSwitch);
    switcher.showModeSwitch = true;
    shootBottomBar(shoot, QStringLiteral("mode-switcher"), switcher);
    shootBottomBar(shoot, QStringLiteral("agent-capturing"),
                   barInputs(RecordingState::recording, RecordingDisplayRequest::agentPendingSend), true);
    // One set of inputs serves three pictures and changes between them, so their order matters:
    // first no draft, then a draft with 3 questions, then the same draft with 0, where the state
    // name goes from next question to send.
    auto reply = barInputs(RecordingState::complete, RecordingDisplayRequest::agentPendingSend);
    shootBottomBar(shoot, QStringLiteral("agent-empty-draft"), reply);
    reply.agentDraft = QStringLiteral("Yes, go ahead");
    reply.questionCount = 3;
    shootBottomBar(shoot, QStringLiteral("agent-next-question"), reply);
    reply.questionCount = 0;
    shootBottomBar(shoot, QStringLiteral("agent-send"), reply);
    shootBottomBar(shoot, QStringLiteral("recording"), barInputs(RecordingState::recording));
    shootBottomBar(shoot, QStringLiteral("cancel-guard"),
                   barInputs(RecordingState::recording, RecordingDisplayRequest::cancelRecording));
    shootBottomBar(shoot, QStringLiteral("initializing"), barInputs(RecordingState::initializing));
    // The 40 in the name is the default progress of shootBottomBar, so the two have to change
    // together.
    shootBottomBar(shoot, QStringLiteral("processing-40"), barInputs(RecordingState::processing));
    auto streaming = barInputs(RecordingState::processing);
    streaming.realtimeOutput = true;
    shootBottomBar(shoot, QStringLiteral("processing-realtime"), streaming);
    shootBottomBar(shoot, QStringLiteral("complete"), barInputs(RecordingState::complete));
    auto single = barInputs(RecordingState::complete);
    single.modeCount = 1;
    shootBottomBar(shoot, QStringLiteral("single-mode"), single);
}

// The scheme is not read here, which is why it has no name. The helpers build their own models and
// views and can run in any order; the live transcript also takes its still clock out again before
// the next one starts.
void shootRecordingWindow(const RecordingShootFunction& shoot, ColorScheme)
{
    shootBottomBars(shoot);
    shootInputDeviceMenus(shoot);
    shootControlsOverlay(shoot);
    shootLiveTranscript(shoot);
    shootAppIconBar(shoot);
    shootAgentComposer(shoot);
    shootView(shoot, QStringLiteral("ready"), [](RecordingViewModel&) {});
    shootView(shoot, QStringLiteral("wave-recording"), [](RecordingViewModel& model) {
        model.setRecordingState(RecordingState::recording);
        model.setLevels(speechLevels());
    });
    shootView(shoot, QStringLiteral("wave-initializing"),
              [](RecordingViewModel& model) { model.setRecordingState(RecordingState::initializing); });
    // The number in the state name has to match the progress set below. The last argument
    // refreshes the waveform three times instead of once.
    shootView(
        shoot, QStringLiteral("wave-processing-40"),
        [](RecordingViewModel& model) {
            model.setRecordingState(RecordingState::processing);
            model.setTranscribeProgress(40);
        },
        3);
    shootView(shoot, QStringLiteral("result-short"), [](RecordingViewModel& model) {
        model.setResultText(QStringLiteral("Let's meet on Thursday at three & bring the <draft>."));
        model.setRecordingState(RecordingState::complete);
    });
    shootView(shoot, QStringLiteral("result-capped"), [](RecordingViewModel& model) {
        QStringList sentences;
        // The sentences are numbered from 1 to 60, so the picture tells which part of the long
        // text is in sight.
        for (int i = 0; i < 60; ++i)
            sentences << QStringLiteral("This is sentence %1 of a long dictation that scrolls.").arg(i + 1);
        model.setResultText(sentences.join(' '));
        model.setRecordingState(RecordingState::complete);
    });
    shootView(shoot, QStringLiteral("cancel-guard"), [](RecordingViewModel& model) {
        model.setRecordingState(RecordingState::recording);
        model.setDisplayRequest(RecordingDisplayRequest::cancelRecording);
    });

    shootView(shoot, QStringLiteral("mode-switcher"), [](RecordingViewModel& model) {
        model.setModeRows(recordingModes(), QStringLiteral("voice"));
        model.setShowModeSwitch(true);
    });
    // The keyboard on the fourth row; a choice of the sixth pending.
    {
        // shootView takes one picture and gives no access to the view between steps. This part
        // needs both, so it sets up its own model and view and shows the view itself.
        RecordingViewModel model;
        RecordingView view(model);
        model.setModeRows(recordingModes(), QStringLiteral("voice"));
        model.setShowModeSwitch(true);
        view.show();
        layOut(view);
        ModeSwitchNavigation& navigation = view.modeSwitch().navigation();
        for (int i = 0; i < 3; ++i)
            navigation.navigateDown();
        shoot(QStringLiteral("recording-window"), QStringLiteral("mode-switcher-keyboard-row"), view);
        // The choice comes after the keyboard steps on the same view. In the other order the steps
        // would start from a view with a choice already pending.
        navigation.selectRow(6);
        shoot(QStringLiteral("recording-window"), QStringLiteral("mode-switcher-choice"), view);
        view.hide();
    }
    shootView(shoot, QStringLiteral("mode-switcher-single"), [](RecordingViewModel& model) {
        model.setModeRows({{"voice", "Voice to text", "mic.fill"}}, QStringLiteral("voice"));
        model.setShowModeSwitch(true);
    });

    // The row and the key caps are made with `new` but belong to this widget, which deletes them
    // when it goes out of scope.
    QWidget caps;
    auto* row = new QHBoxLayout(&caps);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(6);
    for (const QString& label : {QStringLiteral("Esc"), QStringLiteral("⏎"), QStringLiteral("K"),
                                 QStringLiteral("日本"), QStringLiteral("Ctrl")})
        row->addWidget(new RecordingWindowKeyView(label, 18, 4, 4, &caps));
    // Called after the last cap is in, since the size is taken from the caps in the row.
    caps.adjustSize();
    shoot(QStringLiteral("recording-key-caps"), QStringLiteral("rest"), caps);
}

} // namespace velm::gallery
