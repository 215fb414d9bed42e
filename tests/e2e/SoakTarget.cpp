/*
 * Runs another program with a text field, or a terminal, on the test desktop and tells what text
 * reached it and when. Scripted and Qt fields send line reports over standard output, which arrive
 * by a signal and are parsed into shared state; terminals have no such channel, so a shell inside
 * them writes its input to a file that is read on request. Starting picks the program, waits for a
 * sign of readiness and then looks up the window by its exact title. Stopping cuts the report
 * connection before it ends the processes, and the destructor does the same.
 */
#include "SoakTarget.h"

#include "DictationDesktop.h"
#include "ProcessGroup.h"
#include "SpeechEndpoint.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

#include <signal.h>

namespace velm::test {

namespace {

// Reports "text <base64>" on every change of the entry, "ready" once shown.
constexpr auto kTkScript = R"tcl(
wm title . "Soak Tk entry"
wm geometry . 640x60
set value ""
entry .e -textvariable value
pack .e -fill both -expand 1
proc report {args} {
    global value
    puts "text [binary encode base64 [encoding convertto utf-8 $value]]"
    flush stdout
}
trace add variable value write report
# "busy" on standard input: the program does nothing else for 4 s.
fileevent stdin readable {
    if {[gets stdin line] < 0} {
        fileevent stdin readable {}
    } elseif {$line eq "busy"} {
        after 4000
    }
}
focus .e
update
puts ready
flush stdout
)tcl";

// The GTK 4 field sends the same reports as the Tk one. Base64 keeps a text with spaces or line
// feeds one word on one line, which the parser relies on. NON_UNIQUE makes each start a process of
// its own instead of handing the activation to one already running.
constexpr auto kGtkScript = R"py(
import base64, sys
import gi
gi.require_version("Gtk", "4.0")
from gi.repository import Gio, Gtk

def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()

def activate(app):
    window = Gtk.ApplicationWindow(application=app, title="Soak GTK entry")
    window.set_default_size(640, 60)
    entry = Gtk.Entry()
    entry.connect("changed", lambda e: say("text " + base64.b64encode(e.get_text().encode()).decode()))
    window.set_child(entry)
    window.present()
    entry.grab_focus()
    say("ready")

app = Gtk.Application(flags=Gio.ApplicationFlags.NON_UNIQUE)
app.connect("activate", activate)
app.run([])
)py";

// The entry with a second one below it, the decoy, which the test focuses
// by "focus-decoy" (answered "decoy focused") and "focus" (answered "ok").
constexpr auto kGtkDecoyScript = R"py(
import base64, sys
import gi
gi.require_version("Gtk", "4.0")
from gi.repository import Gio, GLib, Gtk

def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()

def activate(app):
    window = Gtk.ApplicationWindow(application=app, title="Soak GTK entry and decoy")
    window.set_default_size(640, 90)
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    entry = Gtk.Entry()
    decoy = Gtk.Entry()
    entry.connect("changed", lambda e: say("text " + base64.b64encode(e.get_text().encode()).decode()))
    decoy.connect("changed", lambda e: say("decoy 0 " + base64.b64encode(e.get_text().encode()).decode()))
    box.append(entry)
    box.append(decoy)
    window.set_child(box)

    def focused(widget):
        inner = window.get_focus()
        return window.is_active() and inner is not None and (inner == widget or inner.is_ancestor(widget))

    def when_focused(widget, answer):
        def check():
            if focused(widget):
                say(answer)
                return False
            widget.grab_focus()
            return True
        widget.grab_focus()
        GLib.timeout_add(20, check)

    def on_input(channel, condition):
        line = sys.stdin.readline()
        if not line:
            app.quit()
            return False
        command = line.strip()
        if command == "focus-decoy":
            when_focused(decoy, "decoy focused")
        elif command == "focus":
            when_focused(entry, "ok")
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, on_input)
    window.present()
    entry.grab_focus()
    say("ready")

app = Gtk.Application(flags=Gio.ApplicationFlags.NON_UNIQUE)
app.connect("activate", activate)
app.run([])
)py";

