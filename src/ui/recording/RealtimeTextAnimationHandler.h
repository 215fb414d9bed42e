#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace velm {

/// One word of a split text and the whitespace after it; the text's leading
/// whitespace sits in front of the first word, so joining gives the text back.
struct WordUnit {
    QString word;
    QString trailingWhitespace;
    bool operator==(const WordUnit&) const = default;
};

std::vector<WordUnit> splitIntoWordUnits(const QString& text);
QString joinWordUnits(const std::vector<WordUnit>& units, size_t from = 0, size_t to = size_t(-1));

/// The confirmed text followed by the hypothesis as the engine joins them for
/// insertion: one space between them when both are non-empty and neither
/// side already has a space at the join. The streams hand both texts over
/// without a separator (local streams join their words with single spaces and
/// no leading one; the cloud streams put a space before each confirmed
/// segment), so without it the last confirmed and first hypothesis words
/// would run together. Text without spaces (CJK) gets the same one space, as
/// in the inserted text.
QString joinRealtimeText(const QString& confirmedText, const QString& hypothesisText);

/// The outcome of one streamed update: the settled text, the newly arrived
/// tail still to be revealed, and whether either changed.
struct RealtimeAnimationResult {
    QString stableText;
    QString animatingText;
    bool changed = false;
};

/// The word-by-word reveal state of streamed text: words already handed out
/// stay settled, new words come out as the tail to reveal. A hypothesis that
/// shrinks leaves the display alone until the word count grows again.
/// Main thread only.
class RealtimeTextAnimationHandler {
public:
    /// Cleans streamed text before it is split (filler words, spelling).
    using Formatter = std::function<QString(const QString&)>;

    RealtimeAnimationResult process(const QString& confirmedText, const QString& hypothesisText);
    /// The joined and formatted text `process` works on.
    QString compose(const QString& confirmedText, const QString& hypothesisText) const;
    /// `process` for a text `compose` gave.
    RealtimeAnimationResult processComposed(const QString& text);
    /// Moves the tail to the end of the settled text.
    void commitAnimatingText();
    /// Forgets everything shown and takes the formatter for the next dictation.
    void reset(Formatter formatter = {});
    /// Forgets what was shown, keeping the formatter.
    void clear();

    int displayedWordCount() const { return m_displayedWordCount; }
    const QString& stableText() const { return m_stableText; }
    const QString& animatingText() const { return m_animatingText; }

private:
    /// Where counting the words of `text` may start: its words before the
    /// last text's checkpoint, when the two agree up to it.
    struct WordScan {
        int count = 0;
        qsizetype shownEnd = -1;
    };
    WordScan countWords(const QString& text);

    int m_displayedWordCount = 0;
    QString m_stableText;
    QString m_animatingText;
    /// The settled text and the tail in one: the text they were cut from.
    QString m_wholeText;
    Formatter m_formatter;
    // The last text and a word start a few words before its end, with the
    // number of words before it: a streamed text grows at its end, so the
    // next update counts on from there rather than through the whole dictation.
    QString m_countedText;
    qsizetype m_checkpoint = 0;
    int m_wordsBeforeCheckpoint = 0;
};

} // namespace velm
