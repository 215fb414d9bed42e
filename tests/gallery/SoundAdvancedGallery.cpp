/*
 * Builds the Sound page, the mixer callout, the Advanced page and the agent rows on in-memory
 * settings and scripted parts, and hands the widgets to the caller's shoot function with a
 * component and state name. The stage structs own what a page is built from, and a picture of a
 * page or callout starts from a fresh stage, so settings do not leak from one to the next. A state
 * is arranged on the stage first and the widget built on top of it; where a state is only reached
 * by acting, the action follows once the widget is shown. The event loop then runs briefly before
 * the shot.
 */
#include "SoundAdvancedGallery.h"

#include "agent/AgentPlugin.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/settings/general/AdvancedSettings.h"
#include "ui/settings/general/AgentPluginRows.h"
#include "ui/settings/general/AppFolderMove.h"
#include "ui/settings/general/AudioView.h"
#include "ui/settings/general/TapMixerCallout.h"
#include "ui/settings/general/TapMixerReadings.h"
#include "ui/settings/general/TapMixerSetup.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace velm::gallery {

namespace {

// The setup keeps pointers to readings and clock, and its lambda captures this, so those members
// are declared ahead of it and a stage must stay where it was built: a copy or move would leave
// them pointing at the old one.
struct SoundStage {
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    TapMixerReadings readings;
    test::ManualScheduler clock;
    std::function<void(std::optional<QString>)> finish;
    TapMixerSetup setup{{&readings, &clock,
                         [this](TapMixer, std::function<void(std::optional<QString>)> finished) {
                             // The completion callback is stored, not called, so a set-up stays in
                             // progress until a caller runs finish. Before a set-up has begun,
                             // finish is empty and calling it would throw.
                             finish = std::move(finished);
                         },
                         {}}};

    std::unique_ptr<AudioView> page()
    {
        // The page works on this stage's defaults and setup, so it has to be destroyed before the
        // stage. Callers get this by declaring the stage first, since locals are destroyed in
        // reverse order.
        auto view = std::make_unique<AudioView>(AudioView::Dependencies{defaults, setup, {}, {}, {}, {}, false, {}});
        view->resize(640, 560);
        return view;
    }
};

void shootSoundPages(const SoundAdvancedShootFunction& shoot)
{
    struct Look {
        const char* state;
        bool enabled;
        const char* theme;
    };
    for (const Look& look : {Look{"effects-off", false, "simple"}, Look{"simple", true, "simple"},
                             Look{"classic", true, "classic"}}) {
        SoundStage stage;
        // Both values are stored before the page is built, so it has them from its first look and
        // no change is caught halfway in the picture.
        stage.defaults.setValue(QStringLiteral("enableSoundEffects"), look.enabled);
        stage.defaults.setValue(QStringLiteral("soundEffectTheme"), QString::fromLatin1(look.theme));
        auto view = stage.page();
        view->show();
        // Runs the event loop rather than just sleeping, so painting and timed work due within 450
        // ms happen before the shot.
        QTest::qWait(450);
        shoot(QStringLiteral("sound-page"), QString::fromLatin1(look.state), *view);
    }
}

/// One callout state, on a card-wide holder.
void shootCallout(const SoundAdvancedShootFunction& shoot, const QString& state,
                  const std::function<void(SoundStage&)>& arrange, const std::function<void(SoundStage&)>& then = {})
{
    // Declared before the holder, so it outlives the callout, which the holder owns as its child
    // and which works on the stage's setup.
    SoundStage stage;
    stage.readings.setMuffleSelected(true);
    // Runs after the muffle choice, which all the callout states share, and before the callout
    // exists. Changes that should reach a live callout belong in then.
    arrange(stage);
    QWidget holder;
    holder.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&holder);
    column->setContentsMargins(12, 12, 12, 12);
    auto* callout = new TapMixerCallout(stage.setup, {QUrl(QStringLiteral("https://example.invalid/guide")), {}, {}},
                                        &holder);
    column->addWidget(callout);
    column->addStretch(1);
    holder.resize(520, 120);
    holder.show();
    // Called once the holder is shown, so the callout goes through the change from its arranged
    // state instead of being built in the final one.
    if (then)
        then(stage);
    // Comes after then, so a reveal set off by that change is brought to its end too, and the
    // height measured below is not one from partway through.
    callout->finishReveal();
    QTest::qWait(30);
    // The callout's own height under the stretch, plus the bottom margin;
    // the callout's minimum (its tallest state) must not hold the holder up.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    // Lays the column out at once, so the geometry read on the next line is current.
    column->activate();
    // QRect's bottom is top + height - 1, hence the + 1 before the margin of 12. A callout at y 12
    // and 60 high has bottom 71 and gives a holder of 84; one only 10 high would give 34, which is
    // raised to 40.
    holder.resize(520, std::max(callout->geometry().bottom() + 1 + 12, 40));
    QTest::qWait(30);
    shoot(QStringLiteral("tap-mixer-callout"), state, holder);
}

