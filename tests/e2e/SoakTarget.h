#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace velm::test {

class DictationDesktop;

/// The kinds of field a user dictates into: toolkits that paste with
/// Control+V and a terminal that pastes with Control+Shift+V.
enum class SoakTargetKind { tk, gtk, qt, xterm };

/// One program with one text field on a test desktop, whose text the test
/// reads as it changes: a Tk entry, a GTK entry, a Qt line edit or an xterm
/// whose shell writes every byte it receives to a file.
class SoakTarget {
public:
    explicit SoakTarget(SoakTargetKind kind);
    ~SoakTarget();
    SoakTarget(const SoakTarget&) = delete;
    SoakTarget& operator=(const SoakTarget&) = delete;

    static QString kindName(SoakTargetKind kind);
    SoakTargetKind kind() const { return m_kind; }
    /// Whether the application can read the field back over AT-SPI (and so
    /// confirm that a paste landed).
    bool readableField() const { return m_kind == SoakTargetKind::gtk || m_kind == SoakTargetKind::qt; }

    /// Starts it and waits until its window is mapped; empty on success.
    QString start(const DictationDesktop& desktop);
    void stop();
    /// The X window id of its top-level window.
    QString window() const { return m_window; }
    /// The field's text as last seen.
    QString text();
    /// CLOCK_MONOTONIC nanoseconds when the test saw the field change last.
    qint64 changedAtNs();

private:
    void readReports();
    void pollFile();

    SoakTargetKind m_kind;
    QProcess m_process;
    QString m_window;
    QString m_title;
    QString m_file; ///< The xterm's received bytes.
    QByteArray m_pending;
    bool m_ready = false;
    QString m_text;
    qint64 m_changedAtNs = 0;
};

} // namespace velm::test
