// A mode's own activation and shortcut in the real application, set the way
// a user sets them: in the editor of a second mode, opened from the modes
// list, the user adds the text-field program (found by its desktop entry in
// the test's XDG data folder) in the activation sheet, through the search
// field and its results panel; a dictation in that program then runs in the
// second mode. In the default mode's editor the user records its own
// shortcut with the keyboard; pressing it in the same program dictates in
// the default mode, not in the one the program would choose.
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
#include <QSet>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

const QStringList kModeShortcutKeys{QStringLiteral("Control_L"), QStringLiteral("Alt_L"), QStringLiteral("k")};
constexpr auto kAppName = "Dictation Target Pad";
constexpr auto kDefaultMode = "Loopback";
constexpr auto kSecondMode = "Writing";

/// The loopback speech mode (the default one, active), the text-field
/// program's desktop entry, and a second mode "Writing" on the same speech
/// model, with neither activation nor shortcut.
QString writeSecondMode(const DictationDesktop& desktop, quint16 port)
{
    QString error = writeLoopbackSpeechMode(desktop, port);
    if (!error.isEmpty())
        return error;
    // The entry is found by the window's class, as the desktop finds it.
    const QString entry =
        QDir(desktop.dataHome()).filePath(QStringLiteral("applications/velm_e2e_text_field_app.desktop"));
    QDir().mkpath(QFileInfo(entry).absolutePath());
    QFile file(entry);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write("[Desktop Entry]\nType=Application\nName=Dictation Target Pad\nName[de]=Diktierblock\n"
                   "Exec=velm_e2e_text_field_app\nIcon=accessories-text-editor\n") < 0)
        return QStringLiteral("could not write ") + entry;
    const QJsonObject mode{
        {QStringLiteral("key"), QStringLiteral("writing")},
        {QStringLiteral("name"), QString::fromLatin1(kSecondMode)},
        {QStringLiteral("type"), QStringLiteral("voice")},
        {QStringLiteral("voiceModelID"), QStringLiteral("E2E-VOICE")},
        {QStringLiteral("language"), QStringLiteral("en")},
    };
    QFile modeFile(QDir(userDataFolder(desktop)).filePath(QStringLiteral("modes/writing.json")));
    if (!modeFile.open(QIODevice::WriteOnly) || modeFile.write(QJsonDocument(mode).toJson()) < 0)
        return QStringLiteral("could not write the second mode");
    return {};
}

class ModeActivationEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        run.writeMode = writeSecondMode;
        const QString error = run.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
        accessibility =
            std::make_unique<AtspiClient>(run.desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        ASSERT_TRUE(accessibility->isConnected()) << "no accessibility bus on the test desktop";
    }

    /// Every shown element (not a label) named `name`, with an action when `actionable`.
    QList<AtspiNode> allShown(const QString& name, bool actionable)
    {
        constexpr unsigned kLabelRole = 29;
        QList<AtspiNode> found;
        accessibility->find(*application, [&](const AtspiNode& node) {
            if (accessibility->name(node) == name && accessibility->role(node) != kLabelRole &&
                accessibility->hasState(node, AtspiClient::State::showing) &&
                (!actionable || !accessibility->actionNames(node).isEmpty()))
                found.append(node);
            return false;
        });
        return found;
    }
    std::optional<AtspiNode> shown(const QString& name, bool actionable, int timeoutMs = 10000)
    {
        QList<AtspiNode> found;
        waitUntil([&] { return !(found = allShown(name, actionable)).isEmpty(); }, timeoutMs);
        return found.isEmpty() ? std::nullopt : std::optional(found.first());
    }
    bool press(const AtspiNode& node)
    {
        const QStringList actions = accessibility->actionNames(node);
        return !actions.isEmpty() && accessibility->doAction(node, actions.first());
    }

    /// The settings window, raised as a link raises it.
    void raiseSettings()
    {
        ASSERT_EQ(run.app->openWithDesktop(QStringLiteral("velmorandine://settings")), 0) << run.diagnosis();
        ASSERT_TRUE(waitUntil(
            [&] { return (application = accessibility->application(run.app->processId())).has_value(); }, 20000))
            << "the application never appeared on the accessibility bus";
        ASSERT_TRUE(shown(QStringLiteral("Transcribe"), true, 20000)) << "the settings window did not show\n"
                                                                      << run.diagnosis();
    }
    /// The settings window on Transcribe.
    void openTranscribe()
    {
        raiseSettings();
        if (HasFatalFailure())
            return;
        const std::optional<AtspiNode> tab = shown(QStringLiteral("Transcribe"), true, 20000);
        ASSERT_TRUE(tab) << "no Transcribe entry in a shown settings window\n" << run.diagnosis();
        ASSERT_TRUE(accessibility->doAction(*tab, QStringLiteral("Press")));
    }
    /// Clicks the mode's card in the list and waits for its editor.
    void openEditor(const QString& name)
    {
        std::optional<AtspiNode> card;
        waitUntil(
            [&] {
                card = accessibility->find(*application, [&](const AtspiNode& node) {
                    const QString candidate = accessibility->name(node);
                    return (candidate == name || candidate == name + QStringLiteral(", active mode")) &&
                           accessibility->hasState(node, AtspiClient::State::showing);
                });
                return card.has_value();
            },
            10000);
        if (!card)
            keepScreenshot("mode-activation-list.png");
        ASSERT_TRUE(card) << "no card of " << name.toStdString() << " in the modes list\n" << run.diagnosis();
        ASSERT_TRUE(accessibility->waitUntilStill(*card)) << "the modes list never stopped moving";
        ASSERT_TRUE(run.keys->click(accessibility->screenExtents(*card).center()));
        std::optional<AtspiNode> field;
        ASSERT_TRUE(waitUntil(
            [&] {
                field = shown(QStringLiteral("Mode name"), false, 0);
                return field && accessibility->screenExtents(*field).isValid();
            },
            10000))
            << "the editor of " << name.toStdString() << " did not open\n"
            << run.diagnosis();
        ASSERT_TRUE(accessibility->waitUntilStill(*field)) << "the editor never finished sliding in";
    }

    QJsonObject modeFile(const QString& key) const
    {
        QFile file(QDir(userDataFolder(run.desktop)).filePath(QStringLiteral("modes/%1.json").arg(key)));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

    /// Starts and stops a dictation with `keys` in the focused text field and
    /// returns the mode its recording names.
    QString dictateWith(const QStringList& keys)
    {
        if (!run.field->clear() || !run.field->focus())
            return QStringLiteral("<the text field did not take the focus>");
        // The program reads the active window as the pager does.
        if (!waitUntil([&] { return run.desktop.activeWindowName() == QStringLiteral("Dictation target"); }, 10000))
            return QStringLiteral("<the text field's window never became the active window>");
        if (!run.keys->press(keys) || !run.waitForCapture(true))
            return QStringLiteral("<the keys did not start a recording>");
        if (!run.speak() || !run.keys->press(keys) || !run.waitForCapture(false))
            return QStringLiteral("<the recording did not stop>");
        std::optional<RecordingFolder> fresh;
        waitUntil(
            [&] {
                for (const RecordingFolder& folder : findRecordingFolders(run.desktop.home()))
                    if (!m_seenRecordings.contains(folder.path) &&
                        folder.metaText.contains(QString::fromLatin1(DictationRun::kSentence)))
                        fresh = folder;
                return fresh.has_value();
            },
            30000);
        if (!fresh)
            return QStringLiteral("<no recording>");
        m_seenRecordings.insert(fresh->path);
        return QJsonDocument::fromJson(fresh->metaText.toUtf8()).object().value(QStringLiteral("modeName")).toString();
    }

    void keepScreenshot(const char* name)
    {
        WindowWatcher(run.desktop, QStringLiteral("Settings")).grabAndKeep(QString::fromLatin1(name));
    }

    DictationRun run;
    std::unique_ptr<AtspiClient> accessibility;
    std::optional<AtspiNode> application;
    QSet<QString> m_seenRecordings;
};

} // namespace

TEST_F(ModeActivationEndToEndTest, AnAppAddedInTheSheetActivatesItsModeAndTheRecordedShortcutPicksItsOwn)
{
    const QString sentence = QString::fromLatin1(DictationRun::kSentence);

    // 1. The second mode's editor, its activation sheet, the program found by
    //    typing part of its name and picked in the results panel.
    openTranscribe();
    ASSERT_FALSE(HasFatalFailure());
    openEditor(QString::fromLatin1(kSecondMode));
    ASSERT_FALSE(HasFatalFailure());
    const std::optional<AtspiNode> summary = shown(QStringLiteral("Activate for apps"), true);
    ASSERT_TRUE(summary) << "no activation card in the editor\n" << run.diagnosis();
    ASSERT_TRUE(press(*summary));
    const std::optional<AtspiNode> search = shown(QStringLiteral("Search apps or websites"), false);
    ASSERT_TRUE(search) << "the activation sheet did not open\n" << run.diagnosis();
    ASSERT_TRUE(accessibility->waitUntilStill(*search)) << "the activation sheet never finished sliding in";
    const QRect searchBox = accessibility->screenExtents(*search);
    ASSERT_TRUE(run.keys->click(searchBox.center()));
    ASSERT_TRUE(waitUntil([&] { return accessibility->isFocusedTextField(*search); }, 10000))
        << "the search field never took the focus";
    ASSERT_TRUE(run.keys->type(QStringLiteral("target pad")));
    // Every keystroke builds a new panel: look for the row once the field holds all of them.
    ASSERT_TRUE(waitUntil([&] { return accessibility->text(*search) == QStringLiteral("target pad"); }, 10000))
        << "the search field reads " << accessibility->text(*search).toStdString();
    const std::optional<AtspiNode> row = shown(QStringLiteral("App ") + QString::fromLatin1(kAppName), true);
    if (!row)
        keepScreenshot("mode-activation-search.png");
    ASSERT_TRUE(row) << "the results panel did not offer the program\n" << run.diagnosis();
    ASSERT_TRUE(accessibility->waitUntilStill(*row)) << "the results panel never stopped moving";
    const QRect rowBox = accessibility->screenExtents(*row);
    ASSERT_TRUE(rowBox.isValid()) << "the result row has no place on the screen";
    ASSERT_TRUE(run.keys->click(rowBox.center()));
    ASSERT_TRUE(waitUntil(
        [&] {
            return modeFile(QStringLiteral("writing")).value(QStringLiteral("activationApps")) ==
                   QJsonArray{QString::fromLatin1(kAppName)};
        },
        10000))
        << "the mode file never named the program: "
        << QJsonDocument(modeFile(QStringLiteral("writing"))).toJson().toStdString() << run.diagnosis();
    // The sheet shows it as a chip the user can remove.
    EXPECT_TRUE(shown(QStringLiteral("Remove ") + QString::fromLatin1(kAppName), true))
        << "no chip for the program in the sheet";
    EXPECT_TRUE(waitUntil([&] { return accessibility->description(*summary) == QString::fromLatin1(kAppName); }, 5000))
        << "the card's summary shows " << accessibility->description(*summary).toStdString();

    // 2. A dictation started in the program runs in the second mode.
    EXPECT_EQ(dictateWith(DictationRun::kToggleKeys), QString::fromLatin1(kSecondMode)) << run.diagnosis();
    EXPECT_TRUE(waitUntil([&] { return run.field->text().trimmed() == sentence; }, 30000)) << run.diagnosis();

    // 3. Back to the list (the sheet's back button lies over the sheet,
    //    above its search field), the default mode's editor, its recorder.
    raiseSettings();
    ASSERT_FALSE(HasFatalFailure());
    std::optional<AtspiNode> sheetBack;
    for (const AtspiNode& node : allShown(QStringLiteral("Back"), true)) {
        const QRect box = accessibility->screenExtents(node);
        if (box.right() >= searchBox.left() && box.left() <= searchBox.right() && box.bottom() <= searchBox.top())
            sheetBack = node;
    }
    ASSERT_TRUE(sheetBack) << "no back button on the activation sheet\n" << run.diagnosis();
    ASSERT_TRUE(press(*sheetBack));
    ASSERT_TRUE(waitUntil([&] { return allShown(QStringLiteral("Search apps or websites"), false).isEmpty(); }, 5000))
        << "the activation sheet did not close";
    const std::optional<AtspiNode> editorBack = shown(QStringLiteral("Back"), true);
    ASSERT_TRUE(editorBack);
    ASSERT_TRUE(press(*editorBack));
    ASSERT_TRUE(waitUntil([&] { return allShown(QStringLiteral("Mode name"), false).isEmpty(); }, 5000))
        << "the second mode's editor did not close";
    openEditor(QString::fromLatin1(kDefaultMode));
    ASSERT_FALSE(HasFatalFailure());
    const std::optional<AtspiNode> recorder = shown(QStringLiteral("Mode shortcut"), true);
    ASSERT_TRUE(recorder) << "no shortcut recorder in the default mode's editor\n" << run.diagnosis();
    ASSERT_TRUE(press(*recorder));
    ASSERT_TRUE(
        waitUntil([&] { return accessibility->description(*recorder).startsWith(QStringLiteral("Recording")); }, 10000))
        << "the recorder is not listening; it shows " << accessibility->description(*recorder).toStdString();
    ASSERT_TRUE(run.keys->press(kModeShortcutKeys));
    // Ctrl+Alt+K: Mac key code 40 with the Control and Option bits, the
    // second mode untouched.
    const QJsonObject expected{{QStringLiteral("carbonKeyCode"), 40}, {QStringLiteral("carbonModifiers"), 6144}};
    ASSERT_TRUE(waitUntil(
        [&] { return modeFile(QStringLiteral("e2e")).value(QStringLiteral("shortcut")).toObject() == expected; },
        10000))
        << "the recorded shortcut never reached the mode file: "
        << QJsonDocument(modeFile(QStringLiteral("e2e"))).toJson().toStdString() << run.diagnosis();
    EXPECT_FALSE(modeFile(QStringLiteral("writing")).contains(QStringLiteral("shortcut")));
    EXPECT_TRUE(waitUntil([&] { return accessibility->description(*recorder).endsWith(QLatin1Char('K')); }, 5000))
        << "the recorder shows " << accessibility->description(*recorder).toStdString();
    // No grab probe at once: a probe's own grab, at the moment the
    // application takes the new keys, would make the application's grab fail.
    spinFor(1500);
    ASSERT_TRUE(waitUntil([&] { return run.keys->isGrabbedElsewhere(kModeShortcutKeys); }, 10000))
        << "the recorded shortcut was never registered\n"
        << run.diagnosis();

    // The program would choose the second mode; the default mode's shortcut wins.
    EXPECT_EQ(dictateWith(kModeShortcutKeys), QString::fromLatin1(kDefaultMode)) << run.diagnosis();
    EXPECT_TRUE(waitUntil([&] { return run.field->text().trimmed() == sentence; }, 30000)) << run.diagnosis();
    // The paste is over once the user's clipboard is back.
    EXPECT_TRUE(
        waitUntil([&] { return run.field->readClipboard() == QString::fromLatin1(DictationRun::kClipboard); }, 10000));
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}
