/*
 * Builds the body of a rich text view, turning plain web addresses in its HTML into links.
 * linkBareAddresses splits the HTML into tags and the text between them; tags are copied as they
 * are, so addresses in attributes stay untouched, and text goes through linkRun unless a link,
 * code or pre element is open. composeHtmlBody puts the spacer in front of the result.
 */
#include "ui/content/HtmlBody.h"

#include <QRegularExpression>

#include <cmath>

namespace velm {

namespace {

// Appends a run of text to out with its addresses linked. The run is already HTML, so nothing is
// escaped again: an "&amp;" in an address is copied as it stands into both the href and the link
// text.
void linkRun(const QString& run, QString& out)
{
    static const QRegularExpression address(QStringLiteral("(https?://[^\\s<>\"')]+)"));
    // Most of the cost is avoided for text that cannot match.
    if (!run.contains(QLatin1String("http"))) {
        out += run;
        return;
    }
    // End of the part of run already written; the text between two matches is copied from here.
    qsizetype copied = 0;
    auto matches = address.globalMatch(run);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        out += QStringView(run).mid(copied, match.capturedStart(1) - copied);
        const QStringView url = match.capturedView(1);
        out += QLatin1String("<a href=\"");
        out += url;
        out += QLatin1String("\">");
        out += url;
        out += QLatin1String("</a>");
        copied = match.capturedEnd(1);
    }
    out += QStringView(run).mid(copied);
}

bool startsWithAt(const QString& text, qsizetype at, QLatin1String prefix)
{
    return QStringView(text).mid(at).startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace

QString linkBareAddresses(const QString& html)
{
    QString out;
    out.reserve(html.size() + html.size() / 8);
    // Code and pre need separate flags: in a pre that holds a code element, the closing code tag
    // comes first and must not switch linking on again.
    bool inLink = false, inCode = false, inPre = false;
    qsizetype i = 0;
    const qsizetype n = html.size();
    while (i < n) {
        qsizetype tag = html.indexOf(QLatin1Char('<'), i);
        if (tag < 0)
            tag = n;
        if (tag > i) {
            const QString run = html.mid(i, tag - i);
            if (inLink || inCode || inPre)
                out += run;
            else
                linkRun(run, out);
        }
        if (tag >= n)
            break;
        // The space or bracket after the letter keeps tags such as abbr from counting as links.
        if (startsWithAt(html, tag, QLatin1String("<a ")) || startsWithAt(html, tag, QLatin1String("<a>")))
            inLink = true;
        else if (startsWithAt(html, tag, QLatin1String("</a>")))
            inLink = false;
        else if (startsWithAt(html, tag, QLatin1String("<code")))
            inCode = true;
        else if (startsWithAt(html, tag, QLatin1String("</code>")))
            inCode = false;
        else if (startsWithAt(html, tag, QLatin1String("<pre")))
            inPre = true;
        else if (startsWithAt(html, tag, QLatin1String("</pre>")))
            inPre = false;
        const qsizetype end = html.indexOf(QLatin1Char('>'), tag);
        // Without a closing bracket this is no tag: the "<" is copied alone and the scan goes on
        // right after it.
        if (end < 0) {
            out += QLatin1Char('<');
            i = tag + 1;
        } else {
            out += QStringView(html).mid(tag, end - tag + 1);
            i = end + 1;
        }
    }
    return out;
}

QString composeHtmlBody(const QString& body, double topPadding)
{
    QString composed;
    if (std::isfinite(topPadding) && topPadding > 0) {
        // A padding of 12.7 gives a spacer of 12 pixels.
        const int pixels = int(std::trunc(topPadding));
        composed = QStringLiteral("<div style=\"height: %1px;\"></div>").arg(pixels);
    }
    composed += linkBareAddresses(body);
    return composed;
}

} // namespace velm
