// A user who starts the next dictation the moment the last one's text is in
// the field (a slow speech server; a toggle while it still works does
// nothing), before the clipboard is restored and the recording window
// closed: both texts arrive in the field once each and in the order spoken,
// and the user's clipboard is theirs again afterwards.
#include "DictationDesktop.h"
#include "DictationRun.h"
#include "KeyPresser.h"
#include "ModeFixture.h"
#include "SoakTarget.h"
#include "SpeechEndpoint.h"
#include "VelmorandineProcess.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

/// A slow speech server: the user presses the toggle again while it works.
constexpr int kSlowAnswerMs = 2500;

// One parameter set of the test below. The name becomes part of the test's name, so it must be
// unique and made of letters, digits and underscores.
struct BackToBackCase {
    const char* name;
    SoakTargetKind target;
    // Written to the application's settings before it starts; when false, the setting is left
    // untouched.
    bool typeInsteadOfPaste;
    /// The second dictation is held on the push-to-talk key instead of toggled.
    bool secondByPushToTalk;
};

// Lets texts be compared whatever line breaks or spaces a field puts in: "went here. Second" and
// "went here.\nSecond" both become "wenthere.Second". Taken by value because remove() changes the
// string in place.
QString withoutWhitespace(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// An empty optional means that xclip failed, which is different from a clipboard holding an empty
// text.
std::optional<QString> readClipboard(const DictationDesktop& desktop)
{
    QByteArray output;
    if (desktop.run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                              QStringLiteral("clipboard")},
                    &output, 3000) != 0)
        return std::nullopt;
    return QString::fromUtf8(output);
}

bool setClipboard(const DictationDesktop& desktop, const QString& text)
{
    const QString file = QDir(desktop.root()).filePath(QStringLiteral("user-clipboard"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text.toUtf8()) < 0)
        return false;
    // Flushes the text to disk before xclip opens the file by name.
    out.close();
    desktop.run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-i"), file});
    // The exit code above is ignored because reading the text back decides. A failed read compares
    // unequal, so the polling goes on.
    return waitUntil([&] { return readClipboard(desktop) == text; }, 5000);
}

// Repeats the request about once a second, since a window manager may ignore a single one.
// `window` must be the decimal id that xdotool prints, because the two are compared as text.
bool activate(const DictationDesktop& desktop, const QString& window)
{
    const auto active = [&] {
        QByteArray output;
        desktop.run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, &output);
        return QString::fromLatin1(output).trimmed() == window;
    };
    return waitUntil(
        [&] {
            desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), window});
            return waitUntil(active, 1000);
        },
        15000);
}

class BackToBackDictationTest : public ::testing::TestWithParam<BackToBackCase> {};

} // namespace

