/*
 * Builds settings windows and their parts on throwaway data and hands each one, once it is in the
 * wanted state, to the shoot callback under a component and a state name. SettingsWorld carries
 * the window shots: it owns the temporary history, the defaults, a clock run by hand and the
 * controller that gives the view. Those shots wait for the history's change signal before the
 * first picture. Within a block the window keeps its state from one picture to the next, so the
 * order of the steps decides what each shows. The smaller parts are shot on plain stage widgets.
 */
#include "SettingsGallery.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingRepository.h"
#include "history/HistoryManager.h"
#include "history/RecordingMetadataParts.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingPlaybackManager.h"
#include "input/PasteClipboard.h"
#include "platform/fake/ScriptedAudioPlayback.h"
#include "shell/WhatsNewStore.h"
#include "ui/history/HistoryListViewItem.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/settings/ConfigurationToggle.h"
#include "ui/settings/HomeView.h"
#include "ui/settings/MultilineTextField.h"
#include "ui/settings/SettingsCard.h"
#include "ui/settings/SettingsNavigation.h"
#include "ui/settings/SettingsPlaceholderPages.h"
#include "ui/settings/SettingsScrollView.h"
#include "ui/settings/SettingsSidebar.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindowController.h"
#include "ui/settings/SidebarEdgeHandle.h"
#include "ui/settings/SidebarRow.h"
#include "ui/settings/SidebarWhatsNewStack.h"
#include "ui/settings/TopBar.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

#include <memory>

namespace velm::gallery {

namespace {

/// Delays that run only when told (the edge cue and the dismissal).
class SettingsStillScheduler final : public DelayScheduler {
public:
    // Shared by the scheduler and the caller, so either may let go first. Cancelling just marks
    // the item; it stays in the list until the next runAll passes over it.
    struct Item : Handle {
        std::function<void()> work;
        bool cancelled = false;
        void cancel() override { cancelled = true; }
    };
    std::shared_ptr<Handle> schedule(double, std::function<void()> work) override
    {
        auto item = std::make_shared<Item>();
        item->work = std::move(work);
        m_items.push_back(item);
        return item;
    }
    // Takes the whole list out before running it. Work that schedules more then adds to a fresh
    // list, which waits for the next runAll, and the loop does not walk a vector that is growing
    // under it.
    void runAll()
    {
        auto items = std::move(m_items);
        for (const auto& item : items) {
            // Looked up at the item's own turn, so work that runs earlier in this pass can still
            // cancel a later item.
            if (!item->cancelled)
                item->work();
        }
    }

private:
    std::vector<std::shared_ptr<Item>> m_items;
};

/// The home page's rows copy nothing in the pictures.
class UntouchedClipboard final : public PasteClipboard {
public:
    // There is never anything to back up, and setting a string reports success without keeping it,
    // so code that copies goes on as if it had worked while the real clipboard is left alone.
    std::optional<std::vector<PasteboardItem>> backupItems() override { return std::nullopt; }
    bool setString(const QString&, bool) override { return true; }
    bool isOwnChange() const override { return true; }
    void restoreItems(const std::vector<PasteboardItem>&) override {}
};

/// A settings window's services on a temporary folder: a real SQLite
/// history, in-memory defaults and a bus of its own.
struct SettingsWorld {
    // The order counts: the database is opened before the dictations are saved, the dismissed ids
    // are in the defaults before the store is built on them, and the controller comes last because
    // it takes the store and the page builder.
    explicit SettingsWorld(int dictations, QStringList dismissed = {})
    {
        database->open();
        for (int i = 0; i < dictations; ++i)
            addDictation(i);
        defaults.setValue(WhatsNewStore::kDismissedIDsKey, dismissed);
        whatsNew = std::make_unique<WhatsNewStore>(defaults);
        SettingsPageBuilder pages;
        // The builder keeps `this` and runs when the home page is wanted, which can be long after
        // the constructor. The world therefore has to stay where it is and outlive the view.
        pages.add(SettingsViewTab::home, [this](QWidget* parent) {
            HomeView::Parts parts;
            parts.historyRow = HistoryListViewItem::factory({*history, playback, clipboard, clock});
            return new HomeView(*history, bus, parts, parent);
        });
        controller = std::make_unique<SettingsWindowController>(
            SettingsWindowController::Dependencies{navigation, bus, *whatsNew, std::move(pages), &clock});
    }