void shootCallouts(const SoundAdvancedShootFunction& shoot)
{
    const auto conflict = [](SoundStage& stage) {
        stage.readings.setStatus(TapMixerStatus::conflict(TapMixer::soundSource));
    };
    shootCallout(shoot, QStringLiteral("set-up-row"), conflict);
    // Nothing calls finish here, so the picture catches the set-up still in progress.
    shootCallout(shoot, QStringLiteral("setting-up"), conflict,
                 [](SoundStage& stage) { stage.setup.setUp(TapMixer::soundSource); });
    // Success is reached through the readings: the status turns from conflict to chained while the
    // set-up is under way. Advancing the manual clock by 0 follows the change, and finish is not
    // called.
    shootCallout(shoot, QStringLiteral("done"), conflict, [](SoundStage& stage) {
        stage.setup.setUp(TapMixer::soundSource);
        stage.readings.setStatus(TapMixerStatus::chained({4}));
        stage.clock.advance(0);
    });
    shootCallout(shoot, QStringLiteral("failed"), conflict, [](SoundStage& stage) {
        stage.setup.setUp(TapMixer::soundSource);
        // Ends the set-up with an error text. This relies on setUp having passed its callback to
        // the stage before it returns.
        stage.finish(QStringLiteral("didNotQuit"));
    });
    shootCallout(shoot, QStringLiteral("untested-apps"), [](SoundStage& stage) {
        stage.readings.setUnverifiedApps({UnverifiedAudioApp::audioHijack, UnverifiedAudioApp::loopback});
    });
    shootCallout(shoot, QStringLiteral("unsupported-mixer"), [](SoundStage& stage) {
        stage.readings.setStatus(TapMixerStatus::conflict(TapMixer::boom3D));
    });
}

// The temporary folder comes first because the folder paths are taken from it, and so it is
// removed last. As in the sound stage, lambdas capture this, so the stage must not move and must
// outlive its page.
struct AdvancedStage {
    QTemporaryDir home;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    AppFolders folders{defaults, SystemFolders{home.path(), home.filePath(QStringLiteral("Documents")),
                                               home.filePath(QStringLiteral("data"))}};
    AppFolderMove move{{[this] { return folders.userDataFolder(); }, {}, {}, {}, {}}};
    QString email;
    bool fileSyncOn = false;

    std::unique_ptr<AdvancedSettings> page()
    {
        AdvancedSettings::Dependencies dependencies{defaults, move, {}, {}, {}, {}, {}, {}};
        // A fixed path, so the pictures do not change from run to run.
        dependencies.appFolder = [] { return QStringLiteral("/home/ada/Documents/velmorandine"); };
        // These closures read the stage's fields when called, not when the page is built, so a
        // later change to email or fileSyncOn shows in the next call.
        dependencies.fileSync.isEnabled = [this] { return fileSyncOn; };
        dependencies.fileSync.userEmail = [this] { return email; };
        dependencies.showExperimentalModels = [] { return false; };
        auto view = std::make_unique<AdvancedSettings>(std::move(dependencies));
        view->resize(640, 1240);
        return view;
    }
};

