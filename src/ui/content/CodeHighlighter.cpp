/*
 * Finds coloured runs in source code with a small hand-written scanner and turns them into HTML
 * with inline styles. The language name selects the comment syntax, or the separate line-based
 * path for diffs; strings, numbers and keywords are treated much alike for the rest. Runs come out
 * in ascending order without overlap, and toHtml depends on that: it walks them once, escaping the
 * text between them as it goes.
 */
#include "ui/content/CodeHighlighter.h"

#include <QSet>
#include <QStringList>

namespace velm {

namespace {

// slash covers both line comments and block comments; the other styles have line comments alone.
enum class Comments { none, slash, hash, dashes };

// Expects a trimmed, lower-case name. An empty or unlisted name gives none, so its comment marks
// stay plain while its strings, numbers and keywords are still coloured.
Comments commentsOf(const QString& language)
{
    static const QSet<QString> slash{
        QStringLiteral("c"),          QStringLiteral("cpp"),   QStringLiteral("c++"),
        QStringLiteral("cc"),         QStringLiteral("h"),     QStringLiteral("hpp"),
        QStringLiteral("cxx"),        QStringLiteral("js"),    QStringLiteral("jsx"),
        QStringLiteral("ts"),         QStringLiteral("tsx"),   QStringLiteral("javascript"),
        QStringLiteral("typescript"), QStringLiteral("java"),  QStringLiteral("kotlin"),
        QStringLiteral("kt"),         QStringLiteral("swift"), QStringLiteral("go"),
        QStringLiteral("rust"),       QStringLiteral("rs"),    QStringLiteral("cs"),
        QStringLiteral("csharp"),     QStringLiteral("php"),   QStringLiteral("scala"),
        QStringLiteral("dart"),       QStringLiteral("objc"),  QStringLiteral("objectivec"),
        QStringLiteral("css"),        QStringLiteral("scss"),  QStringLiteral("qml"),
        QStringLiteral("zig"),        QStringLiteral("json5")};
    static const QSet<QString> hash{
        QStringLiteral("python"),     QStringLiteral("py"),    QStringLiteral("sh"),      QStringLiteral("bash"),
        QStringLiteral("zsh"),        QStringLiteral("shell"), QStringLiteral("console"), QStringLiteral("ruby"),
        QStringLiteral("rb"),         QStringLiteral("yaml"),  QStringLiteral("yml"),     QStringLiteral("perl"),
        QStringLiteral("toml"),       QStringLiteral("r"),     QStringLiteral("make"),    QStringLiteral("makefile"),
        QStringLiteral("dockerfile"), QStringLiteral("cmake"), QStringLiteral("conf"),    QStringLiteral("nix")};
    static const QSet<QString> dashes{QStringLiteral("sql"), QStringLiteral("lua"), QStringLiteral("haskell"),
                                      QStringLiteral("hs")};
    if (slash.contains(language))
        return Comments::slash;
    if (hash.contains(language))
        return Comments::hash;
    if (dashes.contains(language))
        return Comments::dashes;
    return Comments::none;
}

// One set serves all languages, so a word of one language is coloured in another as well. Matching
// is case-sensitive: "INSERT" is a keyword here, "insert" is not.
const QSet<QString>& keywords()
{
    static const QSet<QString> words = [] {
        const QStringList list =
            QStringLiteral(
                "if else elif for while do return function def class struct const let var import from export public "
                "private protected static void int bool char float double long unsigned signed true false null "
                "nullptr undefined None True False fn pub use mut impl match package func defer select case switch "
                "break continue new delete this self try catch except finally throw raise async await yield lambda "
                "in is not and or then fi done esac with as namespace template typename auto enum interface extends "
                "implements type where override virtual final constexpr module require local end begin goto default "
                "SELECT FROM WHERE INSERT INTO UPDATE DELETE CREATE TABLE JOIN ON GROUP BY ORDER AND OR NOT NULL AS "
                "VALUES SET LIMIT")
                .split(u' ');
        return QSet<QString>(list.begin(), list.end());
    }();
    return words;
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Classifies each line by its first characters and leaves the newline out of the run. "+a"
// followed by "-b" gives an added run at 0 and a removed run at 3, both of length 2. The file
// header lines starting with "+++" or "---" stay plain.
void diffRuns(const QString& code, std::vector<CodeHighlighter::Run>& runs)
{
    for (qsizetype start = 0; start < code.size();) {
        qsizetype end = code.indexOf(u'\n', start);
        if (end < 0)
            end = code.size();
        const QStringView line = QStringView(code).sliced(start, end - start);
        using Kind = CodeHighlighter::Kind;
        Kind kind = Kind::plain;
        if (line.startsWith(QLatin1String("@@")))
            kind = Kind::diffHunk;
        else if (line.startsWith(u'+') && !line.startsWith(QLatin1String("+++")))
            kind = Kind::diffAdded;
        else if (line.startsWith(u'-') && !line.startsWith(QLatin1String("---")))
            kind = Kind::diffRemoved;
        if (kind != Kind::plain && !line.isEmpty())
            runs.push_back({start, line.size(), kind});
        start = end + 1;
    }
}

// Empty for plain, which runs does not list and toHtml therefore does not ask for.
QString colorOf(CodeHighlighter::Kind kind, bool dark)
{
    using Kind = CodeHighlighter::Kind;
    switch (kind) {
    case Kind::keyword: return dark ? QStringLiteral("#ff7b72") : QStringLiteral("#d73a49");
    case Kind::string: return dark ? QStringLiteral("#a5d6ff") : QStringLiteral("#032f62");
    case Kind::comment: return dark ? QStringLiteral("#8b949e") : QStringLiteral("#6a737d");
    case Kind::number: return dark ? QStringLiteral("#79c0ff") : QStringLiteral("#005cc5");
    case Kind::diffAdded: return dark ? QStringLiteral("#50c850") : QStringLiteral("#1a7f37");
    case Kind::diffRemoved: return dark ? QStringLiteral("#f0645a") : QStringLiteral("#cf222e");
    case Kind::diffHunk: return dark ? QStringLiteral("#c8b464") : QStringLiteral("#8294c4");
    case Kind::plain: break;
    }
    return {};
}

QString backgroundOf(CodeHighlighter::Kind kind, bool dark)
{
    using Kind = CodeHighlighter::Kind;
    if (kind == Kind::diffAdded)
        return dark ? QStringLiteral("rgba(35,80,20,0.8)") : QStringLiteral("rgba(46,160,67,0.15)");
    if (kind == Kind::diffRemoved)
        return dark ? QStringLiteral("rgba(100,20,15,0.8)") : QStringLiteral("rgba(248,81,73,0.15)");
    return {};
}

} // namespace

// Each branch that recognises something consumes it whole before the loop goes on. The order
// matters: comments are tested first, so a quote inside one opens no string, and a string is
// skipped entire, so a comment mark inside it is not seen. "int x = 10; // a" gives a keyword at 0
// of length 3, a number at 8 of length 2 and a comment at 12 of length 4.
std::vector<CodeHighlighter::Run> CodeHighlighter::runs(const QString& code, const QString& language)
{
    std::vector<Run> found;
    const QString lower = language.trimmed().toLower();
    if (lower == QLatin1String("diff") || lower == QLatin1String("patch")) {
        diffRuns(code, found);
        return found;
    }
    const Comments comments = commentsOf(lower);
    // In SQL a backquote is passed over as plain text and the words behind it are scanned as
    // usual.
    const bool backquotes = lower != QLatin1String("sql");
    const QSet<QString>& words = keywords();
    const qsizetype n = code.size();
    qsizetype at = 0;
    while (at < n) {
        const QChar c = code.at(at);
        // A null character stands in past the end, so the two-character tests need no bounds check
        // of their own.
        const QChar next = at + 1 < n ? code.at(at + 1) : QChar();
        // Comments.
        const bool lineComment = (comments == Comments::slash && c == u'/' && next == u'/') ||
                                 (comments == Comments::hash && c == u'#') ||
                                 (comments == Comments::dashes && c == u'-' && next == u'-');
        if (lineComment) {
            qsizetype end = code.indexOf(u'\n', at);
            if (end < 0)
                end = n;
            found.push_back({at, end - at, Kind::comment});
            at = end;
            continue;
        }
        if (comments == Comments::slash && c == u'/' && next == u'*') {
            qsizetype end = code.indexOf(QLatin1String("*/"), at + 2);
            end = end < 0 ? n : end + 2;
            found.push_back({at, end - at, Kind::comment});
            at = end;
            continue;
        }
        // Strings end at their quote or, for a quote left open, at the line's end.
        if (c == u'"' || c == u'\'' || (c == u'`' && backquotes)) {
            qsizetype end = at + 1;
            // A backslash skips the character after it, so an escaped quote does not close the
            // string. Backquoted strings may span lines; the other two stop at an unescaped
            // newline.
            while (end < n && code.at(end) != c && (c == u'`' || code.at(end) != u'\n'))
                end += code.at(end) == u'\\' ? 2 : 1;
            // The two-step skip can pass the end when the code finishes with a backslash: a quote,
            // a letter and a backslash take end to 4 in a text of 3.
            end = std::min(n, end);
            if (end < n && code.at(end) == c)
                ++end;
            found.push_back({at, end - at, Kind::string});
            at = end;
            continue;
        }
        if (isWordCharacter(c)) {
            qsizetype end = at + 1;
            // A dot continues a word that began with a digit, so "3.14" and "0x1F" are one number
            // each, while "a.b" is two words. Taking the word whole also keeps the digit in "x2"
            // from being coloured and the "if" in "iffy" from matching.
            while (end < n && (isWordCharacter(code.at(end)) || (c.isDigit() && code.at(end) == u'.')))
                ++end;
            if (c.isDigit())
                found.push_back({at, end - at, Kind::number});
            else if (words.contains(code.sliced(at, end - at)))
                found.push_back({at, end - at, Kind::keyword});
            at = end;
            continue;
        }
        ++at;
    }
    return found;
}

// Text is escaped piece by piece, after the runs are found, because escaping first would shift
// their offsets. Spaces and line breaks pass through unchanged, so the surrounding markup has to
// preserve them.
QString CodeHighlighter::toHtml(const QString& code, const QString& language, bool dark)
{
    QString html;
    html.reserve(code.size() + code.size() / 4);
    qsizetype at = 0;
    for (const Run& run : runs(code, language)) {
        html += code.sliced(at, run.start - at).toHtmlEscaped();
        const QString background = backgroundOf(run.kind, dark);
        html += QStringLiteral("<span style=\"color:%1%2\">")
                    .arg(colorOf(run.kind, dark),
                         background.isEmpty() ? QString() : QStringLiteral(";background-color:") + background);
        html += code.sliced(run.start, run.length).toHtmlEscaped();
        html += QLatin1String("</span>");
        at = run.start + run.length;
    }
    // The text after the last run, or the whole code when there are no runs.
    html += code.sliced(at).toHtmlEscaped();
    return html;
}

} // namespace velm