    void addDictation(int index)
    {
        static const char* texts[] = {
            "Remind me to send the quarterly numbers to Dana before Friday.",
            "The build is green again; the flaky window test now waits for the surface.",
            "Draft: thanks for the quick turnaround on the contract review.",
            "Pick up oat milk, coffee beans and a birthday card.",
            "Let's move the design review to Thursday afternoon.",
            "Notes for the talk: start with the demo, then the numbers.",
        };
        // Counts 47 minutes per index from nine o'clock local time, so index 5 falls at 12:55. A
        // fixed start keeps the times in the pictures from following the day of the run.
        const QDateTime when =
            QDateTime(QDate(2026, 12, 17), QTime(9, 0), QTimeZone::systemTimeZone()).addSecs(index * 47 * 60);
        // The folder is named after the time in seconds. The dictations are 2820 seconds apart, so
        // no two of them share a folder.
        const QString folder = QDir(recordings).filePath(QString::number(when.toSecsSinceEpoch()));
        QDir().mkpath(folder);
        RecordingMetadata metadata;
        metadata.datetime = formatRecordingDate(when);
        // The six texts wrap around: index 6 would take the first one again.
        metadata.rawResult = QString::fromUtf8(texts[index % 6]);
        metadata.kind = recordingKindFromText(RecordingKindText::dictation);
        writer.write(folder, metadata);
        // The row is made from the same metadata that was just written to the folder, so the file
        // and the database tell the same story. The row carries the folder's name, and its full
        // path goes to the repository beside the row's id.
        const auto row = metadata.makeTableRow(std::nullopt, QFileInfo(folder).fileName(), false);
        repository.saveRecording(row, {row.id, folder});
    }

