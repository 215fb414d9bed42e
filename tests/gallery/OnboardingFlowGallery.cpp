// The onboarding window's steps in the gallery, each in its states, on
// fake probes, a scripted microphone and a shortcut manager of its own.
#include "OnboardingFlowGallery.h"

#include "../ui/onboarding/flow/ManualDelays.h"
#include "audio/RecorderPorts.h"
#include "audio/SafeAudioManager.h"
#include "catalog/EngineSupport.h"
#include "catalog/ModelManager.h"
#include "catalog/OrganizationPolicySource.h"
#include "input/KeyboardLayoutManager.h"
#include "input/ShortcutManager.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "platform/fake/InMemorySecureStore.h"
#include "platform/fake/RecordingSettingsLauncher.h"
#include "platform/fake/ScriptedAudioCapture.h"
#include "platform/fake/ScriptedGlobalHotKeys.h"
#include "platform/fake/ScriptedGlobalKeyMonitor.h"
#include "platform/fake/ScriptedKeyStateReader.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "platform/fake/ScriptedPermissionProbes.h"
#include "platform/linux/UnavailableFnComboTap.h"
#include "ui/models/CustomModelEndpoints.h"
#include "ui/models/CustomModelFormView.h"
#include "ui/onboarding/flow/AccessibilityPage.h"
#include "ui/text/PlainInputField.h"
#include "ui/onboarding/flow/AudioDevicePage.h"
#include "ui/onboarding/flow/DictationPage.h"
#include "ui/onboarding/flow/OnboardingDictationSetup.h"
#include "ui/onboarding/flow/OnboardingModelDownloads.h"
#include "ui/onboarding/flow/OnboardingShortcutPage.h"
#include "ui/onboarding/flow/OnboardingView.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/practice/OnboardingDictationChatWindow.h"
#include "ui/onboarding/practice/PracticeChatComposer.h"
#include "util/AppFolders.h"
#include "util/Error.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QCoroSignal>
#include <QCoroTask>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace velm::gallery {

namespace {

// Offers one microphone with id 1, the id FlowBench also gives the scripted capture as its default
// device. The two have to agree for the audio step to find the device it records from.
class GalleryRecorderDevices final : public RecorderAudioDevices {
public:
    // Nothing is awaited, so the task is already finished when the caller gets it.
    QCoro::Task<std::optional<VLAudioDevice>> activeInputDevice() override
    {
        co_return VLAudioDevice{1, QStringLiteral("USB microphone"), QStringLiteral("usb")};
    }
    QCoro::Task<std::optional<uint32_t>> defaultInputDevice() override { co_return 1u; }
    std::vector<VLAudioDevice> inputDevices() const override { return {{1, QStringLiteral("USB microphone"), "usb"}}; }
    // An empty token: no playback is held back while the gallery records.
    std::shared_ptr<PlaybackSuppressionToken> beginPlaybackSuppression(PlaybackSuppression) override { return {}; }
};

// The fakes shared by the pictures of the flow. Views get references and pointers into the bench,
// so it must outlive them, and whatever one block changes (defaults, probes, held keys, saved
// shortcuts) is still there for the next. Members built from others, such as keyboard and
// shortcuts, are declared after what they take.
struct FlowBench {
    FlowBench()
    {
        auto scripted = std::make_unique<ScriptedAudioCapture>();
        // The raw pointer is taken before ownership moves to SafeAudioManager, and stays valid
        // only as long as capture keeps the object.
        microphone = scripted.get();
        microphone->setDeviceFormat(1, {16000, 1});
        microphone->setDefaultDevice(1);
        capture = std::make_unique<SafeAudioManager>(std::move(scripted));
    }
    // Builds a fresh set on each call, though its pointers lead to the same bench members. The
    // set-up sources and the speech engine choice are left out; blocks that need them add them
    // through the adjust argument of view().
    OnboardingServices services()
    {
        OnboardingServices parts{defaults, bus, knobs};
        parts.delays = &delays;
        parts.permissions = &probes;
        parts.settingsLauncher = &launcher;
        parts.audioDevices = &devices;
        parts.capture = capture.get();
        parts.shortcuts = &shortcuts;
        parts.keyState = &keys;
        return parts;
    }
    // Opens the window on a given step and returns it once shown and past its entrances. The
    // adjust callback edits a copy of the services, so its changes reach this one view and not the
    // bench. It may be empty, which is tested because calling an empty std::function throws.
    std::unique_ptr<OnboardingView> view(int step, std::function<void(OnboardingServices&)> adjust = {})
    {
        // Has to be stored before the view is built, because the step is handed over through the
        // defaults and not as an argument.
        defaults.setValue(QStringLiteral("onboardingProgress"), step);
        OnboardingServices parts = services();
        if (adjust)
            adjust(parts);
        auto shown = std::make_unique<OnboardingView>(parts, [] {});
        shown->setFixedSize(480, 600);
        shown->show();
        // Real time with the event loop running, unlike bench.delays, which is moved by hand.
        QTest::qWait(420); // the entrances
        return shown;
    }
    // Delivers a sine whose loudness climbs from 0.2 towards 0.8 and drops back every 400 samples,
    // so a block of 1600 holds four swells. At sample 200 the factor is 0.2 + 0.6 * 200 / 400 =
    // 0.5; at sample 399 it is just under 0.8, so values stay within -1 to 1.
    void speak()
    {
        std::vector<float> block(1600);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = float(std::sin(double(i) * 0.07) * (0.2 + 0.6 * double(i % 400) / 400.0));
        microphone->deliver(block);
    }

