#include "ui/content/RichTextHtml.h"

#include "ui/content/CodeHighlighter.h"

#include <QColor>
#include <QCoreApplication>

namespace velm {

namespace {

/// A colour as Qt's style sheets read it with its alpha (#AARRGGBB).
QString argb(int red, int green, int blue, double alpha)
{
    return QColor(red, green, blue, int(alpha * 255 + 0.5)).name(QColor::HexArgb);
}

/// The text of an escaped code element (the converter escapes &, < and >).
QString unescaped(QStringView escaped)
{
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
        qsizetype rowEnd = html.indexOf(QLatin1String("</tr>"), rowStart);
        if (rowEnd < 0)
            rowEnd = html.size();
        out += html.sliced(rowStart, rowEnd - rowStart).replace(QLatin1String("<td>"), firstCell);
        at = rowEnd;
    }
    out += QStringView(html).sliced(at);
    return out;
}

} // namespace

RichTextHtml RichTextHtml::build(const QString& fragment, bool dark, const QString& uiFamily,
                                 const QString& monospaceFamily)
{
    RichTextHtml result;
    const QString codeBackground = dark ? argb(255, 255, 255, 0.1) : argb(255, 255, 255, 0.3);
    //: Context: recording.classic.result; Button on a code block in a rendered result. Copies the code.
    const QString copy = QCoreApplication::translate("HtmlPage", "Copy");
    const QLatin1String open("<pre><code class=\"");
    const QLatin1String close("</code></pre>");
    QString body;
    body.reserve(fragment.size() + fragment.size() / 4);
    qsizetype at = 0;
    for (qsizetype found = fragment.indexOf(open); found >= 0; found = fragment.indexOf(open, at)) {
        const qsizetype classEnd = fragment.indexOf(QLatin1String("\">"), found + open.size());
        const qsizetype end = classEnd < 0 ? -1 : fragment.indexOf(close, classEnd);
        if (end < 0)
            break;
        body += QStringView(fragment).sliced(at, found - at);
        QString language = unescaped(QStringView(fragment).sliced(found + open.size(), classEnd - found - open.size()));
        if (language.startsWith(QLatin1String("language-")))
            language = language.sliced(9);
        const QString code = unescaped(QStringView(fragment).sliced(classEnd + 2, end - classEnd - 2));
        const int index = int(result.codeBlocks.size());
        result.codeBlocks << code;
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
        body += CodeHighlighter::toHtml(shown, language.section(u' ', 0, 0), dark);
        body += QLatin1String("</pre></td></tr></table>");
        at = end + close.size();
    }
    body += QStringView(fragment).sliced(at);
    result.html = styledTables(body, dark);

    auto family = [](const QString& name, const char* generic) {
        QString clean = name;
        clean.remove(u'\'').remove(u'"').remove(u';').remove(u'}');
        return clean.isEmpty() ? QString::fromLatin1(generic)
                               : QStringLiteral("'%1', %2").arg(clean, QString::fromLatin1(generic));
    };
    const QString ink = dark ? QStringLiteral("#ffffff") : QStringLiteral("#000000");
    const QString cellRule = dark ? argb(255, 255, 255, 0.1) : argb(0, 0, 0, 0.1);
    const QString copyInk = dark ? argb(255, 255, 255, 0.6) : argb(0, 0, 0, 0.6);
    const QString quoteInk = dark ? argb(255, 255, 255, 0.7) : argb(0, 0, 0, 0.7);
    const QString inlineCode = dark ? argb(255, 255, 255, 0.1) : argb(255, 255, 255, 0.3);
    result.styleSheet =
        QStringLiteral("body { font-family: %1; font-size: 14px; color: %3 }\n"
                       "p, h1, h2, h3, h4, h5, h6 { margin-top: 0; margin-bottom: 7px }\n"
                       "h1 { font-size: 16px; font-weight: 600 }\nh2 { font-size: 15px; font-weight: 600 }\n"
                       "h3, h4, h5, h6 { font-size: 14px; font-weight: 600 }\n"
                       "ul, ol { margin-top: 0; margin-bottom: 3px }\nli { margin-bottom: 2px }\n"
                       "code { font-family: %2; font-size: 13px; background-color: %6 }\n"
                       "pre { font-family: %2; font-size: 13px; margin: 0; white-space: pre-wrap }\n"
                       "td { padding-left: 8px; padding-right: 8px; padding-top: 6px; padding-bottom: 6px; "
                       "border-bottom: 1px solid %4; white-space: nowrap; vertical-align: top }\n"
                       "a { color: #58a6ff; text-decoration: underline }\n"
                       "a.copy { color: %5; text-decoration: none; font-size: 11px }\n"
                       "blockquote { margin-left: 12px; margin-top: 7px; margin-bottom: 7px; color: %7 }\n")
            .arg(family(uiFamily, "sans-serif"), family(monospaceFamily, "monospace"), ink, cellRule, copyInk,
                 inlineCode, quoteInk);
    return result;
}

} // namespace velm
