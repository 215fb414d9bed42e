#pragma once

#include "audio/MediaCodecInterface.h"

#include <QString>

namespace velm {

/// A failure inside the media codec module; turned into a MediaCodecError
/// value at the module's boundary.
struct CodecFailure {
    explicit CodecFailure(QString text, int errorCode = -1) : message(std::move(text)), code(errorCode) {}
    QString message;
    int code;
};

/// What the program the module is loaded into handed it.
void setCodecHost(const MediaCodec::Host& host);
/// Writes to the program's log; before a host is set, to Qt's message handler.
void writeCodecLog(bool isError, const QString& line);
/// The program's check for a WAV file shorter than its header says.
bool isTruncatedWavFile(const QString& path);

/// FFmpeg's text for one of its error codes.
QString ffmpegErrorText(int code);
/// Keeps FFmpeg's own messages off stderr: ours say what went wrong.
void quietFfmpegLog();

} // namespace velm