// A field of several lines: a text view, reported as the entry is.
constexpr auto kGtkTextViewScript = R"py(
import base64, sys
import gi
gi.require_version("Gtk", "4.0")
from gi.repository import Gio, Gtk

def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()

def activate(app):
    window = Gtk.ApplicationWindow(application=app, title="Soak GTK text view")
    window.set_default_size(640, 160)
    view = Gtk.TextView()
    buffer = view.get_buffer()
    def report(b):
        text = b.get_text(b.get_start_iter(), b.get_end_iter(), True)
        say("text " + base64.b64encode(text.encode()).decode())
    buffer.connect("changed", report)
    window.set_child(view)
    window.present()
    view.grab_focus()
    say("ready")

app = Gtk.Application(flags=Gio.ApplicationFlags.NON_UNIQUE)
app.connect("activate", activate)
app.run([])
)py";

// A Tk text of several lines, reported on every change.
constexpr auto kTkTextScript = R"tcl(
wm title . "Soak Tk text"
wm geometry . 640x160
text .t
pack .t -fill both -expand 1
proc report {} {
    set value [.t get 1.0 {end - 1 chars}]
    puts "text [binary encode base64 [encoding convertto utf-8 $value]]"
    flush stdout
    .t edit modified 0
}
bind .t <<Modified>> report
focus .t
update
puts ready
flush stdout
)tcl";

// A form of two entries; Tab goes from the first to the second, which is
// the one reported.
constexpr auto kTkFormScript = R"tcl(
wm title . "Soak Tk form"
wm geometry . 640x90
set first ""
set value ""
entry .first -textvariable first
entry .second -textvariable value
pack .first .second -fill x -expand 1
proc report {args} {
    global value
    puts "text [binary encode base64 [encoding convertto utf-8 $value]]"
    flush stdout
}
trace add variable value write report
focus .first
update
puts ready
flush stdout
)tcl";

// A read-only entry with text of its own; reports as the GTK 4 one does.
constexpr auto kReadOnlyGtkScript = R"py(
import base64, sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk

def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()

def report(entry):
    say("text " + base64.b64encode(entry.get_text().encode()).decode())

window = Gtk.Window(title="Soak read-only GTK entry")
window.set_default_size(640, 60)
window.connect("destroy", Gtk.main_quit)
entry = Gtk.Entry()
entry.set_text("Fixed text.")
entry.set_editable(False)
entry.connect("changed", report)
window.add(entry)
window.show_all()
entry.grab_focus()
# The caret after the text, as a user leaves it: a paste would join it.
entry.set_position(-1)
report(entry)
say("ready")
Gtk.main()
)py";

// False when the file cannot be opened or fewer bytes were taken than given. Truncating matters as
// script names are fixed for the desktop's root, so a longer script from an earlier target would
// otherwise leave its tail behind.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The title is matched as an anchored regular expression, so it must hold no special characters.
// Without the closing anchor "Soak GTK entry" would also find "Soak GTK entry and decoy".
QString findWindow(const DictationDesktop& desktop, const QString& title)
{
    QByteArray output;
    if (desktop.run(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                     QLatin1Char('^') + title + QLatin1Char('$')},
                    &output) != 0)
        return {};
    // xdotool prints one window id a line; the first is taken, and value(0) gives an empty string
    // when there is none.
    return QString::fromLatin1(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).trimmed();
}

} // namespace

// The connection is made here, before any start, so that no early report is lost. It is made once
// for the object's life.
SoakTarget::SoakTarget(SoakTargetKind kind) : m_kind(kind)
{
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readReports(); });
}

SoakTarget::~SoakTarget()
{
    stop();
}