TEST_P(BackToBackDictationTest, TheNextDictationStartedTheMomentTheLastLandedArrivesAfterItOnce)
{
    const BackToBackCase& testCase = GetParam();
    // Each case builds its own desktop, server and application, so no settings or clipboard carry
    // over between cases.
    DictationDesktop desktop;
    ASSERT_EQ(desktop.start(), QString());
    SpeechEndpoint endpoint(SpeechEndpoint::Expectation{QStringLiteral("unused"), 1.5, 0.02});
    ASSERT_TRUE(endpoint.listen());
    ASSERT_EQ(writeLoopbackSpeechMode(desktop, endpoint.port()), QString());
    if (testCase.typeInsteadOfPaste) {
        QSettings defaults(QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini")),
                           QSettings::IniFormat);
        // Has to be on disk before the application starts further down, hence the explicit sync().
        defaults.setValue(QStringLiteral("simulateKeypressesEnabled"), true);
        defaults.sync();
    }
    std::vector<int16_t> speech = synthesiseSpeech(desktop.root(), QString::fromLatin1(DictationRun::kSentence),
                                                   DictationDesktop::kMicrophoneRate);
    ASSERT_GE(speech.size(), size_t(DictationDesktop::kMicrophoneRate)) << "espeak-ng or sox failed";
    // Adds 0.4 seconds of silence after the speech. Multiplying before dividing keeps the integer
    // arithmetic from rounding 4 / 10 down to 0.
    speech.resize(speech.size() + DictationDesktop::kMicrophoneRate * 4 / 10, 0);
    ASSERT_TRUE(desktop.microphone().isOpen());

    SoakTarget target(testCase.target);
    ASSERT_EQ(target.start(desktop), QString());
    VelmorandineProcess app(desktop);
    ASSERT_TRUE(app.start()) << app.log().toStdString();
    KeyPresser keys(desktop.display());
    ASSERT_TRUE(keys.isConnected());
    ASSERT_TRUE(waitUntil([&] { return app.log().contains(QStringLiteral("Launch finished")); }, 20000));
    // A shortcut pressed before the application has grabbed it would go unheard, so both keys must
    // be held by another client first.
    ASSERT_TRUE(waitUntil(
        [&] {
            return keys.isGrabbedElsewhere(DictationRun::kToggleKeys) &&
                   keys.isGrabbedElsewhere(DictationRun::kPushToTalkKeys);
        },
        20000))
        << app.log().toStdString();
    endpoint.setAnswerDelayMs(kSlowAnswerMs);

    // Starts from what the field already shows, such as a terminal's prompt, so only what the
    // dictations add is judged.
    QString expected = target.text();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // The round number makes each clipboard text different, so a leftover from round 1 cannot
        // pass for a restore in round 2.
        const QString userClipboard = QStringLiteral("Copied by the user before round %1").arg(round);
        ASSERT_TRUE(setClipboard(desktop, userClipboard));
        ASSERT_TRUE(activate(desktop, target.window()));
        const QString first = QStringLiteral("First note %1 went here.").arg(round);
        const QString second = QStringLiteral("Second note %1 came after.").arg(round);
        // Queued in the order they are spoken. The texts differ from each other and between
        // rounds, so a swapped, lost or repeated one shows up in the comparison.
        endpoint.queueSentences({first, second});
        // Marks the last key event before this round, so the log counts below leave out the lines
        // of the round before.
        const qint64 roundNs = keys.lastEventNs();

        ASSERT_TRUE(keys.press(DictationRun::kToggleKeys));
        ASSERT_TRUE(waitUntil([&] { return desktop.isCapturing(); }, 10000)) << app.log().toStdString();
        desktop.microphone().play(speech);
        ASSERT_TRUE(waitUntil([&] { return !desktop.microphone().isPlaying(); }, 30000));
        ASSERT_TRUE(keys.press(DictationRun::kToggleKeys));
        ASSERT_TRUE(waitUntil([&] { return !desktop.isCapturing(); }, 10000));
        // The first text is still with the server: a toggle now does nothing.
        ASSERT_TRUE(keys.press(DictationRun::kToggleKeys));
        const QString firstExpected = expected + first;
        // The whole text is compared, so a first sentence that arrived twice would fail here too.
        EXPECT_TRUE(
            waitUntil([&] { return withoutWhitespace(target.text()) == withoutWhitespace(firstExpected); }, 20000))
            << "the field holds \"" << target.text().toStdString() << "\"\n"
            << app.log().toStdString();
        EXPECT_FALSE(desktop.isCapturing()) << "a toggle while the text was with the server started a recording";
        // The moment it is there, the user goes on speaking: the clipboard's
        // restore and the recording window's close are still to come.
        if (testCase.secondByPushToTalk)
            ASSERT_TRUE(keys.hold(DictationRun::kPushToTalkKeys));
        else
            ASSERT_TRUE(keys.press(DictationRun::kToggleKeys));
        ASSERT_TRUE(waitUntil([&] { return desktop.isCapturing(); }, 10000))
            << "the second dictation did not start\n"
            << app.log().toStdString();
        desktop.microphone().play(speech);
        ASSERT_TRUE(waitUntil([&] { return !desktop.microphone().isPlaying(); }, 30000));
        // Push-to-talk ends when the key is let go, the toggle with another press.
        if (testCase.secondByPushToTalk)
            keys.release();
        else
            ASSERT_TRUE(keys.press(DictationRun::kToggleKeys));

        expected += first + second;
        EXPECT_TRUE(waitUntil([&] { return withoutWhitespace(target.text()) == withoutWhitespace(expected); }, 20000))
            << "the field holds \"" << target.text().toStdString() << "\"\n"
            << app.log().toStdString();
        // Takes over the field's real text, whitespace included, so a mismatch in this round is
        // not reported again in the next.
        expected = target.text();
        // Waits because the log line may come after the text has reached the field. Both
        // dictations of the round must be counted.
        EXPECT_TRUE(waitUntil([&] { return app.lineCount(QStringLiteral("Dictation delivered"), roundNs) >= 2; },
                              10000))
            << app.log().toStdString();
        EXPECT_EQ(app.lineCount(QStringLiteral("Dictation not delivered"), roundNs), 0) << app.log().toStdString();
        EXPECT_EQ(app.lineCount(QStringLiteral("Dictation incomplete"), roundNs), 0) << app.log().toStdString();
        // Declared outside the wait so that the failure message can show the last text read.
        std::optional<QString> clipboard;
        EXPECT_TRUE(waitUntil(
            [&] {
                clipboard = readClipboard(desktop);
                return clipboard == userClipboard;
            },
            10000))
            << "the clipboard holds \"" << clipboard.value_or(QStringLiteral("<nothing>")).toStdString() << '"';
    }
    EXPECT_EQ(app.stop(), 0);
}

// The two cases differ in field, in the way text is delivered and in the key for the second
// dictation, so both branches of each condition in the test run.
INSTANTIATE_TEST_SUITE_P(
    Fields, BackToBackDictationTest,
    ::testing::Values(BackToBackCase{"PasteIntoXtermThenPushToTalk", SoakTargetKind::xterm, false, true},
                      BackToBackCase{"TypeIntoQt", SoakTargetKind::qt, true, false}),
    [](const ::testing::TestParamInfo<BackToBackCase>& info) { return std::string(info.param.name); });
