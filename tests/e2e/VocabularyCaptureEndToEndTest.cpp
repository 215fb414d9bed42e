// Learning a word from the user's correction with the real application: a
// dictation pasted into the text field of another program, the user joins
// two of its words with the keyboard, and the corrected word and its
// replacement land in settings.json.
#include "DictationRun.h"
#include "ModeFixture.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

/// The vocabulary words and the replacements (original -> with) of settings.json.
struct LearnedSettings {
    QStringList vocabulary;
    QList<std::pair<QString, QString>> replacements;
};

class VocabularyCaptureEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The capture's steps are debug lines; the test reads how a session ended.
        qputenv("VELMORANDINE_DEBUG_LOG", "1");
        run.answer = QStringLiteral("the Kubo Tech team");
        run.writeMode = [](const DictationDesktop& desktop, quint16 port) {
            QString error = writeLoopbackSpeechMode(desktop, port);
            if (!error.isEmpty())
                return error;
            QSettings defaults(QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini")),
                               QSettings::IniFormat);
            defaults.setValue(QStringLiteral("autoVocabCaptureEnabled"), true);
            defaults.sync();
            return defaults.status() == QSettings::NoError ? QString() : QStringLiteral("could not set the switch");
        };
        const QString error = run.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
    }
    void TearDown() override { qunsetenv("VELMORANDINE_DEBUG_LOG"); }

    /// Dictates and waits until the field holds the endpoint's answer.
    void dictateIntoTheField()
    {
        ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
        ASSERT_TRUE(run.waitForCapture(true)) << "the shortcut did not start a recording\n" << run.diagnosis();
        ASSERT_TRUE(run.speak());
        ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
        ASSERT_TRUE(waitUntil([&] { return run.field->text().contains(run.answer); }, 30000))
            << "the dictation never reached the field\n"
            << run.diagnosis();
        ASSERT_TRUE(waitUntil([&] { return run.app->log().contains(QStringLiteral("session started")); }, 10000))
            << "no capture session started after the paste\n"
            << run.diagnosis();
    }

    /// Turns "Kubo Tech" into "KuboTech": the caret before the space, then Delete.
    void joinKuboAndTech()
    {
        const qsizetype space = run.field->text().indexOf(QStringLiteral("Kubo Tech")) + 4;
        ASSERT_TRUE(run.keys->press({QStringLiteral("Home")}));
        for (qsizetype i = 0; i < space; ++i)
            ASSERT_TRUE(run.keys->press({QStringLiteral("Right")}));
        ASSERT_TRUE(run.keys->press({QStringLiteral("Delete")}));
        ASSERT_TRUE(waitUntil([&] { return run.field->text().contains(QStringLiteral("the KuboTech team")); }, 5000))
            << "the edit did not reach the field: \"" << run.field->text().toStdString() << "\"";
    }

    LearnedSettings learned() const
    {
        LearnedSettings result;
        QDirIterator files(run.desktop.root(), {QStringLiteral("settings.json")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
            for (const auto& word : settings.value(QStringLiteral("vocabulary")).toArray())
                result.vocabulary << word.toString();
            for (const auto& entry : settings.value(QStringLiteral("replacements")).toArray()) {
                const QJsonObject replacement = entry.toObject();
                result.replacements.append({replacement.value(QStringLiteral("original")).toString(),
                                            replacement.value(QStringLiteral("with")).toString()});
            }
        }
        return result;
    }

    bool waitForKuboTech()
    {
        return waitUntil(
            [&] {
                const LearnedSettings settings = learned();
                return settings.vocabulary.contains(QStringLiteral("KuboTech")) &&
                       settings.replacements.contains(
                           std::pair{QStringLiteral("Kubo Tech"), QStringLiteral("KuboTech")});
            },
            15000);
    }

    DictationRun run;
};

TEST_F(VocabularyCaptureEndToEndTest, ReturnAfterJoiningTwoWordsLearnsTheWordAndItsReplacement)
{
    dictateIntoTheField();
    joinKuboAndTech();
    ASSERT_TRUE(run.keys->press({QStringLiteral("Return")}));
    EXPECT_TRUE(waitForKuboTech()) << "settings.json never held KuboTech and its replacement\n" << run.diagnosis();
    EXPECT_TRUE(waitUntil(
        [&] {
            return run.app->log().contains(
                QStringLiteral("[VocabCapture] learned 'KuboTech' (was 'Kubo Tech') — saved vocab replacement"));
        },
        5000))
        << run.diagnosis();
    EXPECT_TRUE(run.app->log().contains(QStringLiteral("session ended: submit")));
    // The capture's lines never carry the dictated text or the field's.
    for (const QString& line : run.app->log().split(u'\n')) {
        if (!line.contains(QStringLiteral("[VocabCapture]")))
            continue;
        EXPECT_FALSE(line.contains(QStringLiteral("Kubo Tech team"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("KuboTech team"))) << line.toStdString();
    }
}

TEST_F(VocabularyCaptureEndToEndTest, ShiftReturnKeepsWatchingAndSwitchingWindowsEndsTheCapture)
{
    dictateIntoTheField();
    joinKuboAndTech();
    ASSERT_TRUE(run.keys->press({QStringLiteral("Shift_L"), QStringLiteral("Return")}));
    ASSERT_TRUE(waitUntil(
        [&] { return run.app->log().contains(QStringLiteral("ignored modified Return (newline, not submit)")); }, 5000))
        << run.diagnosis();
    EXPECT_FALSE(learned().vocabulary.contains(QStringLiteral("KuboTech"))) << "Shift+Return ended the capture";

    // Another program takes the focus.
    TextFieldApp other;
    ASSERT_TRUE(other.start(run.desktop)) << "the second program did not get the focus";
    EXPECT_TRUE(waitForKuboTech()) << "settings.json never held KuboTech and its replacement\n" << run.diagnosis();
    // Which the program hears first, the field losing the focus or the
    // other program becoming active, depends on the desktop's timing; either
    // ends the capture the same way.
    const QString log = run.app->log();
    EXPECT_TRUE(log.contains(QStringLiteral("session ended: app switched")) ||
                log.contains(QStringLiteral("session ended: focus left the field")))
        << run.diagnosis();
    other.stop();
}

} // namespace