// The names also build log and capture file names and terminal window titles, so they must stay
// distinct, valid as file names and free of regular expression characters.
QString SoakTarget::kindName(SoakTargetKind kind)
{
    switch (kind) {
    case SoakTargetKind::tk: return QStringLiteral("tk-entry");
    case SoakTargetKind::gtk: return QStringLiteral("gtk-entry");
    case SoakTargetKind::qt: return QStringLiteral("qt-line-edit");
    case SoakTargetKind::xterm: return QStringLiteral("xterm");
    case SoakTargetKind::urxvt: return QStringLiteral("rxvt-unicode");
    case SoakTargetKind::vte: return QStringLiteral("xfce4-terminal");
    case SoakTargetKind::kitty: return QStringLiteral("kitty");
    case SoakTargetKind::alacritty: return QStringLiteral("alacritty");
    case SoakTargetKind::tmux: return QStringLiteral("tmux-in-xterm");
    case SoakTargetKind::gtkReadOnly: return QStringLiteral("read-only-gtk3-entry");
    case SoakTargetKind::tkReadOnly: return QStringLiteral("read-only-tk-entry");
    case SoakTargetKind::gtkTextView: return QStringLiteral("gtk-text-view");
    case SoakTargetKind::qtTextEdit: return QStringLiteral("qt-text-edit");
    case SoakTargetKind::tkText: return QStringLiteral("tk-text");
    case SoakTargetKind::tkForm: return QStringLiteral("tk-form");
    case SoakTargetKind::tkClock: return QStringLiteral("read-only-tk-entry-and-clock");
    case SoakTargetKind::qtWithDecoy: return QStringLiteral("qt-line-edit-and-decoy");
    case SoakTargetKind::gtkWithDecoy: return QStringLiteral("gtk-entry-and-decoy");
    }
    return {};
}

// Decides where the text comes from: the capture file for the kinds listed, the reports for the
// rest. A terminal kind left out here would be waited for as if it printed "ready".
bool SoakTarget::isTerminal(SoakTargetKind kind)
{
    switch (kind) {
    case SoakTargetKind::xterm:
    case SoakTargetKind::urxvt:
    case SoakTargetKind::vte:
    case SoakTargetKind::kitty:
    case SoakTargetKind::alacritty:
    case SoakTargetKind::tmux: return true;
    default: return false;
    }
}

// Keeps the kinds whose program is found on the PATH of the test process, in the order of the
// table.
std::vector<SoakTargetKind> SoakTarget::installedTerminals()
{
    const std::pair<SoakTargetKind, const char*> programs[] = {
        {SoakTargetKind::xterm, "xterm"},         {SoakTargetKind::urxvt, "urxvt"},
        {SoakTargetKind::vte, "xfce4-terminal"},  {SoakTargetKind::kitty, "kitty"},
        {SoakTargetKind::alacritty, "alacritty"}, {SoakTargetKind::tmux, "tmux"},
    };
    std::vector<SoakTargetKind> installed;
    for (const auto& [kind, program] : programs)
        if (!QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            installed.push_back(kind);
    return installed;
}

// The last 2000 characters at most, to keep a failure message short; empty when the log cannot be
// opened, as before a start.
QString SoakTarget::log() const
{
    QFile file(m_logFile);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).right(2000) : QString();
}

