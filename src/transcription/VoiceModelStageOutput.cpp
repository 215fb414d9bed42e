/*
 * Language-code mapping, speech-share arithmetic and a clock for the voice-model stage; the
 * silence test builds on the speech share, and nothing here keeps state.
 */
#include "transcription/VoiceModelStageOutput.h"

#include <QDateTime>

#include <algorithm>

namespace velm {

QString providerLanguageCode(const QString& language)
{
    if (language == QLatin1String("zh-TW"))
        return QStringLiteral("zh");
    if (language == QLatin1String("en-UK"))
        return QStringLiteral("en");
    return language;
}

float speechFraction(const QList<VoicedRange>& ranges, qint64 sampleCount)
{
    if (sampleCount <= 0)
        return 0;
    const float n = float(sampleCount);
    float sum = 0;
    for (const VoicedRange& range : ranges) {
        float start = 0;
        float end = 0;
        // Clamps the range to the clip so that an inverted one adds nothing and an overhanging one
        // counts only its inside part: in 16000 samples, 15000 to 20000 adds 1000, a share of
        // 0.0625.
        if (range.start <= 0) {
            start = 0;
            end = range.end <= 0 ? 0 : range.end;
        } else {
            start = std::min(n, range.start);
            end = range.end > start ? range.end : start;
        }
        sum += std::min(n, end) - start;
    }
    return std::min(1.0f, sum / n);
}

bool isNearlySilent(const std::optional<QList<VoicedRange>>& ranges, qint64 sampleCount)
{
    if (!ranges)
        return false;
    if (sampleCount < 1)
        return true;
    return speechFraction(*ranges, sampleCount) < 0.02f;
}

qint64 currentTimeMillis()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace velm
