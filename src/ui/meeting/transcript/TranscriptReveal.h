#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velm {

/// What the live draft shows steadily and what it types in.
struct TranscriptRevealPlan {
    QString stable;   ///< Leading part of the text drawn steadily.
    QString appended; ///< The part after `stable` being revealed.
    int shownWordCount = 0;    ///< Words released so far; never goes down.
    int withheldWordCount = 0; ///< Words held back now.
    bool operator==(const TranscriptRevealPlan&) const = default;
};

/// The pure rules of the live draft's word-by-word type-in: tokens, their
/// start times, the next plan for a changed text and each token's opacity.
/// Drawing is by opacity only (no blur), per token.
class TranscriptReveal {
public:
    static constexpr double kFadeSeconds = 0.2;
    static constexpr double kArrivalOpacity = 0.6;

    /// Each token after the first is white space followed by a word; the
    /// tokens concatenated give the text back exactly.
    static QStringList tokens(const QString& text);
    /// Seconds between the starts of successive characters (grapheme
    /// clusters) of an appended part.
    static double characterStep(const QString& appended);
    static QList<double> wordStarts(const QString& appended);
    static double duration(const QString& appended);

    struct Next {
        TranscriptRevealPlan plan;
        bool fresh = false;
    };
    /// The plan for `text` after `presented` was shown with `current`.
    static Next nextPlan(const QString& text, const std::optional<QString>& presented,
                         const TranscriptRevealPlan& current, int stockpileWords);
    /// The plan releasing every held-back word of `text`.
    static TranscriptRevealPlan released(const QString& text, int shownWordCount);

    /// The opacity of token `index` of the plan's appended part at reveal
    /// progress 0...1 (0 before its start).
    static double tokenOpacity(const QString& appended, int index, double progress);
};

} // namespace velm
