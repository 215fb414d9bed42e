#include "ActivationGallery.h"
#include "ViewGallery.h"

#include "catalog/ModelManager.h"
#include "input/KeyboardLayoutManager.h"
#include "input/ShortcutManager.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "platform/fake/InMemorySecureStore.h"
#include "platform/fake/ScriptedGlobalHotKeys.h"
#include "platform/fake/ScriptedGlobalKeyMonitor.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "platform/linux/DesktopFileApplications.h"
#include "platform/linux/UnavailableFnComboTap.h"
#include "ui/activation/ActivationAppSource.h"
#include "ui/activation/ActivationResultsPanel.h"
#include "ui/activation/ActivationSearchField.h"
#include "ui/activation/AppActivationComponent.h"
#include "ui/content/InstalledAppIconIndex.h"
#include "ui/modes/ActivationSideSheetContent.h"
#include "ui/modes/ModeActivationCard.h"
#include "ui/modes/ModeEditorSession.h"
#include "ui/modes/ModeShortcutRecorder.h"
#include "ui/settings/SettingsCard.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include "ui/modes/FakeTierModelLookup.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace velm::gallery {

namespace {

// The catalogue key is the lower-cased name, not the display name: app("Gedit", "Text Editor")
// gets the key "gedit" and shows as "Text Editor". Without a display name the name serves as both.
ActivationApp app(const QString& name, const QString& displayName = {})
{
    ActivationApp made;
    made.name = name;
    made.displayName = displayName.isEmpty() ? name : displayName;
    made.catalogueKey = name.toLower();
    return made;
}

/// A mode store, a scripted shortcut manager and a few installed applications.
struct ActivationStage {
    // Only folders needs the initializer list. The managers are created in the body because each
    // one dereferences those made before it: modes needs models and settings, and services needs
    // shortcuts.
    ActivationStage()
        : folders(defaults, SystemFolders{folder.filePath("home"), folder.filePath("docs"), folder.filePath("data")})
    {
        // The URL points at the loopback interface, so a request to it does not leave the machine.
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
        // Key code 40 comes back at the end of shootRecorder, where the shortcut that is set uses
        // it; this entry gives that code the text "k".
        layout.keyTexts = {{40, QStringLiteral("k")}, {2, QStringLiteral("d")}};
        // Stored before the shortcut manager is created and loads, so the flag is already true in
        // the defaults by then.
        defaults.setValue(QStringLiteral("pushToTalkMigrated"), true);
        shortcuts = std::make_unique<ShortcutManager>(ShortcutManager::Environment{
            defaults, keyboard, hotKeys, monitor, [] { return std::make_unique<UnavailableFnComboTap>(); },
            [] { return 100.0; }, true});
        shortcuts->loadShortcuts();
        // Fills the source at once with the same lists its loader functions return. shootPanels
        // reads apps() and catalogue() straight from the source, without starting a load of its
        // own.
        source.publish(apps(), catalogue(), {QStringLiteral("Slack")});
        services = std::make_unique<ModeActivationCard::Services>(
            ModeActivationCard::Services{*shortcuts, source, icons, nullptr, nullptr});
    }
    static QList<ActivationApp> apps()
    {
        return {app("Firefox"), app("Gedit", "Text Editor"), app("Slack"), app("Thunderbird"), app("Zed")};
    }
    // Keyed by the lower-cased names that app() produces, so "slack" belongs to Slack. Firefox and
    // Gedit have no entry, which leaves two applications without a category.
    static ActivationCatalogue catalogue()
    {
        return {{"thunderbird", "Email"}, {"slack", "Messaging (Work)"}, {"zed", "Text Editor (Code)"}};
    }
    // Starts from the built-in default and replaces only what the scenes need. The key "writing"
    // is also the one shootRecorder passes to its recorder; keep the two equal.
    Mode mode(const QStringList& apps, const QStringList& sites) const
    {
        Mode made = Mode::builtInDefault();
        made.key = QStringLiteral("writing");
        made.name = QStringLiteral("Writing");
        made.voiceModelID = QStringLiteral("kv-4");
        made.activationApps = apps;
        made.activationSites = sites;
        return made;
    }

