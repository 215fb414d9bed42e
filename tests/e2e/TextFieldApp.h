#pragma once

#include <QProcess>
#include <QString>

namespace velm::test {

class DictationDesktop;

/// Drives the text-field test program (helper/TextFieldApp.cpp). Reads its
/// reports as they come, on the event loop, so the test's loopback servers
/// keep serving while it waits.
class TextFieldApp {
public:
    TextFieldApp();
    ~TextFieldApp();

    /// Starts it on `desktop` (on another Qt platform plugin when one is
    /// named) and waits until its field has the focus.
    bool start(const DictationDesktop& desktop, const QString& qtPlatform = {});
    void stop();
    qint64 processId() const { return m_process.processId(); }

    bool setClipboard(const QString& text);
    /// The clipboard as the test program reads it; none when it did not answer.
    std::optional<QString> readClipboard();
    bool clear();
    bool focus();

    /// How often its window has lost the keyboard focus.
    int focusLosses() const { return m_focusLosses; }
    /// The field's text as last reported.
    QString text() const { return m_text; }
    /// CLOCK_MONOTONIC nanoseconds of the last change of the field.
    qint64 changedAtNs() const { return m_changedAtNs; }
    /// Waits until the field holds `expected`.
    bool waitForText(const QString& expected, int timeoutMs);

private:
    void readReports();
    /// Sends `line` and waits for a report starting with `answer`.
    std::optional<QByteArray> ask(const QByteArray& line, const QByteArray& answer, int timeoutMs = 10000);

    QProcess m_process;
    QByteArray m_pending;
    QList<QByteArray> m_reports;
    QString m_text;
    qint64 m_changedAtNs = 0;
    int m_focusLosses = 0;
};

} // namespace velm::test
