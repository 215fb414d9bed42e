// The coding-agent road from end to end with the real programs: the hook
// program run as an agent runs it, the running application taking its
// request from the inbox, the user dictating the reply into the reply draft,
// and the request dropped when the hook ends.
#include "DictationRun.h"
#include "support/EventLoop.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(VELM_E2E_BRONTEL_FIXTURES "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool logged(const DictationRun& run, const char* text)
{
    return run.app->lineArrival(QString::fromLatin1(text), 0).has_value();
}

} // namespace

TEST(AgentReplyEndToEnd, AHooksRequestReachesTheRunningApplicationAndADictationFillsTheReply)
{
    DictationRun run;
    const QString error = run.start();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();

    QProcess hook;
    hook.setProcessEnvironment(run.desktop.environment());
    hook.setWorkingDirectory(run.desktop.home());
    hook.start(QStringLiteral(VELM_E2E_BRONTEL), {QStringLiteral("grok")});
    ASSERT_TRUE(hook.waitForStarted());
    hook.write(fixture(QStringLiteral("grok/pre-tool-use.json")));
    hook.closeWriteChannel();
    ASSERT_TRUE(waitUntil([&] { return logged(run, "is now DISPLAYED"); }, 20000))
        << "the application never showed the request\n"
        << hook.readAllStandardError().toStdString() << run.diagnosis();

    // The user dictates the reply: it goes into the reply draft, not the field.
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    ASSERT_TRUE(run.waitForCapture(true)) << "the shortcut did not start a recording\n" << run.diagnosis();
    ASSERT_TRUE(run.speak());
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    ASSERT_TRUE(waitUntil([&] { return logged(run, "Agent reply draft filled from dictation"); }, 30000))
        << "the dictation did not end in the reply draft\n"
        << run.diagnosis();
    EXPECT_TRUE(run.field->text().trimmed().isEmpty()) << "the reply was also typed into the field";

    // Nothing is sent until the user sends: the hook still waits.
    EXPECT_FALSE(hook.waitForFinished(1000)) << hook.readAllStandardOutput().toStdString();

    // The agent gives up on its hook: the application drops the request.
    hook.kill();
    hook.waitForFinished();
    EXPECT_TRUE(waitUntil([&] { return logged(run, "[PID Watch] Hook"); }, 10000))
        << "the application kept the request of an ended hook\n"
        << run.diagnosis();
    EXPECT_TRUE(waitUntil([&] { return logged(run, "No more sessions, closing window"); }, 10000)) << run.diagnosis();
    ASSERT_TRUE(run.app->isRunning()) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}
