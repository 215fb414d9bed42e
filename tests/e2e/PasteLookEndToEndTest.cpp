// Where the field cannot be read back (a Tk entry), the paste is judged by
// what its window shows, and that judgement is fooled neither way: a clock
// ticking beside a read-only entry is no paste, and a program too busy to
// show the text in time is told that it may not have landed, with no advice
// to paste it again (it arrives by itself, once).
#include "DictationDesktop.h"
#include "DictationRun.h"
#include "KeyPresser.h"
#include "ModeFixture.h"
#include "NotificationServer.h"
#include "SoakTarget.h"
#include "SpeechEndpoint.h"
#include "VelmorandineProcess.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velm::test;

namespace {

const QString kSpoken = QStringLiteral("Note one went here.");

QString activeWindow(const DictationDesktop& desktop)
{
    QByteArray output;
    if (desktop.run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, &output) != 0)
        return {};
    return QString::fromLatin1(output).trimmed();
}

struct LookCase {
    const char* name;
    SoakTargetKind kind;
    /// Right after the stop key, the target's program is busy for 4 s (longer than the paste is watched).
    bool busyAfterStop;
    /// What the field holds once everything settled.
    QString fieldAfter;
};

class PasteLookTest : public ::testing::TestWithParam<LookCase> {};

} // namespace

TEST_P(PasteLookTest, AnUnreadableFieldsPasteIsJudgedByItsOwnChangeAndNeverAdvisedTwice)
{
    const LookCase& c = GetParam();
    DictationDesktop desktop;
    ASSERT_EQ(desktop.start(), QString());
    SpeechEndpoint endpoint(SpeechEndpoint::Expectation{kSpoken, 1.0, 0.02});
    ASSERT_TRUE(endpoint.listen());
    ASSERT_EQ(writeLoopbackSpeechMode(desktop, endpoint.port()), QString());
    std::vector<int16_t> speech = synthesiseSpeech(desktop.root(), QString::fromLatin1(DictationRun::kSentence),
                                                   DictationDesktop::kMicrophoneRate);
    ASSERT_GE(speech.size(), size_t(DictationDesktop::kMicrophoneRate)) << "espeak-ng or sox failed";
    speech.resize(speech.size() + DictationDesktop::kMicrophoneRate * 4 / 10, 0);
    NotificationServer notifications(desktop);
    ASSERT_TRUE(notifications.start());
    SoakTarget target(c.kind);
    ASSERT_EQ(target.start(desktop), QString());
    // Out from under the recording window, at the top of the screen.
    desktop.run(QStringLiteral("xdotool"),
                {QStringLiteral("windowmove"), target.window(), QStringLiteral("0"), QStringLiteral("300")});
    VelmorandineProcess app(desktop);
    ASSERT_TRUE(app.start()) << app.log().toStdString();
    KeyPresser keys(desktop.display());
    ASSERT_TRUE(keys.isConnected());
    ASSERT_TRUE(waitUntil([&] { return app.log().contains(QStringLiteral("Launch finished")); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return keys.isGrabbedElsewhere(DictationRun::kToggleKeys); }, 20000));
    ASSERT_TRUE(waitUntil(
        [&] {
            desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), target.window()});
            return waitUntil([&] { return activeWindow(desktop) == target.window(); }, 1000);
        },
        15000));

    const QString before = target.text();
    const qint64 sinceNs = monotonicNs();
    keys.press(DictationRun::kToggleKeys);
    ASSERT_TRUE(waitUntil([&] { return desktop.isCapturing(); }, 10000));
    desktop.microphone().play(speech);
    waitUntil([&] { return !desktop.microphone().isPlaying(); }, 30000);
    keys.press(DictationRun::kToggleKeys);
    if (c.busyAfterStop)
        target.send("busy");
    ASSERT_TRUE(waitUntil([&] { return !desktop.isCapturing(); }, 10000));

    std::optional<qint64> notDelivered;
    ASSERT_TRUE(waitUntil(
        [&] {
            notDelivered = app.lineArrival(QStringLiteral("Dictation not delivered"), sinceNs);
            return notDelivered || app.lineArrival(QStringLiteral("Dictation delivered"), sinceNs);
        },
        20000))
        << app.log().right(3000).toStdString();
    EXPECT_TRUE(notDelivered) << "logged as delivered\n" << app.log().right(3000).toStdString();
    ASSERT_TRUE(waitUntil([&] { return !notifications.notices().isEmpty(); }, 10000));
    const NotificationServer::Notice notice = notifications.notices().back();
    EXPECT_EQ(notice.title, QStringLiteral("Your text may not have landed"));
    EXPECT_TRUE(notice.body.contains(QStringLiteral("may still arrive"))) << notice.body.toStdString();
    EXPECT_FALSE(notice.body.contains(QStringLiteral("Ctrl+V"))) << "advice that would paste the text twice";
    // Whatever landed, landed once: the field ends as it should and stays so.
    EXPECT_TRUE(waitUntil([&] { return target.text() == before + c.fieldAfter; }, 10000))
        << "the field holds \"" << target.text().toStdString() << "\"";
    EXPECT_EQ(app.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PasteLookTest,
    ::testing::Values(LookCase{"ReadOnlyEntryBesideAClock", SoakTargetKind::tkClock, false, QString()},
                      LookCase{"EntryOfAProgramBusyAfterTheStopKey", SoakTargetKind::tk, true, kSpoken}),
    [](const ::testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });
