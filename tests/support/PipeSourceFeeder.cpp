/*
 * Plays samples into a named pipe at the pace of real audio, and makes speech samples to play.
 * play() appends to a queue under the mutex; a thread running run() takes one block from it every
 * 20 ms and fills up with silence. The destructor stops that thread before it closes the pipe.
 */
#include "PipeSourceFeeder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace velm::test {

// A fiftieth of a second per block: 16000 / 50 = 320 samples.
PipeSourceFeeder::PipeSourceFeeder(const QString& fifoPath, int sampleRate) : m_blockSamples(size_t(sampleRate / 50))
{
    // Non-blocking: a suspended source stops reading, and the feeder must
    // still be able to stop.
    m_fd = ::open(fifoPath.toLocal8Bit().constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    // A non-blocking open for writing fails while nobody has the pipe open for reading, so the
    // source must exist first. No thread starts then, and play() only fills the queue.
    if (m_fd < 0)
        return;
    m_thread = QThread::create([this] { run(); });
    m_thread->start();
}

PipeSourceFeeder::~PipeSourceFeeder()
{
    // The order matters: run() may use the descriptor until wait() returns.
    m_stop = true;
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
    if (m_fd >= 0)
        ::close(m_fd);
}

void PipeSourceFeeder::play(const std::vector<int16_t>& samples)
{
    std::lock_guard lock(m_mutex);
    m_queue.insert(m_queue.end(), samples.begin(), samples.end());
}

bool PipeSourceFeeder::isPlaying() const
{
    std::lock_guard lock(m_mutex);
    return !m_queue.empty();
}

void PipeSourceFeeder::run()
{
    std::vector<int16_t> block(m_blockSamples);
    auto next = std::chrono::steady_clock::now();
    while (!m_stop) {
        {
            std::lock_guard lock(m_mutex);
            const size_t n = std::min(block.size(), m_queue.size());
            std::copy_n(m_queue.begin(), n, block.begin());
            // 500 queued samples at 320 a block give one full block, then 180 samples and 140
            // zeros.
            std::fill(block.begin() + std::ptrdiff_t(n), block.end(), int16_t(0));
            m_queue.erase(m_queue.begin(), m_queue.begin() + std::ptrdiff_t(n));
        }
        // EAGAIN means that the pipe is full: this block is dropped and the pace kept. Other
        // errors end the thread.
        if (::write(m_fd, block.data(), block.size() * 2) < 0 && errno != EAGAIN)
            break;
        // Counting from the last deadline, not from now, keeps small delays from adding up.
        next += std::chrono::milliseconds(20);
        std::this_thread::sleep_until(next);
    }
}

std::vector<int16_t> synthesiseSpeech(const QString& folder, const QString& text, int sampleRate)
{
    const QString wav = QDir(folder).filePath(QStringLiteral("speech.wav"));
    const QString raw = QDir(folder).filePath(QStringLiteral("speech.raw"));
    // execute() also returns non-zero when the program cannot be started, so a missing tool gives
    // an empty result too.
    if (QProcess::execute(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), wav, text}) != 0)
        return {};
    if (QProcess::execute(QStringLiteral("sox"),
                          {wav, QStringLiteral("-r"), QString::number(sampleRate), QStringLiteral("-c"),
                           QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-e"),
                           QStringLiteral("signed-integer"), QStringLiteral("-t"), QStringLiteral("raw"), raw}) != 0)
        return {};
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::vector<int16_t> samples(size_t(bytes.size()) / 2);
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

} // namespace velm::test
