// The modes list in the real running application: a user with two modes
// opens Transcribe, presses "Create mode", chooses the Email preset, names
// the mode and points it at their speech server; drags its card below the
// others and back above the default one with the mouse; makes it active
// from its context menu and dictates: the recording names the new mode.
#include "DictationEvidence.h"
#include "DictationRun.h"
#include "ModeFixture.h"
#include "WindowWatcher.h"
#include "support/AtspiClient.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

// This name is typed into the editor, then matched against the stored mode, its card and the
// recording's metadata, so it has to differ from the names of the two starting modes.
constexpr auto kNewName = "Client mail";

/// The loopback mode "e2e" (active) and a second mode, "default", on the
/// same speech server.
QString writeTwoModes(const DictationDesktop& desktop, quint16 port)
{
    // QFile::open creates no folders, so modes/ has to exist before default.json is opened below.
    // An error from this step is passed on unchanged, and an empty string means both modes were
    // written.
    QString error = writeLoopbackSpeechMode(desktop, port);
    if (!error.isEmpty())
        return error;
    const QString path = QDir(userDataFolder(desktop)).filePath(QStringLiteral("modes/default.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("could not write ") + path;
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("key"), QStringLiteral("default")},
                                         {QStringLiteral("name"), QStringLiteral("Default")},
                                         {QStringLiteral("type"), QStringLiteral("voice")},
                                         {QStringLiteral("voiceModelID"), QStringLiteral("E2E-VOICE")},
                                         {QStringLiteral("language"), QStringLiteral("en")}})
                   .toJson());
    return {};
}

