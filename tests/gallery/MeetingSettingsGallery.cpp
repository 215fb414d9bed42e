// The meeting settings sheet in the gallery, on a temporary mode store.
#include "MeetingSettingsGallery.h"

#include "catalog/ModelManager.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "platform/fake/InMemorySecureStore.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/SideSheet.h"
#include "ui/meeting/settings/MeetingSettingsSheetFactory.h"
#include "ui/meeting/settings/MeetingVoiceModelSwitch.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include "modelpickers/FakePickerSource.h"
#include "modelpickers/FakeTierDownloads.h"
#include "ui/modes/FakeTierModelLookup.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <memory>

namespace velm::gallery {

namespace {

/// A meeting that records or not, with the notice the test gives it.
class GalleryVoiceModelSwitch final : public MeetingVoiceModelSwitch {
public:
    // Reads the plain fields below, which a shot's arrange step fills in before the sheet is
    // created.
    bool isRecording() const override { return recording; }
    QString voiceModelSwitchNotice() const override { return notice; }
    // Does nothing, so choosing another voice model in the sheet has no live meeting to act on.
    void switchLiveVoiceModel(const Mode&) override {}
    bool recording = false;
    QString notice;
};

// The services the settings sheet needs, built on a temporary folder and in-memory stores. The
// managers sit behind pointers because they are made in the constructor's body, one after the
// other: the mode manager needs the model and settings managers to exist. The order of the members
// matters too, as later ones hold references to earlier ones and are destroyed first.
struct MeetingSettingsStage {
    MeetingSettingsStage()
        : folders(defaults, SystemFolders{folder.filePath("home"), folder.filePath("docs"), folder.filePath("data")})
    {
        // The base address is on this machine and not on a public host, and the secrets come from
        // the in-memory store.
        models = std::make_unique<ModelManager>(ModelManager::Dependencies{defaults,
                                                                           bus,
                                                                           secureStore,
                                                                           folders,
                                                                           network,
                                                                           nullptr,
                                                                           nullptr,
                                                                           QUrl(QStringLiteral("http://127.0.0.1:9/")),
                                                                           {},
                                                                           {}});
        settings = std::make_unique<SettingsManager>(SettingsManager::Dependencies{bus, folders});
        modes = std::make_unique<ModeManager>(ModeManager::Dependencies{defaults, bus, folders, *models, *settings});
        // Adds one language model that runs locally to the fake's list. The factory's last but two
        // callback hands this same list to the sheet.
        lookup.languages.append(
            test::FakeTierModelLookup::model("tiny-aya-global-q4_k_m", EngineType::ggml, "Tiny Aya"));
        // This build cannot run the offline voice model, as on most Linux machines.
        lookup.engineless = {QStringLiteral("cohere-transcribe-q4")};
        // Starts from the built-in default and changes only what makes it a meeting mode, so the
        // remaining settings hold valid values. It is saved before the factory is made, so the
        // store already has a meeting mode when the sheet is created.
        Mode meeting = Mode::builtInDefault();
        meeting.key = QStringLiteral("system-meeting");
        meeting.type = ModeType::meeting;
        meeting.voiceModelID = QStringLiteral("kv-4");
        meeting.languageModelID = QStringLiteral("kl-4");
        meeting.language = QStringLiteral("en");
        modes->saveMode(meeting);
        // The callbacks capture this and read the lookup when they are called, so a change made to
        // the stage after construction still reaches the sheet. It also ties the factory to this
        // one stage object, which must stay where it is.
        factory = std::make_unique<MeetingSettingsSheetFactory>(
            MeetingSettingsSheetFactory::Services{*modes,
                                                  lookup,
                                                  downloads,
                                                  pickerSource,
                                                  *settings,
                                                  bus,
                                                  defaults,
                                                  live,
                                                  DelayScheduler::qtTimers(),
                                                  nullptr,
                                                  {},
                                                  {},
                                                  [this] { return lookup.voices; },
                                                  [this] { return lookup.languages; },
                                                  [] { return true; },
                                                  nullptr});
    }

    // The home, documents and data folders are subfolders of this one, so nothing is stored in the
    // user's own. It comes first because the constructor's initializer list reads it for the
    // folders member.
    QTemporaryDir folder;
    // Must stay above folders, which is constructed from it.
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    InMemorySecureStore secureStore;
    AppFolders folders;
    QNetworkAccessManager network;
    std::unique_ptr<ModelManager> models;
    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<ModeManager> modes;
    test::FakeTierModelLookup lookup;
    test::FakeTierDownloads downloads;
    test::FakePickerSource pickerSource;
    // The factory refers to this object, so the arrange step can still set its fields after the
    // stage has been built.
    GalleryVoiceModelSwitch live;
    // Last, and so destroyed first, while the services it refers to are still there.
    std::unique_ptr<MeetingSettingsSheetFactory> factory;
};

/// The sheet presented over an empty page of the settings window's size.
template <typename Arrange>
void shootMeetingSettingsSheet(const Shooter& shoot, ColorScheme scheme, const QString& state, Arrange arrange)
{
    // The arrange step runs on the finished stage but before the sheet's content is created, so a
    // recording flag or a notice is in place when the content first asks for it.
    MeetingSettingsStage stage;
    arrange(stage);
    QWidget page;
    page.setPalette(paletteFor(scheme));
    page.setAutoFillBackground(true);
    page.resize(720, 640);
    // Filled in by the callback below when the side sheet asks for its content. It is null until
    // then, hence the check before it is used.
    MeetingSettingsSheetContent* content = nullptr;
    // Declared after the page and the stage, so the sheet goes first, before the page it lies on
    // and the services behind its content.
    SideSheet sheet(&page, [&] {
        content = stage.factory->create(nullptr, false);
        return content;
    });
    page.show();
    sheet.setPresented(true, false);
    QApplication::processEvents();
    // The state is the shot's name and also this switch. The section can be opened only once the
    // content exists, so it follows the first event pass, and a second pass lays out the opened
    // rows.
    if (content && state == QLatin1String("custom-models"))
        content->setShowsCustomModels(true);
    QApplication::processEvents();
    shoot(QStringLiteral("meeting-settings-sheet"), state, page);
}

} // namespace

// Three shots, each on its own stage. The first two arrange nothing and differ only by name, as
// the helper opens the custom models for "custom-models"; renaming that state means changing the
// helper too. The third makes the live meeting record and gives it a notice.
void shootMeetingSettings(const Shooter& shoot, ColorScheme scheme)
{
    shootMeetingSettingsSheet(shoot, scheme, QStringLiteral("rest"), [](MeetingSettingsStage&) {});
    shootMeetingSettingsSheet(shoot, scheme, QStringLiteral("custom-models"), [](MeetingSettingsStage&) {});
    shootMeetingSettingsSheet(shoot, scheme, QStringLiteral("recording-notice"), [](MeetingSettingsStage& stage) {
        stage.live.recording = true;
        stage.live.notice = QObject::tr("The new voice model takes over when this meeting has finished.");
    });
}

} // namespace velm::gallery
