/*
 * Holds the host's callbacks for the codec code and routes log lines and the WAV length check
 * through them, with a fallback for a callback that is empty.
 */
#include "audio/codec/CodecSupport.h"

#include <QDebug>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <mutex>

namespace velm {

namespace {

MediaCodec::Host g_host;

} // namespace

void setCodecHost(const MediaCodec::Host& host)
{
    g_host = host;
}

void writeCodecLog(bool isError, const QString& line)
{
    if (g_host.log)
        g_host.log(isError, line);
    else if (isError)
        qWarning().noquote() << line;
    else
        qInfo().noquote() << line;
}

bool isTruncatedWavFile(const QString& path)
{
    // Without a callback no file counts as truncated.
    return g_host.isTruncatedWav && g_host.isTruncatedWav(path);
}

QString ffmpegErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

void quietFfmpegLog()
{
    // FFmpeg's log level is global, so it is set just once.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
}

} // namespace velm
