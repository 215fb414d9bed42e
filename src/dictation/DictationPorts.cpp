/*
 * Default behaviour behind the dictation ports: state names, a recorder that refuses files, and a
 * clock on Qt's time and timers.
 */
#include "dictation/DictationPorts.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QTimer>

#include <chrono>
#include <stdexcept>

namespace velm {

QString recordingStateName(RecordingState state)
{
    switch (state) {
    case RecordingState::initializing: return QStringLiteral("initializing");
    case RecordingState::ready: return QStringLiteral("ready");
    case RecordingState::recording: return QStringLiteral("recording");
    case RecordingState::processing: return QStringLiteral("processing");
    case RecordingState::printing: return QStringLiteral("printing");
    case RecordingState::complete: return QStringLiteral("complete");
    }
    // A value outside the enumerators gives a null string.
    return {};
}

QCoro::Task<std::vector<float>> DictationRecorder::readSamplesFromFile(QString path)
{
    // The co_return below makes this a coroutine, so the exception is kept in the task and thrown
    // where the caller awaits it.
    throw std::runtime_error(QStringLiteral("This recorder cannot read audio files (%1)").arg(path).toStdString());
    co_return {};
}

qint64 SystemDictationClock::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

QCoro::Task<void> SystemDictationClock::sleep(int milliseconds)
{
    // Lives in the coroutine frame across the wait; it is started first because QCoro waits only
    // on a running timer.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::chrono::milliseconds(milliseconds));
    co_await timer;
}

} // namespace velm