    // The order of these members matters. They are constructed from top to bottom, and folders
    // reads both folder and defaults. They are destroyed from bottom to top, so services goes
    // before what it refers to, shortcuts goes before the scripted keyboard, hot keys and monitor,
    // and the temporary directory is removed last.
    QTemporaryDir folder;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    InMemorySecureStore secureStore;
    AppFolders folders;
    QNetworkAccessManager network;
    std::unique_ptr<ModelManager> models;
    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<ModeManager> modes;
    test::FakeTierModelLookup lookup;
    ScriptedKeyboardLayout layout;
    KeyboardLayoutManager keyboard{layout};
    ScriptedGlobalHotKeys hotKeys;
    ScriptedGlobalKeyMonitor monitor;
    std::unique_ptr<ShortcutManager> shortcuts;
    DesktopFileApplications desktop{QStringList{}};
    InstalledAppIconIndex icons{desktop, {}};
    /// Every appearance of the component reads the same applications again.
    ActivationAppSource source{
        {[] { return apps(); }, [] { return catalogue(); }, [] { return QStringList{QStringLiteral("Slack")}; }}};
    std::unique_ptr<ModeActivationCard::Services> services;
};

void shootCards(const ActivationShootFunction& shoot, ColorScheme scheme, ActivationStage& stage)
{
    // The first state passes five applications and one site; the last passes neither, which gives
    // the empty card.
    const struct {
        const char* state;
        QStringList apps;
        QStringList sites;
    } cards[] = {
        {"four-apps", {"Firefox", "Gedit", "Slack", "Zed", "Thunderbird"}, {"x.com"}},
        {"two-apps-two-sites", {"Firefox", "Slack"}, {"docs.google.com", "notion.so", "x.com"}},
        {"one-site", {}, {"docs.google.com"}},
        {"empty", {}, {}},
    };
    for (const auto& [state, apps, sites] : cards) {
        // Declared before the page so that it outlives the card, which is built on it and is
        // destroyed along with the page.
        ModeEditorSession editor({*stage.modes, stage.lookup, {}}, stage.mode(apps, sites), true,
                                 ModeEditorSession::Presentation::mode);
        QWidget page;
        page.setPalette(paletteFor(scheme));
        auto* column = new QVBoxLayout(&page);
        auto* card = new SettingsCard(16, std::nullopt, &page);
        card->rows()->addWidget(new ModeActivationCard(editor, *stage.services, &page, card));
        column->addWidget(card);
        // The width is fixed and the height follows the content, so this has to come after the
        // card is in the layout.
        page.resize(550, page.sizeHint().height());
        page.show();
        QApplication::processEvents();
        shoot(QStringLiteral("mode-activation-card"), QString::fromLatin1(state), page);
    }
}

// Both states get a new component and sheet, so no chips carry over from one picture to the next.
void shootSheets(const ActivationShootFunction& shoot, ColorScheme scheme, ActivationStage& stage)
{
    const struct {
        const char* state;
        QStringList apps;
        QStringList sites;
    } sheets[] = {{"empty", {}, {}},
                  {"with-chips", {"Gedit", "Slack", "Zed"}, {"docs.google.com", "notion.so", "x.com"}}};
    for (const auto& [state, apps, sites] : sheets) {
        auto* component = new AppActivationComponent({stage.source, stage.icons, nullptr, nullptr}, apps, sites);
        ActivationSideSheetContent sheet(component);
        sheet.setPalette(paletteFor(scheme));
        sheet.resize(ActivationSideSheetContent::kWidth, 420);
        sheet.show();
        // The section fades in a quarter of a second after it appears.
        QTest::qWait(450);
        shoot(QStringLiteral("activation-side-sheet"), QString::fromLatin1(state), sheet);
    }
}

void shootPanels(const ActivationShootFunction& shoot, ColorScheme scheme, ActivationStage& stage)
{
    // One handler serves all the panels below. It is declared first and therefore destroyed after
    // them.
    ActivationArrowKeyHandler handler;
    // Makes a shown panel from ready-made results. Nothing is searched here: the caller passes the
    // matches, while the full application list and catalogue come from the stage. The caller owns
    // the panel and must keep it until it has been shot.
    const auto panel = [&](ActivationSearchState state, const QString& text, QList<ActivationApp> filtered,
                           QList<ActivationApp> top, const QStringList& categories) {
        ActivationResultsPanel::Inputs inputs;
        inputs.searchState = state;
        inputs.apps = stage.source.apps();
        inputs.catalogue = stage.source.catalogue();
        // The result of withId is dereferenced without a check, so each id passed in must be one
        // that ActivationCategory knows.
        for (const QString& id : categories)
            inputs.filteredCategories << *ActivationCategory::withId(id);
        inputs.filteredApps = std::move(filtered);
        inputs.topApps = std::move(top);
        inputs.searchText = text;
        auto made = std::make_unique<ActivationResultsPanel>(std::move(inputs), handler, stage.icons, nullptr, 360);
        made->setPalette(paletteFor(scheme));
        made->setAutoFillBackground(true);
        made->installKeyHandlers();
        // Shown as its floating panel shows it, so that its scroll area is laid out.
        made->show();
        QApplication::processEvents();
        return made;
    };
    const QStringList offered{"mail", "messaging", "ai-chat", "text-editing", "coding", "social"};
    auto focused = panel(ActivationSearchState::focused, {}, {}, {app("Slack")}, offered);
    shoot(QStringLiteral("activation-results"), QStringLiteral("focused"), *focused);
    // The matches are picked by hand to suit the text "e", which occurs in Firefox, Text Editor
    // and Zed. Thunderbird contains it too but is not in the list, so do not read this as the
    // result of a real search.
    auto searching =
        panel(ActivationSearchState::searching, QStringLiteral("e"),
              {app("Firefox"), app("Gedit", "Text Editor"), app("Zed")}, {}, {"messaging", "text-editing"});
    shoot(QStringLiteral("activation-results"), QStringLiteral("searching"), *searching);
    // Goes on with the panel just shot, so the "searching" picture must be taken before the focus
    // moves. Two steps of one are made, and the events are processed before the next shot.
    searching->moveFocus(1);
    searching->moveFocus(1);
    QApplication::processEvents();
    shoot(QStringLiteral("activation-results"), QStringLiteral("row-focus"), *searching);
    auto website = panel(ActivationSearchState::urlDetected, QStringLiteral("https://www.Example.com/"), {}, {}, {});
    shoot(QStringLiteral("activation-results"), QStringLiteral("add-website"), *website);
    auto none = panel(ActivationSearchState::searching, QStringLiteral("qqq"), {}, {}, {});
    shoot(QStringLiteral("activation-results"), QStringLiteral("no-matches"), *none);
}

// Takes one recorder through all its states in a row. Each shot builds on the state the previous
// steps left, so the steps cannot be reordered or dropped singly.
void shootRecorder(const ActivationShootFunction& shoot, ColorScheme scheme, ActivationStage& stage)
{
    QWidget host;
    host.setPalette(paletteFor(scheme));
    auto* column = new QVBoxLayout(&host);
    auto* recorder = new ModeShortcutRecorder(*stage.shortcuts, QStringLiteral("writing"), std::nullopt, &host);
    column->addWidget(recorder);
    host.resize(260, 44);
    host.show();
    const auto shot = [&](const char* state) {
        QTest::qWait(400); // the key caps spring in
        shoot(QStringLiteral("mode-shortcut-recorder"), QString::fromLatin1(state), host);
    };
    shot("empty");
    recorder->toggleRecording();
    shot("recording");
    // Both keys stay down during the shot, since the picture is of keys being held.
    stage.monitor.key(59, true);
    stage.monitor.key(58, true);
    shot("recording-with-keys");
    // The capture is cancelled while the keys are still down, so the two releases that follow do
    // not belong to a running capture. They leave the monitor with no key held for the next
    // recording.
    stage.shortcuts->cancelShortcutCapture();
    stage.monitor.key(58, false);
    stage.monitor.key(59, false);
    recorder->toggleRecording();
    stage.monitor.key(53, true); // Escape belongs to Cancel Recording
    stage.monitor.key(53, false);
    shot("conflict");
    // There is no new toggleRecording after the conflict, so this step relies on the recorder
    // still listening. The button is pressed and released while key 63 is held.
    stage.monitor.key(63, true);
    stage.monitor.button(4, true);
    stage.monitor.button(4, false);
    stage.monitor.key(63, false);
    shot("rejected");
    stage.shortcuts->cancelShortcutCapture();
    // Set directly instead of being recorded, after the capture has been cancelled. The second
    // value joins two modifier bits, 4096 | 2048 = 6144, and key 40 has the text "k" from the
    // stage.
    recorder->setShortcutConfig(ModeShortcutConfig{40, 4096 | 2048});
    shot("set");
}

} // namespace

// The recorder scene is the one that plays keys into the stage's monitor and starts captures.
// Running it last keeps those effects away from the cards, which use the same shortcut manager.
void shootActivation(const ActivationShootFunction& shoot, ColorScheme scheme)
{
    ActivationStage stage;
    shootCards(shoot, scheme, stage);
    shootSheets(shoot, scheme, stage);
    shootPanels(shoot, scheme, stage);
    shootRecorder(shoot, scheme, stage);
}

} // namespace velm::gallery