    // Settings are kept in memory, so a run neither reads nor changes those of the person running
    // it.
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    OnboardingKnobs knobs;
    test::ManualDelays delays;
    ScriptedPermissionProbes probes;
    RecordingSettingsLauncher launcher;
    GalleryRecorderDevices devices;
    ScriptedAudioCapture* microphone = nullptr;
    std::unique_ptr<SafeAudioManager> capture;
    ScriptedKeyboardLayout layout;
    KeyboardLayoutManager keyboard{layout};
    ScriptedGlobalHotKeys hotKeys;
    ScriptedGlobalKeyMonitor monitor;
    // Built from defaults, keyboard, hotKeys and monitor, so it must stay below them in the class.
    ShortcutManager shortcuts{ShortcutManager::Environment{defaults, keyboard, hotKeys, monitor,
                                                           [] { return std::make_unique<UnavailableFnComboTap>(); },
                                                           [] { return 100.0; }, false}};
    ScriptedKeyStateReader keys;
};

/// The set-up step's catalogue and modes on a temporary folder, downloads
/// that end when the gallery says so, and a policy it sets.
class GalleryDownloads final : public OnboardingModelDownloads {
    Q_OBJECT
public:
    // Suspends until answer is emitted, which gives the caller a download that lasts as long as a
    // picture needs. answer(true) lets it end normally, while answer(false) turns into a thrown
    // DomainError, the way the failed state is reached.
    QCoro::Task<> ensureDownloaded(QList<Model>, double) override
    {
        auto answered = qCoro(this, &GalleryDownloads::answer);
        const bool ok = co_await std::move(answered);
        if (!ok)
            throw DomainError(QStringLiteral("ModelManager"), 10, QStringLiteral("The network connection was lost."));
    }
    // The same fraction for each model, so the progress shown doesn't vary between runs.
    double downloadStatus(const Model&) const override { return 0.4; }
    void cancelDownload(const Model&) override {}

signals:
    void answer(bool ok);
};

class GalleryPolicy final : public OrganizationPolicySource {
public:
    std::optional<bool> storedCloudModelsEnabled() const override { return cloudModelsEnabled; }
    // Starts empty, which stands for a policy that says nothing about cloud models; the blocked
    // picture sets it to false and empties it again.
    std::optional<bool> cloudModelsEnabled;
};

// Members are built in the order they are declared, whatever the initialiser list says, and that
// order matters: folders needs temp and defaults, models needs folders, network and policy, modes
// needs models and settings, and sources refers to several of them. Destruction runs backwards, so
// the temporary directory goes last, after the managers that were given paths inside it.
struct SetupStage {
    SetupStage()
        : defaults(std::make_unique<InMemoryDefaultsBackend>()),
          folders(defaults, SystemFolders{temp.filePath("home"), temp.filePath("docs"), temp.filePath("data")}),
          models(ModelManager::Dependencies{defaults,
                                            bus,
                                            secureStore,
                                            folders,
                                            network,
                                            &policy,
                                            nullptr,
                                            QUrl(QStringLiteral("http://127.0.0.1:9/")),
                                            {},
                                            {}}),
          settings({bus, folders}),
          modes({defaults, bus, folders, models, settings, &policy}), sources{modes, models, downloads, &policy,
                                                                              {},    {},     {}}
    {
        // Runs once all members exist, so a view that gets sources finds the modes already loaded.
        modes.loadModes();
    }

