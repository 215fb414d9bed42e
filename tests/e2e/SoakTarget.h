#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <vector>

namespace velm::test {

class DictationDesktop;

/// The kinds of field a user dictates into: toolkits that paste with
/// Control+V, and terminal emulators with their stock settings (xterm and
/// rxvt-unicode paste only with Shift+Insert; VTE's, kitty's and alacritty's
/// Control+Shift+V) and tmux inside an xterm; and a read-only GTK 3 entry
/// and a read-only Tk entry, where no paste can land; fields of several
/// lines (a GTK 4 text view, a Qt plain text edit, a Tk text); and a Tk form
/// of two entries, whose second one is reported.
enum class SoakTargetKind {
    tk,
    gtk,
    qt,
    xterm,
    urxvt,
    vte,
    kitty,
    alacritty,
    tmux,
    gtkReadOnly,
    tkReadOnly,
    gtkTextView,
    qtTextEdit,
    tkText,
    tkForm,
    /// A read-only Tk entry beside a clock that ticks every 100 ms.
    tkClock,
    /// A Qt line edit and a GTK 4 entry, each with a second one, the decoy,
    /// below it in its window.
    qtWithDecoy,
    gtkWithDecoy,
};

/// One program with one text field on a test desktop, whose text the test
/// reads as it changes: a Tk entry, a GTK entry, a Qt line edit or a
/// terminal whose shell writes every byte it receives to a file.
class SoakTarget {
public:
    explicit SoakTarget(SoakTargetKind kind);
    ~SoakTarget();
    SoakTarget(const SoakTarget&) = delete;
    SoakTarget& operator=(const SoakTarget&) = delete;

    static QString kindName(SoakTargetKind kind);
    static bool isTerminal(SoakTargetKind kind);
    /// Every terminal kind whose program is installed here.
    static std::vector<SoakTargetKind> installedTerminals();
    SoakTargetKind kind() const { return m_kind; }
    /// Whether the application can read the field back over AT-SPI (and so
    /// confirm that a paste landed).
    bool readableField() const
    {
        return m_kind == SoakTargetKind::gtk || m_kind == SoakTargetKind::qt || m_kind == SoakTargetKind::gtkReadOnly ||
               m_kind == SoakTargetKind::gtkTextView || m_kind == SoakTargetKind::qtTextEdit || hasDecoy(m_kind);
    }
    static bool hasDecoy(SoakTargetKind kind)
    {
        return kind == SoakTargetKind::qtWithDecoy || kind == SoakTargetKind::gtkWithDecoy;
    }
    /// The field holds several lines.
    static bool holdsLines(SoakTargetKind kind)
    {
        return kind == SoakTargetKind::gtkTextView || kind == SoakTargetKind::qtTextEdit ||
               kind == SoakTargetKind::tkText;
    }
    /// Whether a paste can change the field.
    bool acceptsText() const
    {
        return m_kind != SoakTargetKind::gtkReadOnly && m_kind != SoakTargetKind::tkReadOnly &&
               m_kind != SoakTargetKind::tkClock;
    }
    /// The program's log (its standard error), for a failure message.
    QString log() const;

    /// Starts it and waits until its window is mapped; empty on success.
    QString start(const DictationDesktop& desktop);
    void stop();
    /// A line to the program's standard input (a Tk entry's "busy").
    void send(const QByteArray& line);
    /// The X window id of its top-level window.
    QString window() const { return m_window; }
    /// The field's text as last seen.
    QString text();
    /// The decoy's text as last seen (hasDecoy).
    QString decoyText() const { return m_decoyText; }
    /// The user clicks into the decoy, or back into the field; whether it
    /// has the focus then.
    bool focusDecoy();
    bool focusField();
    /// A terminal's program received a C0 or C1 control character (a line
    /// feed pasted arrives as Return).
    bool receivedControlCharacter() const;
    /// CLOCK_MONOTONIC nanoseconds when the test saw the field change last.
    qint64 changedAtNs();

private:
    void readReports();
    void pollFile();

    SoakTargetKind m_kind;
    QProcess m_process;
    QString m_window;
    QString m_title;
    QString m_file;       ///< The terminal's received bytes.
    QString m_tmuxSocket; ///< The socket of a tmux server started for it.
    qint64 m_tmuxServer = 0;
    QString m_logFile;
    QByteArray m_pending;
    bool m_ready = false;
    QString m_text;
    QString m_decoyText;
    qint64 m_changedAtNs = 0;
    /// The answers to focus-decoy and focus, counted.
    int m_decoyFocused = 0;
    int m_fieldFocused = 0;
};

} // namespace velm::test
