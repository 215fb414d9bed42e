// The application's clipboard inside a private Wayland session (headless
// sway), checked against wl-clipboard as the other program.
#include "support/HeadlessWaylandCompositor.h"
#include "support/SkipOrFail.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace velm {
namespace {

class WaylandSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"wl-copy", "wl-paste"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                SKIP_OR_FAIL_UNDER_CI(tool << " is not installed (wl-clipboard)");
        }
        m_compositor = std::make_unique<test::HeadlessWaylandCompositor>();
        if (!m_compositor->isRunning())
            SKIP_OR_FAIL_UNDER_CI("no headless Wayland compositor: " << m_compositor->failureReason().toStdString());
    }

    void TearDown() override
    {
        for (auto& process : m_background) {
            process->closeWriteChannel();
            if (!process->waitForFinished(5000))
                process->kill();
        }
        m_background.clear();
    }

    std::unique_ptr<QProcess> startInSession(const QString& program, const QStringList& arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(m_compositor->environment());
        process->start(program, arguments);
        return process;
    }

    /// Runs a program to its end in the session; returns its standard output.
    QByteArray run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
    {
        auto process = startInSession(program, arguments);
        process->closeWriteChannel();
        if (!process->waitForFinished(20000)) {
            process->kill();
            process->waitForFinished(1000);
        }
        if (exitCode)
            *exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        m_lastErrors = process->readAllStandardError();
        return process->readAllStandardOutput();
    }

    /// Puts text on the clipboard with wl-copy, which forks a server that
    /// keeps offering it; the foreground part returns once it is set.
    void copyWithWlCopy(const QString& text)
    {
        int exitCode = -1;
        run(QStringLiteral("wl-copy"), {QStringLiteral("--"), text}, &exitCode);
        ASSERT_EQ(exitCode, 0) << m_lastErrors.toStdString();
    }

    QString pasteWithWlPaste()
    {
        int exitCode = -1;
        const QByteArray output = run(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")}, &exitCode);
        EXPECT_EQ(exitCode, 0) << m_lastErrors.toStdString();
        return QString::fromUtf8(output);
    }

    std::unique_ptr<test::HeadlessWaylandCompositor> m_compositor;
    std::vector<std::unique_ptr<QProcess>> m_background;
    QByteArray m_lastErrors;
};

const QString kProbe = QStringLiteral(VELM_WAYLAND_CLIPBOARD_PROBE);
const QString kSample = QStringLiteral("Grüße aus Wayland – 42 ✓");

TEST_F(WaylandSessionTest, BedCarriesTextBetweenTwoWaylandPrograms)
{
    copyWithWlCopy(kSample);
    EXPECT_EQ(pasteWithWlPaste(), kSample);
    // wl-copy's server ends with the compositor (its socket closes).
}

TEST_F(WaylandSessionTest, ApplicationClipboardReadsWhatAnotherProgramCopied)
{
    copyWithWlCopy(kSample);
    int exitCode = -1;
    const QByteArray read = run(kProbe, {QStringLiteral("read")}, &exitCode);
    ASSERT_EQ(exitCode, 0) << m_lastErrors.toStdString();
    EXPECT_EQ(QString::fromUtf8(read), kSample);
}

// wlroots takes a toolkit clipboard only with the serial of an input event it
// gave the program, which a background dictation never has: the session's
// route is data control.
TEST_F(WaylandSessionTest, AnotherProgramPastesWhatApplicationClipboardWrote)
{
    auto writer = startInSession(kProbe, {QStringLiteral("write"), kSample});
    ASSERT_TRUE(writer->waitForReadyRead(20000)) << writer->readAllStandardError().toStdString();
    ASSERT_EQ(writer->readLine().trimmed(), QByteArray("written"));
    EXPECT_EQ(pasteWithWlPaste(), kSample);
    m_background.push_back(std::move(writer));
}

} // namespace
} // namespace velm
