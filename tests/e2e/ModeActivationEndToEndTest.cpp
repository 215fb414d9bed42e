// A mode's own activation and shortcut in the real application: a mode that
// names the text-field program (by its desktop entry in the test's XDG data
// folder) becomes active when a dictation starts there, and a mode's own
// shortcut starts a dictation in that mode.
#include "DictationEvidence.h"
#include "DictationRun.h"
#include "ModeFixture.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

const QStringList kModeShortcutKeys{QStringLiteral("Control_L"), QStringLiteral("Alt_L"), QStringLiteral("k")};

/// The loopback speech mode, the text-field program's desktop entry, and a
/// second mode "Writing" on the same speech model with `extra` fields.
QString writeSecondMode(const DictationDesktop& desktop, quint16 port, const QJsonObject& extra)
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
    QJsonObject mode{
        {QStringLiteral("key"), QStringLiteral("writing")},
        {QStringLiteral("name"), QStringLiteral("Writing")},
        {QStringLiteral("type"), QStringLiteral("voice")},
        {QStringLiteral("voiceModelID"), QStringLiteral("E2E-VOICE")},
        {QStringLiteral("language"), QStringLiteral("en")},
    };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        mode.insert(it.key(), it.value());
    QFile modeFile(QDir(userDataFolder(desktop)).filePath(QStringLiteral("modes/writing.json")));
    if (!modeFile.open(QIODevice::WriteOnly) || modeFile.write(QJsonDocument(mode).toJson()) < 0)
        return QStringLiteral("could not write the second mode");
    return {};
}

/// The mode name in the one recording's meta.json, once it is there.
QString recordedModeName(DictationRun& run)
{
    QList<RecordingFolder> folders;
    const QString sentence = QString::fromLatin1(DictationRun::kSentence);
    if (!waitUntil(
            [&] {
                folders = findRecordingFolders(run.desktop.home());
                return folders.size() == 1 && folders[0].metaText.contains(sentence);
            },
            30000))
        return QStringLiteral("<no recording>");
    return QJsonDocument::fromJson(folders[0].metaText.toUtf8()).object().value(QStringLiteral("modeName")).toString();
}

} // namespace

TEST(ModeActivationEndToEnd, AModeNamingTheFocusedApplicationBecomesActive)
{
    DictationRun run;
    run.writeMode = [](const DictationDesktop& desktop, quint16 port) {
        return writeSecondMode(
            desktop, port, {{QStringLiteral("activationApps"), QJsonArray{QStringLiteral("Dictation Target Pad")}}});
    };
    const QString error = run.start();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();

    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    ASSERT_TRUE(run.waitForCapture(true)) << "the shortcut did not start a recording\n" << run.diagnosis();
    ASSERT_TRUE(run.speak());
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    EXPECT_TRUE(run.waitForCapture(false));
    EXPECT_EQ(recordedModeName(run), QStringLiteral("Writing")) << run.diagnosis();
    EXPECT_TRUE(
        waitUntil([&] { return run.field->text().trimmed() == QString::fromLatin1(DictationRun::kSentence); }, 30000))
        << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST(ModeActivationEndToEnd, AModesOwnShortcutDictatesInThatMode)
{
    DictationRun run;
    // Ctrl+Alt+K: Mac key code 40 with the Control and Option bits.
    run.writeMode = [](const DictationDesktop& desktop, quint16 port) {
        return writeSecondMode(desktop, port,
                               {{QStringLiteral("shortcut"), QJsonObject{{QStringLiteral("carbonKeyCode"), 40},
                                                                         {QStringLiteral("carbonModifiers"), 6144}}}});
    };
    const QString error = run.start();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
    ASSERT_TRUE(waitUntil([&] { return run.keys->isGrabbedElsewhere(kModeShortcutKeys); }, 20000))
        << "the mode's shortcut was never registered\n"
        << run.diagnosis();

    ASSERT_TRUE(run.keys->press(kModeShortcutKeys));
    ASSERT_TRUE(run.waitForCapture(true)) << "the mode's shortcut did not start a recording\n" << run.diagnosis();
    ASSERT_TRUE(run.speak());
    ASSERT_TRUE(run.keys->press(kModeShortcutKeys));
    EXPECT_TRUE(run.waitForCapture(false)) << "the second press did not stop the recording";
    // The default mode is the active one; the shortcut's mode ran.
    EXPECT_EQ(recordedModeName(run), QStringLiteral("Writing")) << run.diagnosis();
    EXPECT_TRUE(
        waitUntil([&] { return run.field->text().trimmed() == QString::fromLatin1(DictationRun::kSentence); }, 30000))
        << run.diagnosis();
    // The paste is over once the user's clipboard is back.
    EXPECT_TRUE(
        waitUntil([&] { return run.field->readClipboard() == QString::fromLatin1(DictationRun::kClipboard); }, 10000));
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}
