/*
 * Builds the settings widgets over in-memory defaults, a temporary folder and scripted desktop
 * parts, brings them into a named state and hands them to the shoot callback. The page, the tiles
 * and the capsules are shot in turn, and each of these groups makes its own ConfigurationStage, so
 * settings changed in one do not reach the next. Within a group the stage is shared, so the order
 * of the calls decides what a later picture shows. The widgets are locals or owned by locals, so
 * the callback must be done with a widget when it returns. The waits run the event loop so that
 * animations can come to rest before a picture.
 */
#include "ConfigurationGallery.h"

#include "database/DatabaseManager.h"
#include "database/RecordingRepository.h"
#include "database/RecordingRetention.h"
#include "history/MetaJsonFolderReader.h"
#include "input/GlobeKeyActions.h"
#include "input/KeyboardLayoutManager.h"
#include "input/ShortcutManager.h"
#include "platform/fake/ScriptedGlobalHotKeys.h"
#include "platform/fake/ScriptedGlobalKeyMonitor.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "platform/linux/UnavailableFnComboTap.h"
#include "shell/AppearanceService.h"
#include "ui/kit/HoverTooltipCard.h"
#include "ui/pickers/VelmoPicker.h"
#include "ui/pickers/VelmoPickerPanel.h"
#include "ui/settings/ConfigurationView.h"
#include "ui/settings/GlobeKeyActionTip.h"
#include "ui/settings/RecordingWindowSelectorView.h"
#include "ui/settings/ShortcutCapsule.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace velm::gallery {

namespace {

/// Fn does something on this pretend desktop, so the tip shows.
struct ActingGlobeKey final : GlobeKeyActions {
    bool keyRunsAnAction() const override { return true; }
    bool setKeyToDoNothing() override { return false; }
    void openKeyboardSettings() override {}
};

/// Everything the page reads, on a temporary folder and scripted desktop parts.
struct ConfigurationStage {
    // The key texts and the migration flag are set before the ShortcutManager is built, so
    // anything it reads while being constructed already finds them. The objects behind pointers
    // are then made in the order they need one another: database, repository, retention.
    ConfigurationStage()
    {
        QDir(folder.path()).mkpath(QStringLiteral("recordings"));
        // Just the codes 40, 49 and 2 get a text here. A shot that should show another key as text
        // needs its code added.
        layout.keyTexts = {{40, QStringLiteral("k")}, {49, QStringLiteral(" ")}, {2, QStringLiteral("d")}};
        defaults.setValue(QStringLiteral("pushToTalkMigrated"), true);
        // The environment is filled by position, so a member added in the middle of Environment
        // shifts everything after it. The second lambda returns a constant 100.0, which keeps
        // whatever depends on it equal from run to run.
        shortcuts = std::make_unique<ShortcutManager>(ShortcutManager::Environment{
            defaults, keyboard, hotKeys, monitor, [] { return std::make_unique<UnavailableFnComboTap>(); },
            [] { return 100.0; }, true});
        database = std::make_unique<DatabaseManager>(folder.filePath(QStringLiteral("db/velmorandine.sqlite")));
        repository = std::make_unique<RecordingRepository>(*database, &bus);
        // The lambda captures this, so the stage must stay at its address. Its QTemporaryDir
        // member can be neither copied nor moved, which keeps the stage from being copied or moved
        // too.
        retention = std::make_unique<RecordingRetention>(
            *repository, reader, [this] { return folder.filePath(QStringLiteral("recordings")); }, &defaults, nullptr);
    }
    // The page gets references to members of the stage and lambdas that capture it, so it must be
    // destroyed before the stage. The policy is copied into its lambda, so a temporary argument is
    // fine; nullopt stands for no managed policy.
    std::unique_ptr<ConfigurationView> page(std::optional<RetentionPolicy> policy = std::nullopt)
    {
        ConfigurationView::Dependencies dependencies{defaults, bus, appearance, *shortcuts, desktopGlobeKey};
        dependencies.retention = retention.get();
        dependencies.retentionPolicy = [policy] { return policy; };
        dependencies.modeCount = 2;
        dependencies.isMinimized = [this] { return minimized; };
        dependencies.alwaysShowMiniRecorder = [this] { return alwaysShow; };
        // Writes the same flag that the getter above reads, and that selector() uses too. A change
        // made through one widget is therefore what the next widget of this stage starts from.
        dependencies.setAlwaysShowMiniRecorder = [this](bool on) { alwaysShow = on; };
        dependencies.isLaunchOnLoginEnabled = [] { return false; };
        return std::make_unique<ConfigurationView>(std::move(dependencies));
    }
    // Shares defaults, bus, appearance and both flags with page(), so choices carry over between
    // selectors of one stage. As with the page, the stage must outlive the result.
    std::unique_ptr<RecordingWindowSelectorView> selector()
    {
        return std::make_unique<RecordingWindowSelectorView>(RecordingWindowSelectorView::Dependencies{
            defaults, bus, appearance, [this] { return minimized; }, [this] { return alwaysShow; },
            [this](bool on) { alwaysShow = on; }});
    }
    void key(int code, bool down) { monitor.key(quint16(code), down); }

