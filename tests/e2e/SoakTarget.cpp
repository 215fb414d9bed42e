#include "SoakTarget.h"

#include "DictationDesktop.h"
#include "ProcessGroup.h"
#include "SpeechEndpoint.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QFile>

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
focus .e
update
puts ready
flush stdout
)tcl";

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

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString findWindow(const DictationDesktop& desktop, const QString& title)
{
    QByteArray output;
    if (desktop.run(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                     QLatin1Char('^') + title + QLatin1Char('$')},
                    &output) != 0)
        return {};
    return QString::fromLatin1(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).trimmed();
}

} // namespace

SoakTarget::SoakTarget(SoakTargetKind kind) : m_kind(kind)
{
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readReports(); });
}

SoakTarget::~SoakTarget()
{
    stop();
}

QString SoakTarget::kindName(SoakTargetKind kind)
{
    switch (kind) {
    case SoakTargetKind::tk: return QStringLiteral("tk-entry");
    case SoakTargetKind::gtk: return QStringLiteral("gtk-entry");
    case SoakTargetKind::qt: return QStringLiteral("qt-line-edit");
    case SoakTargetKind::xterm: return QStringLiteral("xterm");
    }
    return {};
}

QString SoakTarget::start(const DictationDesktop& desktop)
{
    QProcessEnvironment environment = desktop.environment();
    m_process.setStandardErrorFile(QDir(desktop.root()).filePath(kindName(m_kind) + QStringLiteral(".log")));
    QString program;
    QStringList arguments;
    switch (m_kind) {
    case SoakTargetKind::tk: {
        const QString script = QDir(desktop.root()).filePath(QStringLiteral("soak-entry.tcl"));
        if (!writeFile(script, kTkScript))
            return QStringLiteral("could not write the Tk script");
        program = QStringLiteral("wish");
        arguments = {script};
        m_title = QStringLiteral("Soak Tk entry");
        break;
    }
    case SoakTargetKind::gtk: {
        const QString script = QDir(desktop.root()).filePath(QStringLiteral("soak-entry.py"));
        if (!writeFile(script, kGtkScript))
            return QStringLiteral("could not write the GTK script");
        environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
        environment.insert(QStringLiteral("GSK_RENDERER"), QStringLiteral("cairo"));
        program = QStringLiteral("/usr/bin/python3");
        arguments = {script};
        m_title = QStringLiteral("Soak GTK entry");
        break;
    }
    case SoakTargetKind::qt:
        program = QStringLiteral(VELM_E2E_TEXT_FIELD_APP);
        m_title = QStringLiteral("Dictation target");
        break;
    case SoakTargetKind::xterm:
        m_file = QDir(desktop.root()).filePath(QStringLiteral("xterm-received"));
        QFile::remove(m_file);
        // Control+Shift+V pastes the clipboard, as terminal users bind it;
        // the shell inside keeps every byte it is given, unechoed.
        program = QStringLiteral("xterm");
        m_title = QStringLiteral("Soak xterm");
        arguments = {QStringLiteral("-T"),
                     m_title,
                     QStringLiteral("-geometry"),
                     QStringLiteral("100x5"),
                     QStringLiteral("-xrm"),
                     QStringLiteral("XTerm*VT100.translations: #override Shift Ctrl <Key>V: "
                                    "insert-selection(CLIPBOARD)"),
                     QStringLiteral("-e"),
                     QStringLiteral("/bin/sh"),
                     QStringLiteral("-c"),
                     QStringLiteral("stty raw -echo; exec cat > \"$0\""),
                     m_file};
        break;
    }
    m_process.setProcessEnvironment(environment);
    if (!startInOwnGroup(m_process, program, arguments))
        return QStringLiteral("%1 did not start").arg(program);
    const bool ready = waitUntil(
        [&] {
            if (m_kind == SoakTargetKind::xterm)
                m_ready = QFile::exists(m_file);
            return m_ready || m_process.state() == QProcess::NotRunning;
        },
        20000);
    if (!ready || !m_ready)
        return QStringLiteral("%1 never showed its field").arg(kindName(m_kind));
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

void SoakTarget::stop()
{
    QObject::disconnect(&m_process, nullptr, nullptr, nullptr);
    endGroup(m_process, 2000);
}

QString SoakTarget::text()
{
    if (m_kind == SoakTargetKind::xterm)
        pollFile();
    return m_text;
}

qint64 SoakTarget::changedAtNs()
{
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
    if (text != m_text) {
        m_text = text;
        m_changedAtNs = monotonicNs();
    }
}

void SoakTarget::readReports()
{
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end).trimmed();
        m_pending.remove(0, end + 1);
        const QList<QByteArray> parts = line.split(' ');
        if (line == "ready") {
            m_ready = true;
        } else if (parts.value(0) == "text") {
            // The Qt field stamps its changes itself; the others are stamped on arrival.
            const bool stamped = m_kind == SoakTargetKind::qt;
            const QByteArray encoded = parts.value(stamped ? 2 : 1);
            m_changedAtNs = stamped ? parts.value(1).toLongLong() : monotonicNs();
            m_text = QString::fromUtf8(QByteArray::fromBase64(encoded));
        }
    }
}

} // namespace velm::test