    // Members are built from top to bottom and destroyed in reverse, and many take a reference to
    // one above: the paths need the folder, the repository needs the database and the bus, the
    // history needs the repository. The folder goes first so that it is removed last.
    QTemporaryDir folder;
    QString recordings = folder.filePath(QStringLiteral("recordings"));
    std::unique_ptr<DatabaseManager> database =
        std::make_unique<DatabaseManager>(folder.filePath(QStringLiteral("db/velmorandine.sqlite")));
    NotificationCenter bus;
    RecordingRepository repository{*database, &bus};
    RecordingMetadataWriter writer;
    std::unique_ptr<HistoryManager> history = std::make_unique<HistoryManager>(repository, bus, writer, recordings);
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    SettingsNavigation navigation;
    SettingsStillScheduler clock;
    ScriptedAudioPlayback player;
    RecordingPlaybackManager playback{player};
    UntouchedClipboard clipboard;
    // Empty until the constructor body fills them, because the store has to wait for the dismissed
    // ids and the controller for the store.
    std::unique_ptr<WhatsNewStore> whatsNew;
    std::unique_ptr<SettingsWindowController> controller;
};

// The spy is set up before `cause` runs, since a signal sent during the call would otherwise be
// missed. After five seconds without a signal it only warns, and the caller goes on to shoot what
// is there.
void waitForRecent(HistoryManager& history, const std::function<void()>& cause)
{
    QSignalSpy published(&history, &HistoryManager::recentRecordingsChanged);
    cause();
    if (!QTest::qWaitFor([&] { return !published.isEmpty(); }, 5000))
        qWarning("the recent recordings did not load");
    // The signal says that the recordings changed, not that the page has drawn them; this gives
    // the event loop time for that.
    QTest::qWait(30);
}

/// The dismissed ids that leave the newest `keep` cards (a dismissed card's
/// place is never taken by an older one).
QStringList allWhatsNewIDsBut(int keep)
{
    // Takes the ids from index `keep` up to the visible limit or the end of the list, whichever
    // comes first. With five items and a limit of three, a `keep` of 1 would give those at 1 and
    // 2. A `keep` at or past that end gives an empty list.
    QStringList dismissed;
    const QList<WhatsNewItem>& all = WhatsNewItem::all();
    for (int i = keep; i < std::min<int>(WhatsNewStore::kMaxVisible, int(all.size())); ++i)
        dismissed << all[i].id;
    return dismissed;
}

void shootWindow(const SettingsShootFunction& shoot)
{
    {
        SettingsWorld world(6);
        SettingsView* view = world.controller->view();
        // Takes ownership of the view. Being declared after the world, it is destroyed first,
        // while the services the view uses still exist.
        std::unique_ptr<SettingsView> owned(view);
        view->resize(800, 520);
        waitForRecent(*world.history, [&] { view->show(); });
        shoot("settings-window", "home-rows", *view);
        // The sidebar on its own, each row lit.
        for (const SettingsViewTab tab :
             {SettingsViewTab::home, SettingsViewTab::modes, SettingsViewTab::meetings, SettingsViewTab::vocabulary,
              SettingsViewTab::configuration, SettingsViewTab::audio, SettingsViewTab::modelLibrary}) {
            world.controller->selectTab(tab);
            QTest::qWait(20);
            shoot("settings-sidebar", QStringLiteral("lit-") + rawValue(tab), *view->sidebar());
        }
        // SettingsWorld registers a page builder for the home tab alone, so neither this tab nor
        // meetings below has one from here.
        world.controller->selectTab(SettingsViewTab::about);
        QTest::qWait(30);
        shoot("settings-window", "fallback", *view);
        world.controller->selectTab(SettingsViewTab::meetings);
        QTest::qWait(30);
        shoot("settings-window", "placeholder-page", *view);
        world.controller->selectTab(SettingsViewTab::home);
        // The hover alone leaves the cue waiting on the world's clock. runAll starts it, and the
        // real wait after it gives the change on screen time to finish.
        view->edgeHandle()->setHovering(true);
        world.clock.runAll();
        QTest::qWait(200);
        shoot("settings-window", "edge-cue", *view);
        shoot("settings-sidebar", "edge-cue", *view->sidebar());
        // Ends the hover and lets the cue go before the sidebar collapses, so that it does not
        // show in the plain collapsed pictures.
        view->edgeHandle()->setHovering(false);
        QTest::qWait(200);
        world.navigation.setSidebarCollapsed(true);
        QTest::qWait(400);
        shoot("settings-window", "collapsed", *view);
        shoot("settings-sidebar", "collapsed", *view->sidebar());
        view->edgeHandle()->setHovering(true);
        world.clock.runAll();
        QTest::qWait(200);
        shoot("settings-window", "collapsed-edge-cue", *view);
    }
    {
        SettingsWorld world(0);
        std::unique_ptr<SettingsView> view(world.controller->view());
        view->resize(800, 520);
        waitForRecent(*world.history, [&] { view->show(); });
        shoot("settings-window", "home-empty", *view);
    }
    {
        SettingsWorld world(3);
        std::unique_ptr<SettingsView> view(world.controller->view());
        view->resize(800, 520);
        // The page first loads its three rows from a sound table, so the failure that follows
        // meets a page that already has content.
        waitForRecent(*world.history, [&] { view->show(); });
        // The history table goes away under the page: the next read fails.
        world.database->queue()->write(
            [](SqlConnection& db) { db.execute(QStringLiteral("ALTER TABLE recording RENAME TO recording_gone")); });
        // The notice makes the history read again, now without its table. The wait needs a change
        // signal after this read as well, or it runs its full five seconds.
        waitForRecent(*world.history, [&] { world.bus.post(QStringLiteral("recordingSaved")); });
        shoot("settings-window", "home-read-error", *view);
    }
}

void shootSettingsWhatsNew(const SettingsShootFunction& shoot)
{
    // Each count gets a world of its own, because the dismissed ids are handed over in the
    // constructor. With 0 the cards within the visible limit are all dismissed.
    for (const int keep : {3, 1, 0}) {
        SettingsWorld world(0, allWhatsNewIDsBut(keep));
        SidebarWhatsNewStack stack(*world.controller);
        stack.resize(160, stack.sizeHint().height());
        stack.setVisible(true);
        shoot("whats-new-stack", QStringLiteral("cards-%1").arg(keep), stack);
    }
    SettingsWorld world(0);
    SidebarWhatsNewStack stack(*world.controller);
    stack.resize(160, stack.sizeHint().height() + 60);
    // Sets the progress directly, so the picture stands at one moment of the dismissal and no
    // clock has to run.
    stack.setDismissalProgress(0.3);
    shoot("whats-new-stack", "dismissing", stack);
}

void shootTopBar(const SettingsShootFunction& shoot)
{
    for (const bool back : {false, true}) {
        QWidget page;
        page.resize(520, 60);
        // The bar is a child of the page yet lives on the stack. That works because it is declared
        // after the page: it is destroyed first and leaves the page's children, so the page does
        // not delete it again.
        TopBar bar(QStringLiteral("Advanced settings"), {}, back, &page);
        auto* mic = new QPushButton(QStringLiteral("Microphone"));
        bar.setTrailing(mic);
        page.show();
        QTest::qWait(20);
        shoot("top-bar", back ? "back" : "title", page);
    }
    QWidget page;
    page.resize(520, 260);
    auto* stack = new QVBoxLayout(&page);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new SettingsScrollView({16, 16, 20, 550}, true, &page);
    stack->addWidget(scroll);
    auto* group = new SettingsGroup(QStringLiteral("Recording"), QStringLiteral("What happens while you speak."));
    for (int i = 0; i < 6; ++i) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new QLabel(QStringLiteral("Option number %1").arg(i + 1)));
        line->addStretch(1);
        line->addWidget(new ConfigurationToggle(i % 2 == 0));
        group->rows()->addWidget(row);
        // Dividers go between rows, not after the last: six rows get five.
        if (i < 5)
            group->rows()->addWidget(new ConfigurationDivider);
    }
    scroll->column()->addWidget(group);
    // Made after the scroll area, so it lies above it among the page's children and the rows can
    // pass beneath it.
    TopBar bar(QStringLiteral("Sound"), {}, false, &page);
    page.show();
    QTest::qWait(30);
    // The scroll bar has its range only once the page is shown and laid out. Set earlier, the
    // value would be cut to the range of that moment.
    scroll->verticalScrollBar()->setValue(90);
    QTest::qWait(30);
    shoot("top-bar", "scrolled-under", page);
}