// Gives an empty string on success and otherwise a message for the test to show. The process may
// be running even when a message comes back, so stop() is still needed then; the destructor sees
// to it.
QString SoakTarget::start(const DictationDesktop& desktop)
{
    QProcessEnvironment environment = desktop.environment();
    m_logFile = QDir(desktop.root()).filePath(kindName(m_kind) + QStringLiteral(".log"));
    m_process.setStandardErrorFile(m_logFile);
    // A terminal's own output joins the log. The other kinds must keep standard output on the
    // pipe, since their reports come through it.
    if (isTerminal(m_kind))
        m_process.setStandardOutputFile(m_logFile);
    QString program;
    QStringList arguments;
    switch (m_kind) {
    case SoakTargetKind::tk:
    case SoakTargetKind::tkReadOnly:
    case SoakTargetKind::tkClock: {
        const bool clock = m_kind == SoakTargetKind::tkClock;
        // The clock variant is the read-only one with a label added, so it goes through both
        // rounds of replacements; the second looks for the title that the first has put in.
        const bool readOnly = m_kind == SoakTargetKind::tkReadOnly || clock;
        const QString script =
            QDir(desktop.root())
                .filePath(readOnly ? QStringLiteral("soak-read-only-entry.tcl") : QStringLiteral("soak-entry.tcl"));
        // The read-only one holds text of its own, as a form's fixed field does.
        QByteArray source(kTkScript);
        // The replacements must match the script's text exactly, as one that finds nothing changes
        // nothing and gives no error. The value is set before the script adds its trace, so
        // "Fixed." itself sends no report and text() does not show it at first.
        if (readOnly)
            source.replace("wm title . \"Soak Tk entry\"", "wm title . \"Soak read-only Tk entry\"")
                .replace("set value \"\"", "set value \"Fixed.\"")
                .replace("focus .e", ".e configure -state readonly\nfocus .e");
        // Beside it a clock that shows the time every 100 ms.
        if (clock)
            source.replace("wm title . \"Soak read-only Tk entry\"", "wm title . \"Soak Tk entry and clock\"")
                .replace("focus .e", "label .clock\npack .clock\nproc tick {} {\n    .clock configure -text [clock "
                                     "milliseconds]\n    after 100 tick\n}\ntick\nfocus .e");
        if (!writeFile(script, source))
            return QStringLiteral("could not write the Tk script");
        program = QStringLiteral("wish");
        arguments = {script};
        // Must repeat the title set in the script word for word, as the window search matches the
        // whole title.
        m_title = clock      ? QStringLiteral("Soak Tk entry and clock")
                  : readOnly ? QStringLiteral("Soak read-only Tk entry")
                             : QStringLiteral("Soak Tk entry");
        break;
    }
    case SoakTargetKind::gtk: {
        const QString script = QDir(desktop.root()).filePath(QStringLiteral("soak-entry.py"));
        if (!writeFile(script, kGtkScript))
            return QStringLiteral("could not write the GTK script");
        // The window is looked for with xdotool, which sees X11 windows, so GTK must not choose
        // Wayland. The cairo renderer draws in software and needs no OpenGL.
        environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
        environment.insert(QStringLiteral("GSK_RENDERER"), QStringLiteral("cairo"));
        // An absolute path, so that another python3 earlier on the PATH, perhaps without the gi
        // module, is not picked up.
        program = QStringLiteral("/usr/bin/python3");
        arguments = {script};
        m_title = QStringLiteral("Soak GTK entry");
        break;
    }
    case SoakTargetKind::gtkWithDecoy: {
        const QString script = QDir(desktop.root()).filePath(QStringLiteral("soak-entry-and-decoy.py"));
        if (!writeFile(script, kGtkDecoyScript))
            return QStringLiteral("could not write the GTK decoy script");
        environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
        environment.insert(QStringLiteral("GSK_RENDERER"), QStringLiteral("cairo"));
        program = QStringLiteral("/usr/bin/python3");
        arguments = {script};
        m_title = QStringLiteral("Soak GTK entry and decoy");
        break;
    }
    case SoakTargetKind::gtkReadOnly: {
        const QString script = QDir(desktop.root()).filePath(QStringLiteral("soak-read-only-entry.py"));
        if (!writeFile(script, kReadOnlyGtkScript))
            return QStringLiteral("could not write the read-only GTK script");
        environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
        // GTK 3 joins the accessibility bus only through its bridge module.
        environment.remove(QStringLiteral("NO_AT_BRIDGE"));
        program = QStringLiteral("/usr/bin/python3");
        arguments = {script};
        m_title = QStringLiteral("Soak read-only GTK entry");
        break;
    }
    case SoakTargetKind::qt:
        // The path comes from the build as a string literal, which QStringLiteral requires.
        program = QStringLiteral(VELM_E2E_TEXT_FIELD_APP);
        m_title = QStringLiteral("Dictation target");
        break;
    // Has the same title as the plain Qt field, so the window search cannot tell the two apart if
    // both are on one desktop.
    case SoakTargetKind::qtWithDecoy:
        program = QStringLiteral(VELM_E2E_TEXT_FIELD_APP);
        arguments = {QStringLiteral("--decoy")};
        m_title = QStringLiteral("Dictation target");
        break;
    case SoakTargetKind::qtTextEdit:
        program = QStringLiteral(VELM_E2E_TEXT_FIELD_APP);
        arguments = {QStringLiteral("--multiline")};
        m_title = QStringLiteral("Dictation target of several lines");
        break;
    case SoakTargetKind::gtkTextView: {
        const QString script = QDir(desktop.root()).filePath(QStringLiteral("soak-text-view.py"));
        if (!writeFile(script, kGtkTextViewScript))
            return QStringLiteral("could not write the GTK text view script");
        environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
        environment.insert(QStringLiteral("GSK_RENDERER"), QStringLiteral("cairo"));
        program = QStringLiteral("/usr/bin/python3");
        arguments = {script};
        m_title = QStringLiteral("Soak GTK text view");
        break;
    }
    case SoakTargetKind::tkText:
    case SoakTargetKind::tkForm: {
        const bool form = m_kind == SoakTargetKind::tkForm;
        const QString script =
            QDir(desktop.root()).filePath(form ? QStringLiteral("soak-form.tcl") : QStringLiteral("soak-text.tcl"));
        // Of the form's two entries the second is reported, so text typed into the first, which
        // has the focus at the start, does not appear in text().
        if (!writeFile(script, form ? kTkFormScript : kTkTextScript))
            return QStringLiteral("could not write the Tk script");
        program = QStringLiteral("wish");
        arguments = {script};
        m_title = form ? QStringLiteral("Soak Tk form") : QStringLiteral("Soak Tk text");
        break;
    }
    case SoakTargetKind::xterm:
    case SoakTargetKind::urxvt:
    case SoakTargetKind::vte:
    case SoakTargetKind::kitty:
    case SoakTargetKind::alacritty:
    case SoakTargetKind::tmux: {
        m_file = QDir(desktop.root()).filePath(kindName(m_kind) + QStringLiteral("-received"));
        // The existence of this file is the sign that the terminal is ready. One left by an
        // earlier run would end the wait at once and add its old bytes to the text.
        QFile::remove(m_file);
        m_title = QStringLiteral("Soak ") + kindName(m_kind);
        // Stock settings: no resources, translations or configuration of
        // the user's. The shell inside keeps every byte it is given, unechoed.
        const QString keep = QStringLiteral("stty raw -echo; exec cat > \"$0\"");
        // The word after the -c command becomes $0 in the shell, so the path needs no quoting of
        // its own. The shell runs stty to its end before the redirection creates the file, so once
        // the file exists the terminal is already raw and silent.
        const QStringList shell{QStringLiteral("/bin/sh"), QStringLiteral("-c"), keep, m_file};
        environment.remove(QStringLiteral("XENVIRONMENT"));
        switch (m_kind) {
        case SoakTargetKind::xterm:
            program = QStringLiteral("xterm");
            arguments = QStringList{QStringLiteral("-T"), m_title, QStringLiteral("-geometry"), QStringLiteral("100x5"),
                                    QStringLiteral("-e")} +
                        shell;
            break;
        case SoakTargetKind::urxvt:
            program = QStringLiteral("urxvt");
            arguments = QStringList{QStringLiteral("-title"), m_title, QStringLiteral("-geometry"),
                                    QStringLiteral("100x5"), QStringLiteral("-e")} +
                        shell;
            break;
        case SoakTargetKind::vte:
            // Its own process, not a window of a terminal server started elsewhere.
            program = QStringLiteral("xfce4-terminal");
            // With -x the rest of the command line is the command, word by word, so the shell's
            // words must come last.
            arguments = QStringList{QStringLiteral("--disable-server"), QStringLiteral("-T"),    m_title,
                                    QStringLiteral("--geometry"),       QStringLiteral("100x5"), QStringLiteral("-x")} +
                        shell;
            break;
        case SoakTargetKind::kitty:
            // Software rendering on Xvfb; no configuration file of the user's.
            environment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
            program = QStringLiteral("kitty");
            // kitty takes the command straight after its options, with no -e before it.
            arguments =
                QStringList{QStringLiteral("--config"), QStringLiteral("NONE"), QStringLiteral("--title"), m_title} +
                shell;
            break;
        case SoakTargetKind::alacritty:
            environment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
            program = QStringLiteral("alacritty");
            arguments = QStringList{QStringLiteral("--title"), m_title, QStringLiteral("-e")} + shell;
            break;
        case SoakTargetKind::tmux: {
            // tmux on a server of its own, with no configuration, in a stock xterm.
            const QString socket = QDir(desktop.root()).filePath(QStringLiteral("tmux-soak"));
            // Being set also tells start() to ask for the server's process id and stop() to end
            // the server.
            m_tmuxSocket = socket;
            program = QStringLiteral("xterm");
            // tmux gets the command as one string that a shell parses again, so the path is
            // written into it between quotes instead of being passed as $0. It must therefore hold
            // no quote characters.
            arguments = QStringList{QStringLiteral("-T"),
                                    m_title,
                                    QStringLiteral("-geometry"),
                                    QStringLiteral("100x5"),
                                    QStringLiteral("-e"),
                                    QStringLiteral("tmux"),
                                    QStringLiteral("-S"),
                                    socket,
                                    QStringLiteral("-f"),
                                    QStringLiteral("/dev/null"),
                                    QStringLiteral("new-session"),
                                    QStringLiteral("/bin/sh -c 'stty raw -echo; exec cat > \"%1\"'").arg(m_file)};
            break;
        }
        default: break;
        }
        break;
    }
    }
    // Set after the switch, as several kinds change their copy of the desktop's environment there.
    m_process.setProcessEnvironment(environment);
    if (!startInOwnGroup(m_process, program, arguments))
        return QStringLiteral("%1 did not start").arg(program);
    // Waits up to 20 s but ends early when the process does, so a program that fails at once does
    // not cost the full time. The wait can thus succeed without a field, which is why m_ready is
    // checked again below.
    const bool ready = waitUntil(
        [&] {
            // A terminal sends no "ready" line, so the capture file is looked for at each round
            // instead.
            if (isTerminal(m_kind))
                m_ready = QFile::exists(m_file);
            return m_ready || m_process.state() == QProcess::NotRunning;
        },
        20000);
    // Asked before the failure return below, so that stop() knows the process id even when the
    // field never showed. An answer that is not a number becomes 0, which stop() takes as unknown.
    if (!m_tmuxSocket.isEmpty()) {
        QProcess asking;
        asking.start(QStringLiteral("tmux"), {QStringLiteral("-S"), m_tmuxSocket, QStringLiteral("display-message"),
                                              QStringLiteral("-p"), QStringLiteral("#{pid}")});
        if (asking.waitForFinished(5000))
            m_tmuxServer = asking.readAllStandardOutput().trimmed().toLongLong();
    }
    if (!ready || !m_ready)
        return QStringLiteral("%1 never showed its field").arg(kindName(m_kind));
    // A field may say it is ready before the window manager has its window on screen, so the
    // search is repeated for up to 10 s. The result is judged by m_window, not by the wait.
    waitUntil(
        [&] {
            m_window = findWindow(desktop, m_title);
            return !m_window.isEmpty();
        },
        10000);
    if (m_window.isEmpty())
        return QStringLiteral("the window of %1 was not found").arg(kindName(m_kind));
    return {};
}

