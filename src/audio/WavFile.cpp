/*
 * Wraps the WavIO routines with logging and turns their results into the error style callers see.
 * Writing answers with a bool, reading throws WavFileError, and the duration falls back to 0.
 */
#include "audio/WavFile.h"

#include "audio/WavIO.h"
#include "util/Logger.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace velm {

bool writeWavFile(std::span<const float> samples, const QString& path, WavFileOperation operation)
{
    if (samples.empty()) {
        logErrorMessage("Cannot write empty samples to WAV file");
        return false;
    }
    // The timer covers just the file operation; nanoseconds divided by 1e6 give milliseconds, so
    // 2500000 is logged as 2.50.
    QElapsedTimer timer;
    timer.start();
    const bool appending = operation == WavFileOperation::append;
    const bool ok = appending ? WavIO::append(samples, path) : WavIO::write(samples, path);
    const QString elapsed = QString::asprintf("%.2f", double(timer.nsecsElapsed()) / 1e6);
    const QString count = QString::number(samples.size());
    if (ok) {
        logDebug(QString(appending ? "Successfully appended to WAV file with " : "Successfully created WAV file with ")
                 + count + " samples in " + elapsed + "ms: " + path);
    } else {
        logErrorMessage(QString(appending ? "Failed to append to WAV file with " : "Failed to create WAV file with ")
                        + count + " samples: " + path);
    }
    return ok;
}

std::vector<float> readWavFile(const QString& path)
{
    // Checked separately so that the log tells a missing file from an unreadable one; both throw
    // the same error.
    if (!QFileInfo::exists(path)) {
        logErrorMessage("WAV file does not exist: " + path);
        throw WavFileError();
    }
    auto samples = WavIO::readSamples(path);
    // A valid file without samples also ends here, because readSamples returns none for it.
    if (!samples) {
        logErrorMessage("Failed to read WAV file: " + path);
        throw WavFileError();
    }
    logDebug("Successfully read " + QString::number(samples->size()) + " samples from WAV file: " + path);
    return std::move(*samples);
}

float wavFileDuration(const QString& path)
{
    const float duration = WavIO::duration(path);
    // The negated comparison catches NaN as well as zero and negative durations.
    if (!(duration > 0)) {
        logErrorMessage("Failed to get WAV duration or file is empty: " + path);
        return 0;
    }
    return duration;
}

} // namespace velm