    // Members are built from top to bottom and destroyed in reverse, and the order matters:
    // defaults and bus come before appearance, layout before keyboard, and the scripted parts
    // before the manager that uses them. The folder comes first so that it is removed after the
    // database inside it is gone.
    QTemporaryDir folder;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    AppearanceService appearance{defaults, bus, nullptr};
    ScriptedKeyboardLayout layout;
    KeyboardLayoutManager keyboard{layout};
    ScriptedGlobalHotKeys hotKeys;
    ScriptedGlobalKeyMonitor monitor;
    std::unique_ptr<ShortcutManager> shortcuts;
    DesktopGlobeKeyActions desktopGlobeKey;
    MetaJsonFolderReader reader;
    std::unique_ptr<DatabaseManager> database;
    std::unique_ptr<RecordingRepository> repository;
    std::unique_ptr<RecordingRetention> retention;
    bool minimized = false;
    bool alwaysShow = true;
};

/// A capsule on a card-coloured strip, wide enough for its longest text.
void shootCapsule(const ConfigurationShootFunction& shoot, ShortcutManager& shortcuts,
                  const VLKeyboardShortcutName& name, const QString& state)
{
    QWidget stage;
    // The layout and the capsule belong to the local stage widget, which deletes them when the
    // function ends, so a capsule does not outlive its picture.
    auto* column = new QVBoxLayout(&stage);
    column->addWidget(new ShortcutCapsule(shortcuts, name, name.rawValue, &stage));
    stage.resize(260, 44);
    stage.show();
    QTest::qWait(400); // the key caps spring in
    shoot(QStringLiteral("shortcut-capsule"), state, stage);
}

// One ShortcutManager serves all capsules, so captures and applied shortcuts persist from shot to
// shot. Moving a shot can change what its capsule shows.
void shootCapsules(const ConfigurationShootFunction& shoot)
{
    ConfigurationStage stage;
    ShortcutManager& shortcuts = *stage.shortcuts;
    using Name = VLKeyboardShortcutName;
    // Must come before a push-to-talk shortcut is applied further down, since the same name is
    // shot again there with a shortcut set.
    shootCapsule(shoot, shortcuts, Name::pushToTalk, QStringLiteral("empty"));
    shootCapsule(shoot, shortcuts, Name::toggleRecording, QStringLiteral("set-reset"));
    shortcuts.beginShortcutCapture(Name::clickToTalk);
    shootCapsule(shoot, shortcuts, Name::clickToTalk, QStringLiteral("recording"));
    shortcuts.beginShortcutCapture(Name::toggleRecording);
    // Both keys are still down when the picture is taken, and their releases follow it. Releasing
    // them earlier would picture the capsule without held keys.
    stage.key(59, true);
    stage.key(56, true);
    shootCapsule(shoot, shortcuts, Name::toggleRecording, QStringLiteral("recording-keys-cancel"));
    stage.key(56, false);
    stage.key(59, false);
    // Ends the capture so that the one for changeMode does not start on top of it.
    shortcuts.cancelShortcutCapture();
    shortcuts.beginShortcutCapture(Name::changeMode);
    stage.key(53, true);
    stage.key(53, false);
    shootCapsule(shoot, shortcuts, Name::changeMode, QStringLiteral("conflict"));
    // The mouse button goes down and up while key 63 is held, so the two arrive as one
    // combination. Nothing has cancelled the changeMode capture since the conflict shot, and this
    // input goes to it.
    stage.key(63, true);
    stage.monitor.button(4, true);
    stage.monitor.button(4, false);
    stage.key(63, false);
    shootCapsule(shoot, shortcuts, Name::changeMode, QStringLiteral("fn-with-mouse"));
    shortcuts.cancelShortcutCapture();
    VLKeyboardShortcut pushToTalk = VLKeyboardShortcut::make(Name::pushToTalk, 61, 2048);
    pushToTalk.isActive = true;
    shortcuts.applyShortcut(pushToTalk);
    // Qt signals are public functions, so the change can be announced from outside the manager.
    // This tells its listeners about the shortcut just applied.
    emit shortcuts.shortcutsChanged();
    shootCapsule(shoot, shortcuts, Name::pushToTalk, QStringLiteral("set-disable"));

    // The Fn tip through a desktop whose Fn key acts.
    VLKeyboardShortcut fn = VLKeyboardShortcut::make(Name::clickToTalk, GlobeKeyActionTip::kFnKeyCode, 0);
    fn.isActive = true;
    shortcuts.applyShortcut(fn);
    // Declared before the holder, so it is destroyed after the tip that was given a reference to
    // it.
    ActingGlobeKey acting;
    QWidget holder;
    auto* column = new QVBoxLayout(&holder);
    column->addWidget(new GlobeKeyActionTip(shortcuts, acting, &holder));
    holder.resize(560, 80);
    holder.show();
    QTest::qWait(10);
    shoot(QStringLiteral("globe-key-tip"), QStringLiteral("shown"), holder);
}

void shootTiles(const ConfigurationShootFunction& shoot)
{
    // The application palette is global and choosing a theme can replace it. This copy lets the
    // end of the function put it back, so that later pictures keep their colours.
    const QPalette galleryPalette = QApplication::palette();
    ConfigurationStage stage;
    // The state names stay clear of "light" and "dark", which name the pictures' own appearance.
    const std::pair<AppTheme, const char*> themes[] = {
        {AppTheme::system, "auto"}, {AppTheme::light, "day"}, {AppTheme::dark, "night"}};
    // Every theme gets a new selector, but the stage and its stored settings are shared. The theme
    // is chosen after show(), so the picture is of a change made on a visible widget.
    for (const auto& [theme, state] : themes) {
        auto selector = stage.selector();
        selector->resize(560, 170);
        selector->show();
        selector->selectTheme(theme);
        QTest::qWait(10);
        shoot(QStringLiteral("theme-tiles"), QString::fromLatin1(state), *selector);
    }
    const std::pair<RecordingWindowType, const char*> forms[] = {{RecordingWindowType::classic, "classic"},
                                                                 {RecordingWindowType::mini, "mini-always-show"},
                                                                 {RecordingWindowType::none, "none"}};
    // The mini form relies on the stage's alwaysShow flag, which starts as true, to be pictured
    // with its option on.
    for (const auto& [type, name] : forms) {
        auto selector = stage.selector();
        selector->resize(560, 230);
        selector->show();
        selector->selectWindowType(type);
        QTest::qWait(400); // the card has grown or shrunk, the bars rest again
        shoot(QStringLiteral("recorder-tiles"), QString::fromLatin1(name), *selector);
    }
    // Whatever the tiles applied, the gallery keeps its own palette.
    QApplication::setPalette(galleryPalette);
}

void shootPage(const ConfigurationShootFunction& shoot)
{
    // The stage encloses the blocks below, so each page is gone before the stage it refers to, and
    // the first page is gone before the managed one is built.
    ConfigurationStage stage;
    {
        auto page = stage.page();
        page->resize(640, 1000);
        page->show();
        QTest::qWait(400);
        shoot(QStringLiteral("configuration-page"), QStringLiteral("rest"), *page);

        shoot(QStringLiteral("retention-picker"), QStringLiteral("normal"), *page->retentionPicker());
        page->retentionPicker()->openPanel();
        QTest::qWait(20);
        // The panel is pictured as a widget of its own. If opening it left no panel, the picture
        // is skipped instead of dereferencing null.
        if (VelmoPickerPanel* panel = page->retentionPicker()->panelView())
            shoot(QStringLiteral("retention-picker"), QStringLiteral("open"), *panel);
        page->retentionPicker()->closePanel();
    }
    {
        // The same page with a policy supplied, which is the one difference between this picker
        // and the normal one.
        auto managed = stage.page(RetentionPolicy{604800, QStringLiteral("Acme Health")});
        managed->resize(640, 1000);
        managed->show();
        QTest::qWait(20);
        shoot(QStringLiteral("retention-picker"), QStringLiteral("disabled-managed"), *managed->retentionPicker());
        HoverTooltipCard card(QObject::tr("Managed by %1").arg(QStringLiteral("Acme Health")),
                              QStringLiteral("Your organization has set a recording retention policy that cannot be "
                                             "changed."),
                              2);
        card.show();
        shoot(QStringLiteral("retention-picker"), QStringLiteral("managed-tooltip"), card);
    }
    {
        QMessageBox box(
            QMessageBox::Warning, QStringLiteral("Delete Recordings"),
            QStringLiteral("This will delete 12 recordings older than 1 week. This action cannot be undone."));
        box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.addButton(QStringLiteral("Continue"), QMessageBox::DestructiveRole);
        // Shown with show() because exec() would block until somebody pressed a button. The
        // buttons carry roles, and the platform's style decides their places from these, so their
        // order on screen can differ from the order added.
        box.show();
        QTest::qWait(10);
        shoot(QStringLiteral("retention-confirmation"), QStringLiteral("twelve"), box);
    }
}

} // namespace

// The scheme is not used here: the widgets are drawn with the palette already in place.
void shootConfiguration(const ConfigurationShootFunction& shoot, ColorScheme)
{
    shootPage(shoot);
    shootTiles(shoot);
    shootCapsules(shoot);
}

} // namespace velm::gallery
