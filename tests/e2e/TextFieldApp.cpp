/*
 * Runs the text-field program as a child process and talks to it in lines: requests go to its
 * standard input, and its output is parsed as it arrives. Reports of text and lost focus update
 * the stored state directly, while other lines, except "focus in", queue up as answers for `ask`.
 * Each request empties that queue first, so requests must follow one another and not overlap.
 */
#include "TextFieldApp.h"

#include "DictationDesktop.h"
#include "ProcessGroup.h"
#include "support/EventLoop.h"

namespace velm::test {

TextFieldApp::TextFieldApp()
{
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readReports(); });
}

TextFieldApp::~TextFieldApp()
{
    stop();
}

bool TextFieldApp::start(const DictationDesktop& desktop, const QString& qtPlatform)
{
    QProcessEnvironment environment = desktop.environment();
    if (!qtPlatform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), qtPlatform);
    m_process.setProcessEnvironment(environment);
    m_process.setStandardErrorFile(desktop.root() + QStringLiteral("/text-field-app.log"));
    if (!startInOwnGroup(m_process, QStringLiteral(VELM_E2E_TEXT_FIELD_APP), {}))
        return false;
    return ask({}, "ready", 20000).has_value();
}

void TextFieldApp::stop()
{
    // Disconnected first, so that output arriving while the process ends no longer calls into this
    // object, which may be in its destructor.
    QObject::disconnect(&m_process, nullptr, nullptr, nullptr);
    endGroup(m_process, 2000);
}

bool TextFieldApp::setClipboard(const QString& text)
{
    return ask("clipboard " + text.toUtf8().toBase64(), "ok").has_value();
}

std::optional<QString> TextFieldApp::readClipboard()
{
    const auto report = ask("read-clipboard", "clipboard");
    if (!report)
        return std::nullopt;
    // Skips the ten characters of "clipboard " to reach the Base64 text.
    return QString::fromUtf8(QByteArray::fromBase64(report->mid(10)));
}

bool TextFieldApp::clear()
{
    if (!ask("clear", "ok"))
        return false;
    // The "ok" and the field's new text are separate reports, so this waits for the second too;
    // otherwise a caller could still read the old text.
    return waitUntil([&] { return m_text.isEmpty(); }, 5000);
}

bool TextFieldApp::focus()
{
    const auto report = ask("focus", "", 10000);
    return report && *report == "ok";
}

bool TextFieldApp::waitForText(const QString& expected, int timeoutMs)
{
    return waitUntil([&] { return m_text == expected; }, timeoutMs);
}

void TextFieldApp::readReports()
{
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    // Output can arrive in pieces, so an unfinished line stays in `m_pending` until its newline
    // comes. For example, "text 120 SGk=" sets the change time to 120 and the text to "Hi".
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        if (line.startsWith("text ")) {
            const QList<QByteArray> parts = line.split(' ');
            m_changedAtNs = parts.value(1).toLongLong();
            m_text = QString::fromUtf8(QByteArray::fromBase64(parts.value(2)));
        } else if (line == "focus out") {
            ++m_focusLosses;
        } else if (line != "focus in") {
            m_reports.append(line);
        }
    }
}

std::optional<QByteArray> TextFieldApp::ask(const QByteArray& line, const QByteArray& answer, int timeoutMs)
{
    m_reports.clear();
    if (!line.isEmpty())
        m_process.write(line + '\n');
    std::optional<QByteArray> found;
    waitUntil(
        [&] {
            for (const QByteArray& report : m_reports) {
                if (report.startsWith(answer) || report == "no-focus") {
                    found = report;
                    return true;
                }
            }
            // A program that has exited can't answer, so the wait ends early with nothing found.
            return m_process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    if (found && *found == "no-focus" && answer != "")
        return std::nullopt;
    return found;
}

} // namespace velm::test