// SetUp starts the run and connects to the accessibility bus, but leaves `application` empty. The
// test fills it once the application is on that bus; the lookup helpers dereference it unchecked,
// so none of them may be called earlier.
class ModesListEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before start(), so that the run begins with two modes and there is an order to
        // change.
        run.writeMode = writeTwoModes;
        const QString error = run.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
        accessibility =
            std::make_unique<AtspiClient>(run.desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        ASSERT_TRUE(accessibility->isConnected()) << "no accessibility bus on the test desktop";
    }

    /// The shown element whose name `matches` (with an action when `actionable`).
    std::optional<AtspiNode> shownWhere(const std::function<bool(const QString&)>& matches, bool actionable,
                                        int timeoutMs = 10000)
    {
        // A caption can carry the same name as the control beside it. Skipping the label role
        // keeps the search from returning the caption.
        constexpr unsigned kLabelRole = 29;
        std::optional<AtspiNode> found;
        // The result of the wait is dropped on purpose: each poll overwrites `found`, so a timeout
        // leaves it empty and the caller's own assertion reports what was missing.
        waitUntil(
            [&] {
                found = accessibility->find(*application, [&](const AtspiNode& node) {
                    return matches(accessibility->name(node)) && accessibility->role(node) != kLabelRole &&
                           accessibility->hasState(node, AtspiClient::State::showing) &&
                           (!actionable || !accessibility->actionNames(node).isEmpty());
                });
                return found.has_value();
            },
            timeoutMs);
        return found;
    }
    std::optional<AtspiNode> shown(const QString& name, bool actionable, int timeoutMs = 10000)
    {
        return shownWhere([&](const QString& candidate) { return candidate == name; }, actionable, timeoutMs);
    }
    /// A mode card's place on the screen, by the mode's name.
    QRect card(const QString& name)
    {
        // The active mode's card has a suffix on its accessible name, so "Loopback" is also found
        // as "Loopback, active mode". Comparing whole names keeps a longer mode name with the same
        // beginning from matching.
        const auto node = shownWhere(
            [&](const QString& candidate) {
                return candidate == name || candidate == name + QStringLiteral(", active mode");
            },
            false);
        // A list sliding back in or closing up after a drag: read it at rest.
        return node && accessibility->waitUntilStill(*node) ? accessibility->screenExtents(*node) : QRect();
    }

    QDir modesFolder() const { return QDir(QDir(userDataFolder(run.desktop)).filePath(QStringLiteral("modes"))); }
    /// The mode files' objects whose `field` is `value`.
    QJsonObject modeWhere(const QString& field, const QString& value) const
    {
        // The files are read again on each call, so a poll sees what the application has just
        // written. A file that cannot be opened is skipped, and one that does not parse gives an
        // empty object, which matches no non-empty `value`; the next poll tries again.
        for (const QString& name : modesFolder().entryList({QStringLiteral("*.json")}, QDir::Files)) {
            QFile file(modesFolder().filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
            if (object.value(field).toString() == value)
                return object;
        }
        return {};
    }
    // The mode keys in list order, read from disk on each call. An unreadable file gives an empty
    // list; callers use value(i), which yields an empty string past the end, so they can poll
    // without checking the size.
    QStringList storedOrder() const
    {
        QFile file(QDir(userDataFolder(run.desktop)).filePath(QStringLiteral("settings/settings.json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList keys;
        for (const QJsonValue& key : QJsonDocument::fromJson(file.readAll()).object()["modeKeys"].toArray())
            keys.append(key.toString());
        return keys;
    }
    /// A press on `from`, a pointer moving in steps to `to`, and the release.
    void dragWithMouse(const QPoint& from, const QPoint& to)
    {
        run.keys->moveTo(from);
        spinFor(150);
        run.keys->button(1, true);
        spinFor(150);
        constexpr int kSteps = 16;
        for (int step = 1; step <= kSteps; ++step) {
            // Multiplying before dividing keeps the steps even and ends exactly on `to`. For a
            // move of 100 pixels, step 1 is at 6 (100 / 16, rounded), step 8 at 50 and step 16 at
            // 100.
            run.keys->moveTo(from + (to - from) * step / kSteps);
            spinFor(60);
        }
        // The pointer rests on the target before the release, and the list gets time to settle
        // afterwards, before a caller reads card positions again.
        spinFor(300);
        run.keys->button(1, false);
        spinFor(500);
    }
    void keepScreenshot(const char* name)
    {
        WindowWatcher(run.desktop, QStringLiteral("Settings")).grabAndKeep(QString::fromLatin1(name));
    }

    // Members are destroyed in reverse order, so the accessibility client goes away before the run
    // that owns the desktop and its bus.
    DictationRun run;
    std::unique_ptr<AtspiClient> accessibility;
    std::optional<AtspiNode> application;
};

} // namespace

TEST_F(ModesListEndToEndTest, ACreatedModeIsOrderedByDragAndDictatesOnceActive)
{
    ASSERT_EQ(run.app->openWithDesktop(QStringLiteral("velmorandine://settings")), 0) << run.diagnosis();
    ASSERT_TRUE(
        waitUntil([&] { return (application = accessibility->application(run.app->processId())).has_value(); }, 20000))
        << "the application never appeared on the accessibility bus";
    const std::optional<AtspiNode> tab = shown(QStringLiteral("Transcribe"), true, 20000);
    ASSERT_TRUE(tab) << "no Transcribe entry in a shown settings window\n" << run.diagnosis();
    ASSERT_TRUE(accessibility->doAction(*tab, QStringLiteral("Press")));

    // 1. "Create mode", the Email preset (third in the list), a name.
    const std::optional<AtspiNode> create = shown(QStringLiteral("Create mode"), true);
    // The screenshot has to come before the assertion, because a failed ASSERT leaves the test
    // body at once.
    if (!create)
        keepScreenshot("modes-list.png");
    ASSERT_TRUE(create) << "the modes list did not show\n" << run.diagnosis();
    ASSERT_TRUE(accessibility->doAction(*create, accessibility->actionNames(*create).first()));
    const std::optional<AtspiNode> preset = shown(QStringLiteral("Preset"), false);
    ASSERT_TRUE(preset) << "no new-mode editor\n" << run.diagnosis();
    // The click below uses screen coordinates. Taken while the editor is still sliding, they would
    // point to where the picker no longer is.
    ASSERT_TRUE(accessibility->waitUntilStill(*preset)) << "the editor never finished sliding in";
    ASSERT_TRUE(run.keys->click(accessibility->screenExtents(*preset).center()));
    spinFor(600);
    // The first Down enters the list, so three presses reach the third entry. The wait for a
    // stored mode of type "email" confirms that the right preset was chosen.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(run.keys->press({QStringLiteral("Down")}));
        spinFor(120);
    }
    ASSERT_TRUE(run.keys->press({QStringLiteral("Return")}));
    QJsonObject created;
    ASSERT_TRUE(waitUntil([&] { return !(created = modeWhere("type", "email")).isEmpty(); }, 10000))
        << "no email mode was stored\n"
        << run.diagnosis();
    // The key identifies the mode from here on, since its name is about to change. The same key
    // names its file, its place in the stored order and the active mode setting.
    const QString key = created.value("key").toString();

    const std::optional<AtspiNode> nameField = shown(QStringLiteral("Mode name"), false);
    ASSERT_TRUE(nameField) << "the new mode's name field did not show";
    ASSERT_TRUE(run.keys->click(accessibility->screenExtents(*nameField).center()));
    ASSERT_TRUE(waitUntil(
        [&] {
            // The keys go to whatever holds the focus, so typing waits until the focused text
            // field is the one inside "Mode name".
            const auto focus = accessibility->focused(*application);
            return focus && accessibility->isFocusedTextField(*focus) && accessibility->isWithin(*focus, *nameField);
        },
        10000))
        << "the name field never took the focus";
    // Selects the name already in the field, so that the typed text replaces it instead of being
    // added to it.
    ASSERT_TRUE(run.keys->press({QStringLiteral("Control_L"), QStringLiteral("a")}));
    ASSERT_TRUE(run.keys->type(QString::fromLatin1(kNewName)));
    ASSERT_TRUE(run.keys->press({QStringLiteral("Return")})); // the field commits its edit
    ASSERT_TRUE(waitUntil([&] { return modeWhere("key", key).value("name").toString() == kNewName; }, 10000))
        << "the typed name was not stored: " << modeWhere("key", key).value("name").toString().toStdString();

    // Its voice model: the user's speech server, picked in Advanced settings.
    const std::optional<AtspiNode> advanced = shown(QStringLiteral("Advanced settings"), true);
    ASSERT_TRUE(advanced);
    ASSERT_TRUE(accessibility->doAction(*advanced, QStringLiteral("Press")));
    const std::optional<AtspiNode> picker = shown(QStringLiteral("Voice Model"), false);
    ASSERT_TRUE(picker) << "no Voice Model picker in Advanced settings\n" << run.diagnosis();
    ASSERT_TRUE(accessibility->waitUntilStill(*picker)) << "Advanced settings never stopped moving";
    ASSERT_TRUE(run.keys->click(accessibility->screenExtents(*picker).center()));
    const std::optional<AtspiNode> search = shown(QStringLiteral("Search models"), false);
    ASSERT_TRUE(search) << "the voice model picker did not open";
    // Nothing clicks the search field first: the picker is expected to give it the focus on
    // opening. Reading the text back proves that the keys arrived there.
    ASSERT_TRUE(run.keys->type(QStringLiteral("Loopback speech")));
    ASSERT_TRUE(waitUntil([&] { return accessibility->text(*search) == QStringLiteral("Loopback speech"); }, 10000))
        << "the model search reads " << accessibility->text(*search).toStdString();
    const QRect field = accessibility->screenExtents(*search);
    // The result is clicked by its offset from the search field: 20 pixels in from the left and -8
    // + 35 + 2 + 27 + 15 = 71 pixels below the top, so a field at y = 300 gives a click at y =
    // 371. A change to the picker's layout moves the row away from this point, and the wait below
    // then fails.
    ASSERT_TRUE(run.keys->click(QPoint(field.left() + 20, field.top() - 8 + 35 + 2 + 27 + 15)));
    ASSERT_TRUE(waitUntil([&] { return modeWhere("key", key).value("voiceModelID").toString() == "E2E-VOICE"; }, 10000))
        << "the mode never held the speech server";

    // 2. The new file and the order: the new mode stands first.
    EXPECT_TRUE(modesFolder().exists(key + QStringLiteral(".json")));
    ASSERT_TRUE(waitUntil([&] { return storedOrder().value(0) == key; }, 5000))
        << "settings.json order: " << storedOrder().join(",").toStdString();
    // Two starting modes and the new one. With exactly three keys, index 2 is the bottom of the
    // list in the checks that follow.
    ASSERT_EQ(storedOrder().size(), 3);

    const std::optional<AtspiNode> back = shown(QStringLiteral("Back"), true);
    ASSERT_TRUE(back);
    ASSERT_TRUE(accessibility->doAction(*back, accessibility->actionNames(*back).first()));

    // 3. Below the others, then above the default mode, with the mouse.
    QRect mine = card(QString::fromLatin1(kNewName));
    QRect last = card(QStringLiteral("Loopback"));
    ASSERT_FALSE(mine.isEmpty() || last.isEmpty()) << "the cards are not on the screen\n" << run.diagnosis();
    // The drop point lies 4 pixels past the card's centre in the direction of the drag, here
    // downwards. The order goes from new, default, e2e to default, e2e, new.
    dragWithMouse(mine.center(), last.center() + QPoint(0, 4));
    if (storedOrder().value(2) != key)
        keepScreenshot("modes-list-after-drag.png");
    ASSERT_TRUE(waitUntil([&] { return storedOrder().value(2) == key; }, 5000))
        << "after the drag down: " << storedOrder().join(",").toStdString();
    // The first drag moved the cards, so both rectangles have to be read afresh.
    mine = card(QString::fromLatin1(kNewName));
    const QRect defaultCard = card(QStringLiteral("Default"));
    ASSERT_FALSE(defaultCard.isEmpty());
    // Here the 4 pixels go upwards, past the centre of the default card, which puts the new mode
    // back in first place with "default" second.
    dragWithMouse(mine.center(), defaultCard.center() - QPoint(0, 4));
    ASSERT_TRUE(waitUntil([&] { return storedOrder().value(0) == key; }, 5000))
        << "after the drag up: " << storedOrder().join(",").toStdString();
    EXPECT_EQ(storedOrder().value(1), "default");

    // 4. Active from its context menu, then a dictation in it.
    mine = card(QString::fromLatin1(kNewName));
    run.keys->moveTo(mine.center());
    spinFor(200);
    run.keys->button(3, true);
    run.keys->button(3, false);
    // The menu's first item ("Set Active Mode"), chosen with the keys.
    // A popup menu is no child of the application on the bus (Qt announces it
    // only through focus events), so there is no state to wait for here.
    spinFor(600);
    keepScreenshot("modes-card-menu.png");
    ASSERT_TRUE(run.keys->press({QStringLiteral("Down")}));
    spinFor(150);
    ASSERT_TRUE(run.keys->press({QStringLiteral("Return")}));
    QSettings defaults(QDir(run.desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini")),
                       QSettings::IniFormat);
    ASSERT_TRUE(waitUntil(
        [&] {
            // QSettings keeps values in memory. Without sync() on each poll, it would not pick up
            // what the application's process has written since.
            defaults.sync();
            return defaults.value(QStringLiteral("activeModeKey")).toString() == key;
        },
        5000))
        << "the mode did not become active";

    // The settings window was used last. The target field needs the focus, and its window has to
    // be active, before the shortcut starts a dictation whose text should land there.
    ASSERT_TRUE(run.field->focus()) << "the text field did not get the focus back";
    ASSERT_TRUE(waitUntil([&] { return run.desktop.activeWindowName() == QStringLiteral("Dictation target"); }, 10000))
        << "the text field's window never became the active window";
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    // Speech starts only once the microphone is being captured, so that its beginning is not lost.
    ASSERT_TRUE(run.waitForCapture(true)) << "the shortcut did not start a recording\n" << run.diagnosis();
    ASSERT_TRUE(run.speak());
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    EXPECT_TRUE(run.waitForCapture(false)) << "the second press did not stop the recording";
    QString meta;
    EXPECT_TRUE(waitUntil(
        [&] {
            // The folders are searched again on each poll, because the recording's metadata may
            // appear or gain the mode's name only after the recording has stopped.
            for (const RecordingFolder& folder : findRecordingFolders(userDataFolder(run.desktop)))
                if (folder.metaText.contains(QString::fromLatin1(kNewName)))
                    meta = folder.metaText;
            return !meta.isEmpty();
        },
        30000))
        << "no recording's meta.json names the new mode\n"
        << run.diagnosis();
    // The dictation ends (its text in the field) before the application does.
    EXPECT_TRUE(waitUntil([&] { return !run.field->text().trimmed().isEmpty(); }, 30000))
        << "the dictation's text never reached the field\n"
        << run.diagnosis();
    // Exactly one answer: 0 would mean the audio never reached this server, 2 that it was sent
    // twice.
    EXPECT_EQ(run.endpoint->answered(), 1) << "the audio did not go to the mode's speech server";
    spinFor(500);
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}
