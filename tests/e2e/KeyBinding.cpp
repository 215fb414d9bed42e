/*
 * Binds F9 in the compositor to a command and plays that key on a virtual keyboard. For an
 * ordinary user the compositor runs the program itself. With effective uid 0 it only echoes the
 * link into a FIFO; a socket notifier then wakes this object, which reads the line and spawns the
 * program as its own child. Children are listed when spawned and reaped only when failures are
 * counted, so the relay does not block on them. The relay needs a running Qt event loop in the
 * thread that built the object.
 */
#include "KeyBinding.h"

#include "DictationRun.h"
#include "VelmorandineProcess.h"
#include "platform/linux/WaylandVirtualKeyboardOutput.h"

#include <QFile>

#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velm::test {

namespace {

/// F9 as an input-event code.
constexpr quint32 kBoundKey = 67;

} // namespace

KeyBinding::KeyBinding(DictationRun& run)
    : m_run(run), m_keyboard(std::make_unique<WaylandVirtualKeyboardOutput>(
                      run.desktop.environment().value(QStringLiteral("WAYLAND_DISPLAY"))))
{
    // Other users need no pipe: the descriptor stays -1 and isReady() then asks for the keyboard
    // alone.
    if (::geteuid() != 0)
        return;
    // QTemporaryDir creates its folder for the owner alone. The execute bits let sway's other user
    // reach the pipe by name, without being able to list the folder.
    QFile::setPermissions(m_folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                               QFileDevice::ExeGroup | QFileDevice::ExeOther);
    const QByteArray pipe = QFile::encodeName(pipePath());
    // The umask can strip bits from mkfifo's mode, so chmod sets them outright: with 0622 others
    // may write, but only the owner reads.
    if (::mkfifo(pipe.constData(), 0600) != 0 || ::chmod(pipe.constData(), 0622) != 0)
        return;
    // Held open for writing too, so that sway's writer closing is no end.
    m_descriptor = ::open(pipe.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_descriptor < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_descriptor, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { runRelayedCommands(); });
}

KeyBinding::~KeyBinding()
{
    // Reaps the children still running, so none is left a zombie. The notifier must go before the
    // descriptor it watches is closed.
    failedCommands();
    m_notifier.reset();
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool KeyBinding::isReady() const
{
    return m_keyboard->isAvailable() && (::geteuid() != 0 || m_descriptor >= 0);
}

QString KeyBinding::pipePath() const
{
    return m_folder.filePath(QStringLiteral("bound-key"));
}

bool KeyBinding::bind(const QString& link, bool release) const
{
    // sway joins an exec's words and hands them to sh -c.
    const QString command = ::geteuid() == 0 ? QStringLiteral("exec echo %1 > %2").arg(link, pipePath())
                                             : QStringLiteral("exec env XDG_RUNTIME_DIR=%1 %2 %3")
                                                   .arg(m_run.desktop.runtimeFolder(), VelmorandineProcess::command(), link);
    return m_run.desktop.compositorCommand(
        QStringLiteral("bindsym %1F9 %2").arg(release ? QStringLiteral("--release ") : QString(), command));
}

bool KeyBinding::unbind(bool release) const
{
    // sway keeps press and release bindings apart, so `release` must be the same as in the bind()
    // being undone.
    return m_run.desktop.compositorCommand(
        QStringLiteral("unbindsym %1F9").arg(release ? QStringLiteral("--release ") : QString()));
}

bool KeyBinding::press()
{
    return m_keyboard->postKeyState(kBoundKey, true);
}

bool KeyBinding::release()
{
    return m_keyboard->postKeyState(kBoundKey, false);
}

void KeyBinding::runRelayedCommands()
{
    char chunk[4096];
    ssize_t read = 0;
    // The descriptor is non-blocking: once the pipe is empty, read() returns -1 and the loop ends
    // instead of hanging the event loop.
    while ((read = ::read(m_descriptor, chunk, sizeof chunk)) > 0)
        m_pending.append(chunk, qsizetype(read));
    qsizetype end = 0;
    // A read can end in the middle of a line, so only text closed by a newline is run: "a\nb"
    // spawns "a" and keeps "b" pending until its newline arrives.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString link = QString::fromUtf8(m_pending.left(end)).trimmed();
        m_pending.remove(0, end + 1);
        spawnCommand(link);
    }
}

void KeyBinding::spawnCommand(const QString& link)
{
    // Started at once, as sway starts it, and waited for later: a relay
    // that waits would hold back the next repeat of a held key.
    const QStringList variables = m_run.desktop.environment().toStringList();
    // Owns the bytes that the pointers in `environment` refer to, so it has to live until
    // posix_spawn returns. The list of pointers must end with a null.
    std::vector<QByteArray> storage;
    for (const QString& variable : variables)
        storage.push_back(variable.toLocal8Bit());
    std::vector<char*> environment;
    for (QByteArray& variable : storage)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    QByteArray program = QFile::encodeName(VelmorandineProcess::command());
    QByteArray argument = link.toUtf8();
    char* arguments[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.constData(), nullptr, nullptr, arguments, environment.data()) != 0) {
        ++m_failed;
        return;
    }
    m_running.push_back(pid);
}

int KeyBinding::failedCommands()
{
    // Blocks until each child has ended. Exits with 0 and 3 plus a death by signal add 2 to the
    // total. Clearing the list keeps a later call from waiting for the same pids again, while
    // m_failed goes on adding up.
    for (const pid_t pid : m_running) {
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++m_failed;
    }
    m_running.clear();
    return m_failed;
}

} // namespace velm::test
