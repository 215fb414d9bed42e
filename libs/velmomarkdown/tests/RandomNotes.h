#pragma once

// Random notes and edits for the tests that hold the incremental scan and
// build to the full ones.

#include <QString>

#include <vector>

namespace velmomarkdown {

// Pieces of the random notes and what the random edits insert: every
// construct, both line ends and the delimiters that reach across blocks.
inline std::vector<QString> randomNotePieces()
{
    return {
        QStringLiteral("Plain paragraph with *em* and **strong** words.\n"),
        QStringLiteral("\n"),
        QStringLiteral("- item one\n- [ ] task `code`\n"),
        QStringLiteral("1. first\n2) second\n"),
        QStringLiteral("> quoted ==mark==\n>> deeper\n"),
        QStringLiteral("```python\nprint('x')\n```\n"),
        QStringLiteral("$$\nE = mc^2\n$$\n"),
        QStringLiteral("| a | b |\n|:-:|---|\n| 1 | [l](u) |\n"),
        QStringLiteral("Emoji \U0001F600 and [[Wiki|id]] ![[pic.png|320]]\r\n"),
        QStringLiteral("Line\u2028separated $x^2$ text\n"),
        QStringLiteral("# Heading ~~old~~\n"),
        QStringLiteral("***\n"),
    };
}

inline std::vector<QString> randomEditInserts()
{
    return {QStringLiteral("a"),    QStringLiteral("\n"),     QStringLiteral("*"),  QStringLiteral("`"),
            QStringLiteral("$"),    QStringLiteral("|"),      QStringLiteral("- "), QStringLiteral("> "),
            QStringLiteral("\r\n"), QStringLiteral("\u2028"), QStringLiteral("[["), QStringLiteral("]]")};
}

} // namespace velmomarkdown