void shootBuildingBlocks(const SettingsShootFunction& shoot)
{
    {
        // Whatever is added to the stage's layout becomes its child and is deleted with it, so the
        // bare `new` calls in this function need no cleanup.
        QWidget stage;
        auto* stack = new QVBoxLayout(&stage);
        stack->setContentsMargins(24, 24, 24, 24);
        auto* card = new SettingsCard(12);
        card->rows()->addWidget(new QLabel(QStringLiteral("A row inside a card")));
        stack->addWidget(card);
        stage.resize(360, 110);
        shoot("settings-card", "rest", stage);
    }
    {
        QWidget stage;
        auto* stack = new QVBoxLayout(&stage);
        stack->setContentsMargins(24, 24, 24, 24);
        auto* group = new SettingsGroup(QStringLiteral("Sound effects"),
                                        QStringLiteral("Short sounds when a recording starts and stops. They play "
                                                       "through the output you chose for alerts."));
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new QLabel(QStringLiteral("Play sound effects")));
        line->addStretch(1);
        line->addWidget(new ConfigurationToggle(true));
        group->rows()->addWidget(row);
        group->rows()->addWidget(new ConfigurationDivider);
        auto* second = new QWidget;
        auto* line2 = new QHBoxLayout(second);
        line2->setContentsMargins(0, 0, 0, 0);
        line2->addWidget(new QLabel(QStringLiteral("Lower other audio while recording")));
        line2->addStretch(1);
        line2->addWidget(new ConfigurationToggle(false));
        group->rows()->addWidget(second);
        stack->addWidget(group);
        stage.resize(420, 220);
        stage.show();
        QTest::qWait(30);
        shoot("settings-group", "toggle-rows", stage);
    }
    // The longest text repeats one line sixty times, far more than the 240-pixel stage could show,
    // so the field is pushed to the most height it will take.
    const struct {
        const char* state;
        QString text;
    } fields[] = {
        {"empty", QString()},
        {"short", QStringLiteral("Write in a friendly tone.\nKeep sentences short.")},
        {"maximum", QStringLiteral("Keep every name exactly as spoken.\n").repeated(60)},
    };
    for (const auto& field : fields) {
        QWidget stage;
        auto* stack = new QVBoxLayout(&stage);
        stack->setContentsMargins(16, 16, 16, 16);
        auto* input = new MultilineTextField(QStringLiteral("Describe how this mode should write"), {74, 200, 0, 55});
        input->setText(field.text);
        stack->addWidget(input);
        // Takes up the height left over, so the field keeps the height its text asks for and is
        // not stretched to fill the stage.
        stack->addStretch(1);
        stage.resize(380, 240);
        stage.show();
        QTest::qWait(30);
        shoot("multiline-field", field.state, stage);
    }
}

} // namespace

// The scheme is not read here, so it has no name. The four helpers share nothing but the callback
// and could run in any order.
void shootSettings(const SettingsShootFunction& shoot, ColorScheme)
{
    shootWindow(shoot);
    shootSettingsWhatsNew(shoot);
    shootTopBar(shoot);
    shootBuildingBlocks(shoot);
}

} // namespace velm::gallery
