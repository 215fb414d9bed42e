#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace velm {

/// Notices a model writing the same thing over and over. Fed the growing
/// output after every piece; splits complete lines only once and compares
/// the tail at most once per 100 new characters. Offsets are UTF-16 units.
struct SummaryRepetitionGuard {
    static constexpr int kMinimumLineLength = 12;
    static constexpr qsizetype kTailCheckMinimumLength = 400;
    static constexpr qsizetype kTailCheckInterval = 100;
    static constexpr qsizetype kTailLength = 200;

    /// Where the second copy of a repeated line begins.
    QHash<QString, qsizetype> secondCopyOffsets;
    QSet<QString> seenLines;
    qsizetype scannedCharacters = 0;
    qsizetype charactersAtLastTailCheck = 0;

    /// Where the repeated part of `text` begins: the second copy of a line
    /// that has just appeared a third time, or the second earlier copy of the
    /// output's last 200 characters. None while nothing repeats.
    std::optional<qsizetype> cutOffset(const QString& text);
};

/// One local generation attempt's guard: cuts on repetition or past the
/// output cap, and notes when it stepped aside for interactive work. Main
/// thread only.
struct LocalSummaryWatcher {
    static constexpr qsizetype kOutputCap = 12000;

    SummaryRepetitionGuard repetitionGuard;
    std::optional<QString> keptText;
    std::optional<QString> cutReason; ///< "repetition" or "outputCap"
    bool steppedAside = false;

    /// True when the output was cut now; sets keptText and cutReason.
    bool cutIfNeeded(const QString& text);
};

/// Hands on the notes written so far up to their last completed line, each
/// time they grow. Outlives restarted attempts, so nothing shown is shown
/// again. Main thread only.
class CompletedLineStreamer {
public:
    explicit CompletedLineStreamer(std::function<void(const QString&)> onCompletedLines = {})
        : m_onCompletedLines(std::move(onCompletedLines))
    {
    }
    void push(const QString& textSoFar);
    const QString& lastEmitted() const { return m_lastEmitted; }

private:
    std::function<void(const QString&)> m_onCompletedLines;
    QString m_lastEmitted;
};

} // namespace velm
