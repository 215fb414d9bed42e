/*
 * Checks whether the application folder may move into a chosen parent and, if so, runs the move on
 * a background executor. start() asks refusal() first, raises the moving flag, posts the work and
 * returns before it has ended. The result comes back to the main thread, where the flag falls and
 * the finished signal goes out.
 */
#include "ui/settings/general/AppFolderMove.h"

#include "util/MainThread.h"
#include "util/SerialExecutor.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <unistd.h>

namespace velm {

AppFolderMove::AppFolderMove(Ports ports, QObject* parent) : QObject(parent), m_ports(std::move(ports))
{
    if (!m_ports.isWritable)
        m_ports.isWritable = &AppFolderMove::isWritableFolder;
}

// A move cut short at exit would leave a partial copy behind: the executor
// lets it finish.
AppFolderMove::~AppFolderMove() = default;

bool AppFolderMove::isWritableFolder(const QString& path)
{
    // Creating an entry in a folder takes both write and search permission, so a folder that
    // grants only one of them does not pass.
    const QFileInfo info(path);
    return info.isDir() && ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}

std::optional<QString> AppFolderMove::refusal(const QString& parent) const
{
    if (m_moving)
        return tr("The velmorandine folder is being moved already. Wait until the move has finished.");
    if (m_ports.isRecording && m_ports.isRecording())
        return tr("The velmorandine folder cannot be moved while a dictation or a meeting is recording. Finish the "
                  "recording, then choose the folder again.");
    if (m_ports.isSyncing && m_ports.isSyncing())
        return tr("The velmorandine folder cannot be moved while file sync is writing to it. Wait a moment, then "
                  "choose the folder again.");
    if (parent.isEmpty() || !QDir::isAbsolutePath(parent))
        return tr("Choose a folder by its full path.");
    const QString chosen = QDir::cleanPath(QFileInfo(parent).absoluteFilePath());
    const QString current = QDir::cleanPath(m_ports.currentFolder ? m_ports.currentFolder() : QString());
    const QString chosenReal = QFileInfo(chosen).canonicalFilePath();
    const QString currentReal = QFileInfo(current).canonicalFilePath();
    // The added slash keeps siblings apart: /home/a/velmorandine2 is not within
    // /home/a/velmorandine, while /home/a/velmorandine/x is. An empty path, which
    // canonicalFilePath() gives for a folder that does not exist, matches nothing.
    const auto within = [](const QString& path, const QString& folder) {
        return !folder.isEmpty() && !path.isEmpty() && (path == folder || path.startsWith(folder + QLatin1Char('/')));
    };
    // Both forms are compared, since a symlink elsewhere can lead into the current folder without
    // its own path showing it.
    if (within(chosen, current) || within(chosenReal, currentReal))
        return tr("The velmorandine folder cannot be moved into itself. Choose a folder outside %1.")
            .arg(QDir::toNativeSeparators(current));
    const QString destination = QDir(chosen).filePath(QString::fromLatin1(AppFolders::kFolderName));
    // exists() follows links and is false for a dangling one, so isSymLink() is asked as well.
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink())
        return tr("%1 already holds a velmorandine folder. Choose a different folder or move that one away first.")
            .arg(QDir::toNativeSeparators(chosen));
    if (!m_ports.isWritable(chosen))
        return tr("Velmorandine cannot write to %1. Choose a folder you may write to.")
            .arg(QDir::toNativeSeparators(chosen));
    return std::nullopt;
}

bool AppFolderMove::start(const QString& parent)
{
    if (const auto reason = refusal(parent)) {
        emit refused(*reason);
        return false;
    }
    m_moving = true;
    emit movingChanged(true);
    QPointer<AppFolderMove> self(this);
    // Copied so that the worker need not reach into this object; self is followed only back on the
    // main thread.
    auto move = m_ports.move;
    if (!m_worker)
        m_worker = std::make_unique<SerialExecutor>(QStringLiteral("AppFolderMove"));
    m_worker->post([self, move, parent] {
        const AppFolders::MoveResult result = move ? move(parent) : AppFolders::MoveResult::failed;
        postToMain([self, result] {
            if (!self)
                return;
            // The flag falls before the signals go out, so a listener that calls start() from one
            // of them is not refused as already moving.
            self->m_moving = false;
            emit self->movingChanged(false);
            emit self->finished(result);
        });
    });
    return true;
}

} // namespace velm
