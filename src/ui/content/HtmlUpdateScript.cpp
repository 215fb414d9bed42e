/*
 * Turns one update of the HTML view into JavaScript text, which the view then runs in its page. A
 * changed body goes through composeHtmlBody, which links bare addresses, and on into
 * fullUpdateScript; an unchanged one needs only lightUpdateScript. Both scripts share the same
 * state steps and height expression, so they set classes and bars and measure in the same way.
 * Nothing is remembered between calls; only the generator passed to cursorBars makes equal input
 * give different results.
 */
#include "ui/content/HtmlUpdateScript.h"

#include "ui/content/HtmlPage.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

void linkRun(const QString& run, QString& out)
{
    // Quotes and angle brackets end the match, so the address can go into the double-quoted href
    // below without closing it.
    static const QRegularExpression address(QStringLiteral("(https?://[^\\s<>\"')]+)"));
    if (!run.contains(QLatin1String("http"))) {
        out += run;
        return;
    }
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
        // Text between matches is copied from here, so nothing is lost or written twice.
        copied = match.capturedEnd(1);
    }
    out += QStringView(run).mid(copied);
}

// Ignores case, so "<PRE" counts as "<pre"; the view avoids copying the rest of the text at each
// tag.
bool startsWithAt(const QString& text, qsizetype at, QLatin1String prefix)
{
    return QStringView(text).mid(at).startsWith(prefix, Qt::CaseInsensitive);
}

QString bool01(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString stateSteps(const HtmlUpdate& update)
{
    // The second argument of toggle sets the class outright, so running the script again changes
    // nothing. The brace opened by the last line is closed by whichever branch follows.
    QString script = QStringLiteral("document.body.classList.toggle('shimmer',%1);"
                                    "document.body.classList.toggle('finalized',%2);"
                                    "var cursor=document.querySelector('.waveform-cursor');"
                                    "var bars=document.querySelectorAll('.waveform-cursor .bar');"
                                    "if(cursor&&bars.length>=3){")
                         .arg(bool01(update.shimmer), bool01(update.finalized));
    if (update.bars.active) {
        script += QStringLiteral("cursor.classList.add('active');bars[0].style.height='%1px';"
                                 "bars[1].style.height='%2px';bars[2].style.height='%3px';}")
                      .arg(pixelText(update.bars.heights[0]), pixelText(update.bars.heights[1]),
                           pixelText(update.bars.heights[2]));
    } else {
        // Empty inline heights hand the bars back to the style sheet; the computed heights go
        // unused here.
        script += QStringLiteral("cursor.classList.remove('active');bars[0].style.height='';"
                                 "bars[1].style.height='';bars[2].style.height='';}");
    }
    return script;
}

} // namespace

QString linkBareAddresses(const QString& html)
{
    QString out;
    out.reserve(html.size() + html.size() / 8);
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
        // Two prefixes are tested so that a tag such as "<abbr>" does not count as a link.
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
        if (end < 0) {
            out += QLatin1Char('<');
            i = tag + 1;
        } else {
            // Tags are copied whole, so an address inside an attribute, such as an image source,
            // is never linked.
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
        // Fractions are dropped: 12.7 gives a 12px spacer, and 0.5 still gives one of 0px.
        const int pixels = int(std::trunc(topPadding));
        composed = QStringLiteral("<div style=\"height: %1px;\"></div>").arg(pixels);
    }
    composed += linkBareAddresses(body);
    return composed;
}

CursorBars cursorBars(double audioLevel, QRandomGenerator& random)
{
    // Left open for levels outside 0…1: they are clamped, so the random
    // range of the factors is never empty.
    const double level = std::isnan(audioLevel) ? 0.0 : std::clamp(audioLevel, 0.0, 1.0);
    // Reaches 1 at a level of about 0.56. A level of 0.5 gives loud 0.9, spread 0.225 and height
    // 9.9, so the factor runs from 0.775 up to 1.225.
    const double loud = std::min(1.8 * level, 1.0);
    const double spread = 0.25 * loud;
    const double height = 11 * loud;
    auto factor = [&] { return 1 - spread + 2 * spread * random.generateDouble(); };
    CursorBars bars;
    // Each cap is the bar's height at full loudness with a factor of 1, here 3 + 0.55 * 11 = 9.05,
    // so at that loudness chance can only shorten a bar. At level 0 all three are exactly 3.
    bars.heights[0] = std::min(3 + 0.55 * height * factor(), 9.05);
    bars.heights[1] = std::min(3 + height * factor(), 14.0);
    bars.heights[2] = std::min(3 + 0.7 * height * factor(), 10.7);
    bars.active = level > 0.05;
    return bars;
}

QString pixelText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // 3 becomes "3.0", while a number with an exponent is left alone, since ".0" after it would
    // not be valid.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1String(".0");
    return text;
}

QString contentHeightExpression(bool topScrollFade)
{
    return topScrollFade ? QStringLiteral("(document.getElementById('vl-fade-content')||document.body).scrollHeight")
                         : QStringLiteral("document.body.scrollHeight");
}

QString fullUpdateScript(const HtmlUpdate& update, const QString& composedBody)
{
    const QString height = contentHeightExpression(update.topScrollFade);
    QString script;
    script.reserve(composedBody.size() + composedBody.size() / 16 + 1500);
    script += QLatin1String("(function(){var _ct=");
    script += update.topScrollFade ? QLatin1String("document.getElementById('vl-fade-content')")
                                   : QLatin1String("document.body");
    script += QLatin1String(";var _didReplace=false;if(_ct){_ct.innerHTML=");
    // Appended rather than filled in with arg(), so a "%1" in the body stays as it is.
    script += javaScriptTemplateLiteral(composedBody);
    script += QLatin1String(";_didReplace=true;}");
    script += stateSteps(update);
    // These steps can change the height, so they come before the scroll and the final measurement.
    // The typeof tests let a page without the highlighter carry on.
    script += QLatin1String("if(_didReplace&&typeof hljs!=='undefined'&&typeof highlightAll==='function')"
                            "highlightAll(true);"
                            "if(_didReplace&&typeof addCopyButtons==='function')addCopyButtons();"
                            "if(_didReplace){var _vl=");
    script += update.topScrollFade ? QLatin1String("document.getElementById('vl-fade-wrap')") : QLatin1String("window");
    // A finalized update goes to the top even when autoScrollToBottom is set.
    const bool toTop = update.finalized || !update.autoScrollToBottom;
    script += QStringLiteral(";if(_vl){var _y=%1;if(_vl.scrollTo)_vl.scrollTo(0,_y);else _vl.scrollTop=_y;}}")
                  .arg(toTop ? QStringLiteral("0") : height);
    // If the fade container is missing, the first value is false and HtmlView does not record the
    // body as placed.
    script += QLatin1String("return [_didReplace,") + height + QLatin1String("];})()");
    return script;
}

QString lightUpdateScript(const HtmlUpdate& update)
{
    // Gives a bare number, not a pair, and leaves the scroll position alone.
    return QLatin1String("(function(){") + stateSteps(update) + QLatin1String("return ") +
           contentHeightExpression(update.topScrollFade) + QLatin1String(";})()");
}

} // namespace velm
