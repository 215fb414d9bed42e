/*
 * Rewrites a converted HTML fragment into markup and a style sheet that Qt's rich text can show.
 * The fragment is measured first, and one that nests too deep or has too many cells leaves as
 * plain paragraphs, with no code blocks recorded. Otherwise each code block is replaced by a
 * one-cell table whose copy link carries the block's index in codeBlocks, which RichTextView uses
 * to find the text to copy. The other tables are styled last, over the joined result; the code
 * tables open with attributes, so the search for a bare table tag passes them by. Tags are found
 * by exact text, so a change in how the converter spells them must be followed here.
 */
#include "ui/content/RichTextHtml.h"

#include "ui/content/CodeHighlighter.h"

#include <QColor>
#include <QCoreApplication>

#include <algorithm>

namespace velm {

namespace {

/// A colour as Qt's style sheets read it with its alpha (#AARRGGBB).
QString argb(int red, int green, int blue, double alpha)
{
    // Adding 0.5 rounds to the nearest step: an alpha of 0.25 gives 64.25, cut to 64, so black
    // becomes #40000000.
    return QColor(red, green, blue, int(alpha * 255 + 0.5)).name(QColor::HexArgb);
}

/// The text of an escaped code element (the converter escapes &, < and >).
QString unescaped(QStringView escaped)
{
    // One pass, so decoded text is never decoded again: an escaped ampersand followed by "lt;"
    // stays those four characters and does not turn into a less-than sign. Each skip is one short
    // of the entity's length because the loop adds the last step. An ampersand that starts none of
    // the four entities is copied as it is.
    QString text;
    text.reserve(escaped.size());
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == u'&') {
            const QStringView rest = escaped.sliced(i);
            if (rest.startsWith(QLatin1String("&amp;"))) {
                text += u'&';
                i += 4;
                continue;
            }
            if (rest.startsWith(QLatin1String("&lt;"))) {
                text += u'<';
                i += 3;
                continue;
            }
            if (rest.startsWith(QLatin1String("&gt;"))) {
                text += u'>';
                i += 3;
                continue;
            }
            if (rest.startsWith(QLatin1String("&quot;"))) {
                text += u'"';
                i += 5;
                continue;
            }
        }
        text += escaped[i];
    }
    return text;
}

// Gives each bare table tag its attributes, and the cells of its first row a stronger rule (alpha
// 0.25) than the style sheet's 0.1, so that row stands out as the heading.
QString styledTables(const QString& html, bool dark)
{
    const QLatin1String table("<table>");
    const QString firstCell = QStringLiteral("<td style=\"border-bottom: 1px solid %1\">")
                                  .arg(dark ? argb(255, 255, 255, 0.25) : argb(0, 0, 0, 0.25));
    QString out;
    out.reserve(html.size() + html.size() / 8);
    qsizetype at = 0;
    for (qsizetype found = html.indexOf(table); found >= 0; found = html.indexOf(table, at)) {
        out += QStringView(html).sliced(at, found - at);
        out += QLatin1String("<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" "
                             "style=\"border-collapse: collapse; margin-bottom: 12px\">");
        const qsizetype rowStart = found + table.size();
        // The first row runs to the first row end, or to the end of the text if there is none. The
        // row's closing tag is not consumed: it is copied with the text that follows.
        qsizetype rowEnd = html.indexOf(QLatin1String("</tr>"), rowStart);
        if (rowEnd < 0)
            rowEnd = html.size();
        out += html.sliced(rowStart, rowEnd - rowStart).replace(QLatin1String("<td>"), firstCell);
        at = rowEnd;
    }
    out += QStringView(html).sliced(at);
    return out;
}

