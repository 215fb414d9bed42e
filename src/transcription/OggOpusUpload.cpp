/*
 * Runs 16 kHz samples through an Opus encoder into a temporary file and returns that file's bytes.
 */
#include "transcription/OggOpusUpload.h"

#include "audio/OpusOggStreamEncoder.h"
#include "util/AudioFileHelpers.h"
#include "util/Error.h"

#include <QFile>

namespace velm {

QCoro::Task<QByteArray> encodeOggOpusUpload(const std::vector<float>& samples)
{
    OpusOggStreamEncoder encoder(16000);
    encoder.append(samples);
    co_await encoder.flush();
    const QString path = encoder.finish();
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    const QByteArray bytes = opened ? file.readAll() : QByteArray();
    const QString failure = file.errorString();
    file.close();
    // The file is removed before the open result is judged, so a failed open leaves no temporary
    // file behind either.
    removeTemporaryFile(encoder, path);
    if (!opened)
        throw DomainError(QStringLiteral("NSCocoaErrorDomain"), 260, failure);
    co_return bytes;
}

} // namespace velm