// Adds the line feed that the scripts' line-wise reading waits for. A target that does not read
// its standard input ignores the command.
void SoakTarget::send(const QByteArray& line)
{
    m_process.write(line + '\n');
}

// The count is taken before the command goes out, so an answer to an earlier request cannot pass
// for this one: with 2 answers so far, it waits for the third. False when none comes within 10 s.
bool SoakTarget::focusDecoy()
{
    const int before = m_decoyFocused;
    send("focus-decoy");
    return waitUntil([&] { return m_decoyFocused > before; }, 10000);
}

bool SoakTarget::focusField()
{
    // Works as focusDecoy() does, with "ok" as the answer. The GTK script sends it once its window
    // is active and the entry holds the focus, not as soon as it has read the command.
    const int before = m_fieldFocused;
    send("focus");
    return waitUntil([&] { return m_fieldFocused > before; }, 10000);
}

// May be called again: the tmux part is skipped once its socket name is cleared. The reports are
// not connected again afterwards, so a new run needs a new object.
void SoakTarget::stop()
{
    // Keeps the handler, which holds a pointer to this object, from running while the process is
    // being ended.
    QObject::disconnect(&m_process, nullptr, nullptr, nullptr);
    // The tmux server leaves the terminal's process group as it starts: it
    // is asked to end through its socket, and killed if it has not.
    if (!m_tmuxSocket.isEmpty()) {
        QProcess killing;
        killing.start(QStringLiteral("tmux"), {QStringLiteral("-S"), m_tmuxSocket, QStringLiteral("kill-server")});
        killing.waitForFinished(5000);
        // kill() with 0 would signal the test's own process group and 1 is the init process, so
        // neither is accepted as the server's id.
        if (m_tmuxServer > 1) {
            const QString alive = QStringLiteral("/proc/%1").arg(m_tmuxServer);
            if (!waitUntil([&] { return !QFileInfo::exists(alive); }, 5000))
                ::kill(pid_t(m_tmuxServer), SIGKILL);
        }
        QFile::remove(m_tmuxSocket);
        m_tmuxSocket.clear();
        m_tmuxServer = 0;
    }
    endGroup(m_process, 2000);
}

