#pragma once

#include <QString>

#include <vector>

namespace velm {

/// The program's own highlighting of code blocks for views without the web
/// engine: comments, strings, numbers and keywords of the common languages
/// (the language named after the fence, or a general set without one), and
/// the added, removed and hunk lines of a diff. One pass over the code, so
/// time is linear in its length. Pure; any thread.
class CodeHighlighter {
public:
    enum class Kind { plain, keyword, string, comment, number, diffAdded, diffRemoved, diffHunk };

    struct Run {
        qsizetype start = 0;
        qsizetype length = 0;
        Kind kind = Kind::plain;
        bool operator==(const Run&) const = default;
    };

    /// The coloured runs of `code` in order (plain text between them is not
    /// listed). `language` is the fence's info word, any case.
    static std::vector<Run> runs(const QString& code, const QString& language);

    /// `code` as HTML for Qt's rich text: escaped, each run in a span of its
    /// colour for the light or dark appearance; a diff's lines each in a
    /// block-wide background.
    static QString toHtml(const QString& code, const QString& language, bool dark);
};

} // namespace velm
