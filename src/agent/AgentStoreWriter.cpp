/*
 * Keeps a store file up to date from one serial executor thread and replaces the file whole on
 * each write. change() posts a job; once the job has run, that thread posts a single flush(),
 * which renders the store and hands the bytes to writePrivateFileWhole(). The queued flag is read
 * and set on that thread alone, so it needs no lock. A failed write is logged and not repeated by
 * itself; the next change renders and writes the whole store again.
 */
#include "agent/AgentStoreWriter.h"

#include "util/Logger.h"
#include "util/SerialExecutor.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <QCoroTask>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace velm {

bool writePrivateFileWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    const auto failed = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const auto systemText = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    const QFileInfo info(path);
    if (info.fileName().isEmpty())
        return failed(QStringLiteral("no file name"));
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    QByteArray temporary;
    int descriptor = -1;
    // O_EXCL refuses a name that already exists, so a clash gives EEXIST and another random name
    // is tried, at most 100 times. Another error, such as a missing folder, ends the attempt at
    // once.
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = QFile::encodeName(info.absolutePath() + QStringLiteral("/.%1.%2.tmp")
                                                                 .arg(info.fileName())
                                                                 .arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                      QLatin1Char('0')));
        descriptor = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0 && errno != EEXIST)
            return failed(systemText());
    }
    if (descriptor < 0)
        return failed(QStringLiteral("no free temporary name"));
    // The reason is built by the caller before this body runs, so close() and unlink() cannot
    // change the errno it describes.
    const auto abandon = [&](const QString& why) {
        ::close(descriptor);
        ::unlink(temporary.constData());
        return failed(why);
    };
    // The umask may have taken bits away, never added them; the mode is set exactly.
    if (::fchmod(descriptor, 0600) != 0)
        return abandon(systemText());
    // write() may take only part of the bytes: if 4096 of 10000 are accepted, the next round goes
    // on at offset 4096. An interrupted call is repeated from the same offset.
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t count = ::write(descriptor, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return abandon(systemText());
        written += count;
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (::fsync(descriptor) != 0)
        return abandon(systemText());
    // abandon() does not fit from here on, as it would close the descriptor a second time.
    if (::close(descriptor) != 0) {
        ::unlink(temporary.constData());
        return failed(systemText());
    }
    // rename() replaces a link planted at the target; it never writes through it.
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const QString why = systemText();
        ::unlink(temporary.constData());
        return failed(why);
    }
    // Syncing the folder makes the rename itself last through a crash. Failure is ignored, since
    // the new file is already in place.
    const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

AgentStoreWriter::AgentStoreWriter(QString path, Render render)
    : m_path(std::move(path)), m_render(std::move(render)),
      m_executor(std::make_unique<SerialExecutor>(QStringLiteral("AgentStoreWriter"))), m_strand(m_executor.get())
{
}

AgentStoreWriter::~AgentStoreWriter()
{
    // Ends the executor first, while the render, the observer and the flag its remaining jobs use
    // still exist.
    m_executor.reset();
}

void AgentStoreWriter::change(std::function<void()> job)
{
    m_executor->post([this, job = std::move(job)] {
        job();
        // With three changes queued, the first puts the flush behind the third, and the other two
        // find the flag set. With an empty path the job still runs but no write follows.
        if (m_flushQueued || m_path.isEmpty())
            return;
        // Changes already queued run before this write and share it.
        m_flushQueued = true;
        // Posted through the raw pointer because m_executor already reads null while reset() is
        // destroying the executor.
        m_strand->post([this] { flush(); });
    });
}

void AgentStoreWriter::flush()
{
    // Cleared so that the next change queues a write of its own.
    m_flushQueued = false;
    const QByteArray bytes = m_render();
    if (m_observer)
        m_observer(bytes);
    QString error;
    if (!writePrivateFileWhole(m_path, bytes, &error))
        logErrorMessage("Failed to persist", QFileInfo(m_path).fileName(), ":", error);
}

QCoro::Task<void> AgentStoreWriter::written()
{
    // Two rounds: the first lets the last change queue its write, the second waits for it.
    for (int round = 0; round < 2; ++round) {
        auto reached = m_executor->run([] {});
        co_await reached;
    }
}

void AgentStoreWriter::waitForWrites()
{
    // The calling thread goes on answering its events while the writer works.
    QCoro::waitFor(written());
}

} // namespace velm