// Elements that have no closing tag. Counted as open, they would never be taken off the depth
// again, and 65 line breaks in a row would pass for 65 levels.
bool isEmptyElement(QStringView name)
{
    for (const char* empty : {"br", "hr", "img", "input", "meta", "link", "wbr", "col", "source"}) {
        if (name.compare(QLatin1String(empty), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

/// The fragment's text as flat paragraphs: a line for each block and line
/// break, every tag dropped, the text still escaped as it was.
QString flattened(const QString& html)
{
    static const QStringList kLineEnds{QStringLiteral("br"),  QStringLiteral("/p"),   QStringLiteral("/li"),
                                       QStringLiteral("/h1"), QStringLiteral("/h2"),  QStringLiteral("/h3"),
                                       QStringLiteral("/h4"), QStringLiteral("/h5"),  QStringLiteral("/h6"),
                                       QStringLiteral("/tr"), QStringLiteral("/pre"), QStringLiteral("/blockquote")};
    QString out;
    QString line;
    // A line of nothing but white space is dropped, so closing tags that follow one another leave
    // no empty paragraphs.
    auto endLine = [&] {
        if (!line.trimmed().isEmpty())
            out += QLatin1String("<p>") + line + QLatin1String("</p>");
        line.clear();
    };
    qsizetype at = 0;
    while (at < html.size()) {
        const qsizetype open = html.indexOf(u'<', at);
        if (open < 0) {
            line += QStringView(html).sliced(at);
            break;
        }
        line += QStringView(html).sliced(at, open - at);
        // A tag that is never closed takes up the rest of the text, which ends the loop.
        qsizetype close = html.indexOf(u'>', open);
        if (close < 0)
            close = html.size() - 1;
        // The name stops at the first space, so a line break written with a space and slash is
        // still recognised, and attributes play no part.
        qsizetype nameEnd = open + 1;
        while (nameEnd < close && !html.at(nameEnd).isSpace())
            ++nameEnd;
        const QStringView name = QStringView(html).sliced(open + 1, nameEnd - open - 1);
        // Closing a cell adds a space instead of ending the line, so a table row reads as one
        // paragraph with its cells apart.
        if (std::any_of(kLineEnds.begin(), kLineEnds.end(),
                        [name](const QString& end) { return name.compare(end, Qt::CaseInsensitive) == 0; }))
            endLine();
        else if (name.compare(QLatin1String("/td"), Qt::CaseInsensitive) == 0)
            line += u' ';
        at = close + 1;
    }
    // Text after the last block has no tag to end it.
    endLine();
    return out;
}

QString styleSheetOf(bool dark, const QString& uiFamily, const QString& monospaceFamily)
{
    // Quotes, semicolons and closing braces would end the quoted name or the rule around it, so
    // they are removed. A name with nothing left gives the generic family alone.
    auto family = [](const QString& name, const char* generic) {
        QString clean = name;
        clean.remove(u'\'').remove(u'"').remove(u';').remove(u'}');
        return clean.isEmpty() ? QString::fromLatin1(generic)
                               : QStringLiteral("'%1', %2").arg(clean, QString::fromLatin1(generic));
    };
    // RichTextView::rebuild puts the same text and link colours into the browser's palette, so a
    // change to either belongs in both places.
    const QString ink = dark ? QStringLiteral("#ffffff") : QStringLiteral("#000000");
    const QString cellRule = dark ? argb(255, 255, 255, 0.1) : argb(0, 0, 0, 0.1);
    const QString copyInk = dark ? argb(255, 255, 255, 0.6) : argb(0, 0, 0, 0.6);
    const QString quoteInk = dark ? argb(255, 255, 255, 0.7) : argb(0, 0, 0, 0.7);
    const QString inlineCode = dark ? argb(255, 255, 255, 0.1) : argb(255, 255, 255, 0.3);
    // The bright blue of links washes out on a light surface: a deeper one there.
    const QString link = dark ? QStringLiteral("#58a6ff") : QStringLiteral("#0058d0");
    // All eight values go into a single arg call, which fills the places in one pass: a font name
    // that contains a percent sign and a digit is not taken for a place to fill.
    return QStringLiteral("body { font-family: %1; font-size: 14px; color: %3 }\n"
                          "p, h1, h2, h3, h4, h5, h6 { margin-top: 0; margin-bottom: 7px }\n"
                          "h1 { font-size: 16px; font-weight: 600 }\nh2 { font-size: 15px; font-weight: 600 }\n"
                          "h3, h4, h5, h6 { font-size: 14px; font-weight: 600 }\n"
                          "ul, ol { margin-top: 0; margin-bottom: 3px }\nli { margin-bottom: 2px }\n"
                          "code { font-family: %2; font-size: 13px; background-color: %6 }\n"
                          "pre { font-family: %2; font-size: 13px; margin: 0; white-space: pre-wrap }\n"
                          "td { padding-left: 8px; padding-right: 8px; padding-top: 6px; padding-bottom: 6px; "
                          "border-bottom: 1px solid %4; white-space: nowrap; vertical-align: top }\n"
                          "a { color: %8; text-decoration: underline }\n"
                          "a.copy { color: %5; text-decoration: none; font-size: 11px }\n"
                          "blockquote { margin-left: 12px; margin-top: 7px; margin-bottom: 7px; color: %7 }\n")
        .arg(family(uiFamily, "sans-serif"), family(monospaceFamily, "monospace"), ink, cellRule, copyInk, inlineCode,
             quoteInk, link);
}

} // namespace

// Counts openings against closings without matching names, so an element left unclosed stays in
// the count.
int RichTextHtml::nestingDepth(QStringView html)
{
    int depth = 0;
    int deepest = 0;
    for (qsizetype at = html.indexOf(u'<'); at >= 0 && at + 1 < html.size(); at = html.indexOf(u'<', at + 1)) {
        const QChar next = html.at(at + 1);
        if (next == u'/') {
            // The floor keeps stray closing tags from hiding later depth: two of them before two
            // nested elements still give 2, where a running count of -2 would give 0.
            depth = std::max(0, depth - 1);
            continue;
        }
        // Comments, declarations and a lone less-than sign open nothing.
        if (!next.isLetter())
            continue;
        qsizetype end = at + 1;
        while (end < html.size() && html.at(end).isLetterOrNumber())
            ++end;
        if (!isEmptyElement(html.sliced(at + 1, end - at - 1)))
            deepest = std::max(deepest, ++depth);
    }
    return deepest;
}

RichTextHtml RichTextHtml::build(const QString& fragment, bool dark, const QString& uiFamily,
                                 const QString& monospaceFamily)
{
    RichTextHtml result;
    result.styleSheet = styleSheetOf(dark, uiFamily, monospaceFamily);
    // Both limits are inclusive: 64 levels and 500 cells are still laid out, 65 or 501 are
    // flattened. The check runs on the fragment as it came, so the cells added below for code
    // blocks do not count.
    if (nestingDepth(fragment) > kDeepestNesting || fragment.count(QLatin1String("<td>")) > kMostTableCells) {
        result.html = flattened(fragment);
        return result;
    }
    const QString codeBackground = dark ? argb(255, 255, 255, 0.1) : argb(255, 255, 255, 0.3);
    //: Context: recording.classic.result; Button on a code block in a rendered result. Copies the code.
    const QString copy = QCoreApplication::translate("HtmlPage", "Copy");
    // Only a code element with a class matches; other preformatted text passes through unchanged
    // and gets no copy link.
    const QLatin1String open("<pre><code class=\"");
    const QLatin1String close("</code></pre>");
    QString body;
    body.reserve(fragment.size() + fragment.size() / 4);
    qsizetype at = 0;
    for (qsizetype found = fragment.indexOf(open); found >= 0; found = fragment.indexOf(open, at)) {
        const qsizetype classEnd = fragment.indexOf(QLatin1String("\">"), found + open.size());
        const qsizetype end = classEnd < 0 ? -1 : fragment.indexOf(close, classEnd);
        // With no end to the block there is nothing to wrap: the rest, this opening included, is
        // copied after the loop.
        if (end < 0)
            break;
        body += QStringView(fragment).sliced(at, found - at);
        QString language = unescaped(QStringView(fragment).sliced(found + open.size(), classEnd - found - open.size()));
        if (language.startsWith(QLatin1String("language-")))
            language = language.sliced(9);
        const QString code = unescaped(QStringView(fragment).sliced(classEnd + 2, end - classEnd - 2));
        // Taken before the code is appended, so it is the place the code is about to have in the
        // list.
        const int index = int(result.codeBlocks.size());
        result.codeBlocks << code;
        // The cell's own style undoes the sheet's rule for table cells, which would draw a line
        // under the code and keep it from wrapping. The translated label is filled in last, so
        // nothing in it can be mistaken for a place still to fill.
        body += QStringLiteral("<table border=\"0\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" "
                               "style=\"margin-top: 7px; margin-bottom: 7px; background-color: %1\"><tr>"
                               "<td style=\"padding: 10px 12px; border-bottom: 0px none; white-space: pre-wrap\">"
                               "<p align=\"right\" style=\"margin: 0; font-size: 11px\"><a class=\"copy\" "
                               "href=\"%2:%3\">%4</a></p><pre>")
                    .arg(codeBackground, QLatin1String(kCopyScheme))
                    .arg(index)
                    .arg(copy.toHtmlEscaped());
        // A pre's last line break ends its last line; it starts no empty one.
        const QString shown = code.endsWith(u'\n') ? code.chopped(1) : code;
        // Only the first word of the class names the language: "language-cpp extra" is highlighted
        // as "cpp". The copied text keeps the final line break that is left out here.
        body += CodeHighlighter::toHtml(shown, language.section(u' ', 0, 0), dark);
        body += QLatin1String("</pre></td></tr></table>");
        // The search goes on behind the block, so its content is never scanned for another
        // opening.
        at = end + close.size();
    }
    body += QStringView(fragment).sliced(at);
    result.html = styledTables(body, dark);

    return result;
}

} // namespace velm
