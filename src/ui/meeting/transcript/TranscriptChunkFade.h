#pragma once

#include <QString>

namespace velm {

/// The split of a grown block text into the part shown steadily and the
/// chunk fading in.
struct TranscriptChunkDelta {
    QString stable;
    QString appended;
    bool operator==(const TranscriptChunkDelta&) const = default;
};

/// The pure rules of a finished chunk's fade and of a block's entrance.
class TranscriptChunkFade {
public:
    static constexpr double kFadeSeconds = 0.45;
    static constexpr double kInitialOpacity = 0.35;
    static constexpr double kEntranceSeconds = 0.45;
    static constexpr double kEntranceOffset = 8;

    /// An extension of the shown text fades in its new part; any other
    /// change (and nothing shown yet: the whole text fades) as stated.
    static TranscriptChunkDelta delta(const QString& text, const QString& previousText, bool hasPresentedText);

    /// The fade value o for fade progress p: 0.35 rising to 1.
    static double fadeValue(double progress);
    /// The mask's opacity at the top and the bottom of the fading chunk for
    /// fade value o: the top is opaque first.
    static double maskTop(double fade);
    static double maskBottom(double fade);

    /// Ease-out of the fade and the entrance, 0...1 for 0...1.
    static double easeOut(double p);

    /// A block entering: opacity and downward offset at progress 0...1.
    static double entranceOpacity(double progress);
    static double entranceOffset(double progress);
};

} // namespace velm