void shootAdvancedPages(const SoundAdvancedShootFunction& shoot)
{
    struct Look {
        const char* state;
        std::function<void(AdvancedStage&)> arrange;
    };
    // After the untouched first look, the others change one value each, so a difference from
    // "fresh" comes from that value alone.
    const Look looks[] = {
        {"fresh", [](AdvancedStage&) {}},
        {"shift-hidden", [](AdvancedStage& stage) { stage.defaults.setValue(QStringLiteral("autoPasteEnabled"), false); }},
        {"close-greyed",
         [](AdvancedStage& stage) { stage.defaults.setValue(QStringLiteral("recordingViewEnabled"), false); }},
        {"filesync-switch", [](AdvancedStage& stage) { stage.email = QStringLiteral("ada@example.invalid"); }},
    };
    for (const Look& look : looks) {
        AdvancedStage stage;
        look.arrange(stage);
        auto view = stage.page();
        view->show();
        QTest::qWait(450);
        shoot(QStringLiteral("advanced-page"), QString::fromLatin1(look.state), *view);
    }
    // A new stage, so the move starts from default settings. The path is passed straight to
    // folderPicked, with no folder dialog opened.
    AdvancedStage stage;
    auto view = stage.page();
    view->show();
    QTest::qWait(50);
    view->folderPicked(QStringLiteral("/media/ada/Archive"));
    QTest::qWait(50);
    // The alert is shot as its own widget, not the page behind it. Without an alert there is no
    // picture.
    if (QMessageBox* alert = view->moveAlert())
        shoot(QStringLiteral("advanced-page"), QStringLiteral("folder-move-alert"), *alert);
}

/// An agent fixed in one state of its plugin.
class StillAgent final : public AgentPlugin {
public:
    // The two flags and two versions decide which state a row shows. They cannot change
    // afterwards, as install, refresh and cancelInstall do nothing, so the spinner's row stays
    // busy for as long as it is shown.
    StillAgent(QString name, bool plugin, bool installing, QString installed, QString latest)
        : m_name(std::move(name)), m_plugin(plugin), m_installing(installing), m_installed(std::move(installed)),
          m_latest(std::move(latest))
    {
    }
    QString id() const override { return m_name.toLower(); }
    QString name() const override { return m_name; }
    bool cliInstalled() const override { return true; }
    bool pluginInstalled() const override { return m_plugin; }
    bool isInstalling() const override { return m_installing; }
    QString installedVersion() const override { return m_installed; }
    QString latestVersion() const override { return m_latest; }
    std::optional<qint64> runningProcessId() const override { return std::nullopt; }
    void install() override {}
    void refresh() override {}
    void cancelInstall() override {}

private:
    QString m_name;
    bool m_plugin;
    bool m_installing;
    QString m_installed;
    QString m_latest;
};

// Holds plain pointers and owns none of the agents, which must outlive it and the section that
// lists them.
struct StillInstaller final : AgentPluginInstaller {
    QList<AgentPlugin*> agents() const override { return list; }
    QList<AgentPlugin*> list;
};

/// One row in each state: Install, the spinner, Installed and Update.
void shootAgentRows(const SoundAdvancedShootFunction& shoot)
{
    // Neither installed nor installing gives Install; installing gives the spinner; installed
    // 1.2.0 against latest 1.2.0 gives Installed; installed 1.0.3 against 1.2.0 gives Update.
    StillAgent install(QStringLiteral("Codex"), false, false, {}, QStringLiteral("1.2.0"));
    StillAgent installing(QStringLiteral("Gemini"), false, true, {}, QStringLiteral("1.2.0"));
    StillAgent installed(QStringLiteral("Claude Code"), true, false, QStringLiteral("1.2.0"), QStringLiteral("1.2.0"));
    StillAgent outdated(QStringLiteral("OpenCode"), true, false, QStringLiteral("1.0.3"), QStringLiteral("1.2.0"));
    StillInstaller installer;
    installer.list = {&install, &installing, &installed, &outdated};
    NotificationCenter bus;
    // Declared after the agents, installer and bus, so the section inside it is destroyed before
    // the objects it was given.
    QWidget holder;
    holder.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&holder);
    column->setContentsMargins(16, 8, 16, 16);
    column->addWidget(new AgentPluginSection(installer, bus, &holder));
    holder.resize(560, holder.sizeHint().height());
    holder.show();
    QTest::qWait(300);
    // The size hint is taken again because it can change once the rows have been shown and laid
    // out; the first was read before that.
    holder.resize(560, holder.sizeHint().height());
    QTest::qWait(30);
    shoot(QStringLiteral("agent-rows"), QStringLiteral("install-spinner-installed-update"), holder);
}

} // namespace

void shootSoundAdvanced(const SoundAdvancedShootFunction& shoot, ColorScheme)
{
    shootSoundPages(shoot);
    shootCallouts(shoot);
    shootAdvancedPages(shoot);
    shootAgentRows(shoot);
}

} // namespace velm::gallery
