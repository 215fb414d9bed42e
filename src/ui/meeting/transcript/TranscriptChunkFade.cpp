#include "ui/meeting/transcript/TranscriptChunkFade.h"

#include <algorithm>
#include <cmath>

namespace velm {

TranscriptChunkDelta TranscriptChunkFade::delta(const QString& text, const QString& previousText,
                                                bool hasPresentedText)
{
    const QString base = hasPresentedText ? previousText : QString();
    if (text.startsWith(base))
        return {base, text.mid(base.size())};
    return {text, {}};
}

double TranscriptChunkFade::fadeValue(double progress)
{
    return kInitialOpacity + (1 - kInitialOpacity) * std::clamp(progress, 0.0, 1.0);
}

double TranscriptChunkFade::maskTop(double fade)
{
    return std::min(1.3 * fade, 1.0);
}

double TranscriptChunkFade::maskBottom(double fade)
{
    return std::pow(std::max(fade, 0.0), 1.4);
}

double TranscriptChunkFade::easeOut(double p)
{
    const double clamped = std::clamp(p, 0.0, 1.0);
    // The standard ease-out curve (0, 0, 0.58, 1), closely enough as a cubic.
    return 1 - std::pow(1 - clamped, 3);
}

double TranscriptChunkFade::entranceOpacity(double progress)
{
    return 0.35 + 0.65 * std::clamp(progress, 0.0, 1.0);
}

double TranscriptChunkFade::entranceOffset(double progress)
{
    return (1 - std::clamp(progress, 0.0, 1.0)) * kEntranceOffset;
}

} // namespace velm