    QTemporaryDir temp;
    UserDefaults defaults;
    NotificationCenter bus;
    InMemorySecureStore secureStore;
    AppFolders folders;
    QNetworkAccessManager network;
    GalleryPolicy policy;
    ModelManager models;
    SettingsManager settings;
    ModeManager modes;
    GalleryDownloads downloads;
    OnboardingDictationSources sources;
};

} // namespace

// Walks the steps 0 to 4 in order on one bench. Each block owns its view and destroys it at the
// end, but the state left on the bench carries over, so moving a block can change later pictures.
void shootOnboardingFlow(const ShootFunction& shoot, ColorScheme scheme)
{
    Q_UNUSED(scheme);
    FlowBench bench;
    const QString name = QStringLiteral("onboarding-flow");
    {
        bench.defaults.setValue(QStringLiteral("onboardingProgress"), 0);
        // Built directly and not through bench.view(), which would show it and wait; this way the
        // picture has the entrances before they have run.
        OnboardingView early(bench.services(), {});
        early.setFixedSize(480, 600);
        shoot(name, QStringLiteral("welcome-entering"), early);
        auto view = bench.view(0);
        // Adds to the 420 ms that view() has already waited, about 820 ms in all.
        QTest::qWait(400);
        shoot(name, QStringLiteral("welcome"), *view);
    }
    const struct {
        const char* state;
        PermissionSnapshot snapshot;
    } permissions[] = {
        {"permissions-none", {MicrophoneAccess::notDetermined, false, false}},
        {"permissions-some", {MicrophoneAccess::granted, false, false}},
        {"permissions-all", {MicrophoneAccess::granted, true, true}},
    };
    for (const auto& state : permissions) {
        bench.probes.set(state.snapshot);
        auto view = bench.view(1);
        // The page reads the probes on its own time, so a count above zero tells that the snapshot
        // has arrived. The wait gives up after two seconds and its result is dropped, so the
        // picture is taken either way.
        auto* page = qobject_cast<AccessibilityPage*>(view->currentPage());
        (void)QTest::qWaitFor([&] { return page->refreshCount() > 0; }, 2000);
        QTest::qWait(400); // the seals
        shoot(name, QString::fromLatin1(state.state), *view);
    }
    {
        bench.probes.set({MicrophoneAccess::granted, false, false});
        auto view = bench.view(1);
        auto* page = qobject_cast<AccessibilityPage*>(view->currentPage());
        (void)QTest::qWaitFor([&] { return page->refreshCount() > 0; }, 2000);
        // With the microphone granted but the other two permissions still off, going on is what
        // brings up the alert.
        page->continueTapped();
        // The alert is a window of its own and is shot in place of the view. When there is none,
        // the picture is left out.
        if (QMessageBox* alert = page->alert()) {
            alert->adjustSize();
            shoot(name, QStringLiteral("permissions-alert"), *alert);
            alert->close();
        }
    }
    {
        // Only the microphone is refused, so the other permissions play no part in this picture.
        bench.probes.set({MicrophoneAccess::denied, true, true});
        auto view = bench.view(2);
        QTest::qWait(200);
        shoot(name, QStringLiteral("audio-no-permission"), *view);
    }
    // Stays in force for the rest of the function; no later block sets the probes again.
    bench.probes.set({MicrophoneAccess::granted, true, true});
    {
        auto view = bench.view(2);
        auto* page = qobject_cast<AudioDevicePage*>(view->currentPage());
        (void)QTest::qWaitFor([&] { return page->isRecording(); }, 2000);
        // Recording has begun but no audio has been delivered yet, which is what makes this the
        // waiting state.
        shoot(name, QStringLiteral("audio-waiting"), *view);
        // Reaches the skip offer at once instead of after five real seconds.
        bench.delays.advance(5);
        shoot(name, QStringLiteral("audio-skip"), *view);
        for (int buffer = 0; buffer < 8; ++buffer) {
            bench.speak();
            // Lets the event loop handle the delivered block before the levels are read. Eight
            // rounds take about 120 ms and pass 12800 samples.
            QTest::qWait(15);
            page->refreshLevels();
        }
        QTest::qWait(400);
        shoot(name, QStringLiteral("audio-heard"), *view);
    }
    {
        auto view = bench.view(3);
        QTest::qWait(100);
        shoot(name, QStringLiteral("shortcut-showing"), *view);
        auto* page = qobject_cast<OnboardingShortcutPage*>(view->currentPage());
        bench.keys.held = {54};
        // Polls by hand, so the press is seen now and not at some later tick. The half second of
        // delay time and the real wait after it carry the page on to its passed state.
        page->pollHeldKeys();
        bench.delays.advance(0.5);
        QTest::qWait(400);
        shoot(name, QStringLiteral("shortcut-passed"), *view);
        // The reader is shared by the whole bench, so the key would otherwise still count as held
        // while a new shortcut is chosen.
        bench.keys.held.clear();
        // Gives key 59 to another action. selectKey(59) further down picks the same key, and that
        // clash is the conflict in the picture.
        VLKeyboardShortcut taken = VLKeyboardShortcut::make(VLKeyboardShortcutName::changeMode, 59, 4096);
        taken.mouseButtonNumbers = QList<int>();
        taken.isActive = true;
        // Saved through the manager that services() also hands to the page, so the page can see
        // it.
        bench.shortcuts.saveShortcut(taken);
        QTest::qWait(50);
        page->changeOrCancel();
        page->selectKey(59);
        QTest::qWait(450);
        shoot(name, QStringLiteral("shortcut-choosing-conflict"), *view);
        // The same method that opened the choice now leaves it, before the view goes away.
        page->changeOrCancel();
    }
    {
        // The step holds the Models library's own form, on a catalogue of its
        // own whose endpoints are a closed loopback port.
        SetupStage stage;
        const QUrl closed(QStringLiteral("http://127.0.0.1:9"));
        CustomModelEndpoints endpoints(stage.network, {closed, closed, closed, closed});
        CustomModelFormView* form = nullptr;
        // The factory captures locals by reference and is kept by the view, so stage, endpoints
        // and form have to be declared before the view. form stays null if the page never calls
        // it, and then the filled-in picture is skipped.
        auto view = bench.view(4, [&](OnboardingServices& parts) {
            parts.speechEngineChoice = [&](QWidget* parent, std::function<void()>) {
                // Qt's parent owns the form; the local pointer is good only while the view lives.
                form = new CustomModelFormView(
                    {stage.models, stage.settings, endpoints, &stage.policy, ModelType::voice}, std::nullopt, parent);
                return form;
            };
        });
        shoot(name, QStringLiteral("setup-speech-engine-choice"), *view);
        if (form) {
            form->selectProvider(IntelligenceProvider::custom());
            form->field(CustomModelFormView::Field::name)->input()->setValue(QStringLiteral("Loopback speech engine"));
            form->field(CustomModelFormView::Field::modelID)->input()->setValue(QStringLiteral("served-model"));
            form->field(CustomModelFormView::Field::apiURL)->input()->setValue(QStringLiteral("http://127.0.0.1:9/v1"));
            QTest::qWait(60);
            shoot(name, QStringLiteral("setup-speech-engine-custom"), *view);
        }
    }
    {
        SetupStage stage;
        // This setting doesn't belong to the stage, so the earlier value is kept and put back once
        // the pictures that need the engine are done.
        const bool whisperWas = whisperEngineAvailable();
        setWhisperEngineAvailable(true);
        auto withStage = [&stage](OnboardingServices& parts) { parts.dictationSetup = &stage.sources; };
        {
            auto view = bench.view(4, withStage);
            shoot(name, QStringLiteral("setup-downloading"), *view);
            // The page must already be waiting on the download, since an emission nobody is
            // waiting for is lost. The wait afterwards gives the error time to reach the page.
            emit stage.downloads.answer(false);
            QTest::qWait(400);
            shoot(name, QStringLiteral("setup-failed"), *view);
        }
        setWhisperEngineAvailable(whisperWas);
        // Set before the next view is built, so that the step meets the policy from its start.
        stage.policy.cloudModelsEnabled = false;
        {
            auto view = bench.view(4, withStage);
            shoot(name, QStringLiteral("setup-blocked"), *view);
        }
        stage.policy.cloudModelsEnabled.reset();
    }
    {
        // No set-up sources: the choice, whose save leads to the practice.
        std::function<void()> announceSave;
        auto view = bench.view(4, [&announceSave](OnboardingServices& parts) {
            parts.speechEngineChoice = [&announceSave](QWidget* parent, std::function<void()> saved) {
                announceSave = std::move(saved);
                return new QWidget(parent);
            };
        });
        if (announceSave)
            announceSave();
        QTest::qWait(450);
        // The practice sits inside the set-up page and is no step of its own, so it is reached
        // through the current page. If either is missing, the practice pictures are left out.
        auto* setup = qobject_cast<OnboardingDictationSetup*>(view->currentPage());
        DictationPage* practice = setup ? setup->practice() : nullptr;
        if (practice) {
            shoot(name, QStringLiteral("practice-waiting"), *view);
            practice->recordingStateChanged(true);
            QTest::qWait(700);
            shoot(name, QStringLiteral("practice-dictating"), *view);
            practice->recordingStateChanged(false);
            practice->recordingCompleted();
            // Uses the page's own constant, so the picture still works if the delay is changed.
            // The recording before it completed with nothing typed into the field, which leads to
            // the skip offer.
            bench.delays.advance(DictationPage::kSkipSeconds);
            QTest::qWait(300);
            shoot(name, QStringLiteral("practice-skip"), *view);
            // A dictation that reached the focused field.
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
            view->activateWindow();
#else
            // Deprecated from Qt 6.5 on, hence the two branches. The window has to be active
            // before its field can hold the keyboard focus.
            QApplication::setActiveWindow(view.get());
#endif
            QPlainTextEdit& field = practice->chat()->composer().editor();
            field.setFocus();
            (void)QTest::qWaitFor([&] { return practice->chat()->isFieldFocused(); }, 1000);
            practice->recordingStateChanged(true);
            practice->recordingStateChanged(false);
            // Typed between the end of the recording and its completion, so recordingCompleted
            // finds text in the focused field. In the skip picture the field was still empty at
            // that point.
            field.insertPlainText(QStringLiteral("Pretty good, thanks for asking!"));
            practice->recordingCompleted();
            QTest::qWait(500);
            shoot(name, QStringLiteral("practice-landed"), *view);
        }
    }
}

} // namespace velm::gallery

#include "OnboardingFlowGallery.moc"