// A terminal's file is read anew at each call. For the other kinds this is the last report
// handled, so the event loop must have run for a change to show.
QString SoakTarget::text()
{
    if (isTerminal(m_kind))
        pollFile();
    return m_text;
}

// Reads the file itself and not m_text, where carriage returns have been replaced. Counts code
// points below 0x20 and from 0x7f to 0x9f: tab, carriage return and escape (0x1b) do, a space
// (0x20) does not. A kind with no capture file gives false.
bool SoakTarget::receivedControlCharacter() const
{
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString received = QString::fromUtf8(file.readAll());
    return std::any_of(received.cbegin(), received.cend(),
                       [](QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f); });
}

qint64 SoakTarget::changedAtNs()
{
    // Lets a terminal's file be looked at first. Its time is that of the poll which saw the
    // change, so it is as exact as the caller's polling is frequent.
    text();
    return m_changedAtNs;
}

void SoakTarget::pollFile()
{
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Raw mode: a line feed pasted arrives as a carriage return.
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The time moves on a real change alone; otherwise each poll would make the text look new. The
    // whole file is compared, so a character read half-written is put right by the next poll.
    if (text != m_text) {
        m_text = text;
        m_changedAtNs = monotonicNs();
    }
}

// The pipe may deliver part of a line or several at once. From "text aGk=\nrea" the first line
// sets the text to "hi", and "rea" stays in m_pending until the rest arrives.
void SoakTarget::readReports()
{
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        // Trimming turns the report of an emptied field, "text " with nothing after it, into the
        // single word "text"; value() then gives an empty array and the text is cleared.
        const QByteArray line = m_pending.left(end).trimmed();
        m_pending.remove(0, end + 1);
        const QList<QByteArray> parts = line.split(' ');
        // Whole lines are compared before first words: "decoy focused" would otherwise be taken
        // for a report of the decoy's text.
        if (line == "ready") {
            m_ready = true;
        } else if (line == "decoy focused") {
            ++m_decoyFocused;
        } else if (line == "ok") {
            ++m_fieldFocused;
        } else if (parts.value(0) == "decoy") {
            // The text is the third word, as in "decoy 0 aGk="; the second is not used.
            m_decoyText = QString::fromUtf8(QByteArray::fromBase64(parts.value(2)));
        } else if (parts.value(0) == "text") {
            // The Qt field stamps its changes itself; the others are stamped on arrival.
            const bool stamped = m_kind == SoakTargetKind::qt || m_kind == SoakTargetKind::qtTextEdit ||
                                 m_kind == SoakTargetKind::qtWithDecoy;
            // A stamped report reads "text 123 aGk=", with the time as second word and the text as
            // third; the others read "text aGk=".
            const QByteArray encoded = parts.value(stamped ? 2 : 1);
            m_changedAtNs = stamped ? parts.value(1).toLongLong() : monotonicNs();
            m_text = QString::fromUtf8(QByteArray::fromBase64(encoded));
        }
    }
}

} // namespace velm::test
