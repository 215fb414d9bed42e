/*
 * Assembles the complete HTML document for a web view, along with scripts and JavaScript literals.
 * buildHtmlPage writes the policy first, then the style rules, the optional highlighter, the
 * button labels, the content and the closing script. The light main rules always apply, and the
 * dark ones lie over them in a style element that schemeMedia turns on or off. colorSchemeScript
 * changes the same media attributes in a loaded page, so the appearance can switch without
 * building the page again. Both functions rely on the ids vl-dark-rules, vl-hljs-light and
 * vl-hljs-dark, which must stay the same in both.
 */
#include "ui/content/HtmlPage.h"

#include <QCoreApplication>

#include <cmath>

namespace velm {

namespace {

// Base rules (the body's padding and the 12-pixel spacer above the content).
constexpr const char* kBaseRules = R"(:root{color-scheme:light}
*{margin:0;font-size:14px;box-sizing:border-box;max-width:100%}
html,body{max-width:100%}
body{padding:0 20px 12px 20px;line-height:1.25;font-family:%UI%;overflow-x:hidden;-webkit-user-select:text;cursor:text}
body::before{content:'';display:block;height:12px}
)";

constexpr const char* kTrimRules = R"(body > :first-child{margin-top:0 !important}
body > :last-child{margin-bottom:0 !important}
)";

// Main rules; their dark counterparts are in kDarkRules.
constexpr const char* kMainRules = R"(h1{font-size:16px;font-weight:600}
h2{font-size:15px;font-weight:600}
h3{font-size:14px;font-weight:600}
.table-wrap{overflow-x:auto;-webkit-overflow-scrolling:touch;margin:0 0 0.85em 0}
table{table-layout:auto;border-collapse:collapse;border:none;white-space:nowrap}
th,td{vertical-align:top;text-align:left;padding:6px 8px;border:none;border-bottom:1px solid rgba(0,0,0,0.1)}
tbody tr:first-child td{border-bottom:1px solid rgba(0,0,0,0.25)}
p,h1,h2,h3,h4,h5,h6,li,code{overflow-wrap:anywhere;word-break:break-word}
p,h1,h2,h3,h4,h5,h6{margin-bottom:0.5em}
ul,ol{padding-inline-start:20px;margin-bottom:0.25em}
li{margin-bottom:0.15em}
pre,code{font-family:%MONO%;font-size:13px;background-color:rgba(255,255,255,0.3);border-radius:4px}
code{padding:0.05em 0.3em;line-height:1}
pre{padding:10px 12px;margin:0.5em 0;white-space:pre-wrap;word-wrap:break-word}
pre code{padding:0;background:none}
pre{position:relative;border-radius:11px}
.copy-button{position:absolute;top:6px;right:6px;padding:2px 6px;margin:0;font-family:%UI%;font-size:11px;line-height:1.4;color:rgba(0,0,0,0.6);background:rgba(230,230,230,0.55);-webkit-backdrop-filter:blur(8px);backdrop-filter:blur(8px);border:none;border-radius:5px;cursor:pointer;transition:color 0.12s ease,background 0.12s ease;user-select:none;-webkit-user-select:none}
.copy-button:hover{color:rgba(0,0,0,0.85);background:rgba(215,215,215,0.7)}
pre:has(code.language-diff){padding:0;overflow-x:auto}
pre code.language-diff{white-space:pre;line-height:0;font-size:0;display:block;min-width:max-content}
pre code.language-diff .diff-line-add,pre code.language-diff .diff-line-del,pre code.language-diff .diff-line-hunk,pre code.language-diff .diff-line-ctx{font-size:13px;line-height:1.4}
pre code .diff-line-add,pre code .diff-line-del,pre code .diff-line-hunk,pre code .diff-line-ctx{display:block;min-width:100%;margin:0;padding:0 4px;box-sizing:border-box}
.diff-marker{opacity:0.5;user-select:none}
.diff-line-add{background-color:rgba(46,160,67,0.15)}
.diff-line-add .diff-marker{color:#1a7f37}
.diff-char-add{background-color:rgba(46,160,67,0.35);border-radius:2px}
.diff-line-del{background-color:rgba(248,81,73,0.15)}
.diff-line-del .diff-marker{color:#cf222e}
.diff-char-del{background-color:rgba(248,81,73,0.35);border-radius:2px}
.diff-line-hunk{color:rgba(130,148,196,0.7)}
@keyframes cursor-blink{0%,100%{opacity:1}50%{opacity:0.2}}
.waiting-cursor{display:inline-block;width:2px;height:1em;background-color:currentColor;border-radius:1px;animation:cursor-blink 1.8s ease-in-out infinite;vertical-align:middle}
@keyframes waveform-idle{0%,100%{transform:scaleY(0.7)}50%{transform:scaleY(1)}}
.waveform-cursor{display:inline-flex;align-items:center;gap:2px;height:1.5em;vertical-align:middle;margin-left:6px}
.waveform-cursor .bar{width:2px;min-height:3px;background-color:currentColor;border-radius:1px;transform-origin:center}
.waveform-cursor .bar:nth-child(1){height:4px;animation:waveform-idle 1.1s ease-in-out infinite;animation-delay:0s}
.waveform-cursor .bar:nth-child(2){height:6px;animation:waveform-idle 0.9s ease-in-out infinite;animation-delay:0.15s}
.waveform-cursor .bar:nth-child(3){height:5px;animation:waveform-idle 1.3s ease-in-out infinite;animation-delay:0.35s}
.waveform-cursor.active .bar{animation:none;transition:height 0.08s ease-out}
@keyframes wave-char-reveal{0%{max-width:0;opacity:0;filter:blur(8px)}40%{max-width:1em;opacity:0.5;filter:blur(4px)}100%{max-width:1em;opacity:1;filter:blur(0px)}}
.wave-char{display:inline-block;max-width:0;opacity:0;overflow:hidden;white-space:pre;vertical-align:bottom;filter:blur(4px);animation:wave-char-reveal 0.3s cubic-bezier(0.215,0.61,0.355,1.0) forwards}
.wave-reveal-container{display:inline-flex;flex-wrap:wrap;align-items:baseline}
.wave-cursor-animated{flex-shrink:0}
@keyframes text-shimmer{0%,100%{-webkit-text-fill-color:var(--shimmer-bright)}50%{-webkit-text-fill-color:var(--shimmer-dim)}}
body.shimmer{--shimmer-bright:#000000;--shimmer-dim:#a1a1aa;-webkit-text-fill-color:#000000;animation:text-shimmer 2s ease-in-out infinite;animation-delay:500ms;animation-fill-mode:backwards}
body.shimmer .waveform-cursor,body.shimmer .waiting-cursor,body.finalized .waveform-cursor,body.finalized .waiting-cursor{display:none}
img,video,svg,iframe{max-width:100%;height:auto}
a{color:#58a6ff;text-decoration:underline;text-decoration-color:rgba(88,166,255,0.4);text-underline-offset:2px;cursor:pointer}
a:hover{text-decoration-color:rgba(88,166,255,0.8)}
blockquote{border-left:3px solid rgba(0,0,0,0.2);padding-left:12px;margin:0.5em 0;color:rgba(0,0,0,0.7)}
::selection{background:rgba(0,122,255,0.3)}
.hljs{background:transparent !important;padding:0 !important;overflow:visible !important}
.hljs-addition,.hljs-deletion{background:none !important;color:inherit !important}
html,#vl-fade-wrap{overflow-y:overlay}
::-webkit-scrollbar{width:8px;height:8px;background:transparent}
::-webkit-scrollbar-track,::-webkit-scrollbar-corner{background:transparent}
::-webkit-scrollbar-thumb{background-color:rgba(0,0,0,0.3);border-radius:4px;border:2px solid transparent;background-clip:padding-box}
)";

// The dark appearance's rules, after the light ones so that they win.
constexpr const char* kDarkRules = R"(:root{color-scheme:dark}
body{color:#ffffff}
th,td{border-bottom:1px solid rgba(255,255,255,0.1)}
tbody tr:first-child td{border-bottom:1px solid rgba(255,255,255,0.25)}
pre,code{background-color:rgba(0,0,0,0.25)}
.copy-button{color:rgba(255,255,255,0.6);background:rgba(70,70,70,0.55)}
.copy-button:hover{color:rgba(255,255,255,0.95);background:rgba(85,85,85,0.7)}
.diff-line-add{background-color:rgba(35,80,20,0.8)}
.diff-line-add .diff-marker{color:rgba(80,200,80,0.8)}
.diff-char-add{background-color:rgba(46,160,67,0.4)}
.diff-line-del{background-color:rgba(100,20,15,0.8)}
.diff-line-del .diff-marker{color:rgba(240,100,90,0.8)}
.diff-char-del{background-color:rgba(248,81,73,0.4)}
.diff-line-hunk{color:rgba(200,180,100,0.8)}
body.shimmer{--shimmer-bright:#ffffff;--shimmer-dim:#71717a;-webkit-text-fill-color:#ffffff}
pre,code{background-color:rgba(255,255,255,0.1)}
blockquote{border-left-color:rgba(255,255,255,0.3);color:rgba(255,255,255,0.7)}
::-webkit-scrollbar-thumb{background-color:rgba(255,255,255,0.3)}
)";

// Needs its trailing slash, because the file names are appended directly.
constexpr const char* kHighlighterRoot = "qrc:/velm/content/highlightjs/";

// Cuts a length to whole pixels, toward zero: 20.9 becomes 20. NaN and infinity give 0, since
// converting them to int has no defined result.
int wholePixels(double value)
{
    return std::isfinite(value) ? int(std::trunc(value)) : 0;
}

/// A font family as a quoted CSS name; characters that could end the string
/// or the style element are dropped.
QString cssFamily(const QString& family, const char* fallback)
{
    QString clean;
    for (QChar c : family) {
        // Control characters are dropped as well, because a line break would end the quoted CSS
        // string early.
        if (c != QLatin1Char('\'') && c != QLatin1Char('"') && c != QLatin1Char('\\') && c != QLatin1Char('<') &&
            c != QLatin1Char('>') && c.unicode() >= 0x20)
            clean += c;
    }
    const QString generic = QString::fromLatin1(fallback);
    // The generic name stays unquoted, as quotes would make it the name of a particular font. Noto
    // Sans becomes 'Noto Sans', sans-serif; a name with nothing left gives the generic family
    // alone. Passing both values in one arg call keeps a "%2" inside a family name from being
    // filled in.
    return clean.isEmpty() ? generic : QStringLiteral("'%1', %2").arg(clean, generic);
}

// The media query that turns a style sheet on or off: "all" matches every medium and "not all"
// matches none. Callers pass the negated flag for a sheet that belongs to the light appearance.
QString schemeMedia(bool dark)
{
    return dark ? QStringLiteral("all") : QStringLiteral("not all");
}

} // namespace

// Quotes text as a JavaScript string in single quotes, which are part of the result. Characters
// that would end the string or its line are escaped, so it's becomes 'it\'s'.
QString javaScriptStringLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\'': out += QLatin1String("\\'"); break;
        // Written as an escape so that a closing script tag in the text cannot end a script
        // element holding the literal. The string's value is still "<".
        case '<': out += QLatin1String("\\u003C"); break;
        case '\\': out += QLatin1String("\\\\"); break;
        // JavaScript counts the line and paragraph separators as line terminators, so they are
        // escaped like the line breaks above.
        case 0x2028: out += QLatin1String("\\u2028"); break;
        case 0x2029: out += QLatin1String("\\u2029"); break;
        default: out += c;
        }
    }
    out += QLatin1Char('\'');
    return out;
}

// Quotes text as a JavaScript template literal, backticks included. Line feeds may stand in such a
// literal as they are, which keeps long texts close to their own size; the reserve allows one
// extra character for every sixteen.
QString javaScriptTemplateLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16 + 2);
    out += QLatin1Char('`');
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // A valid pair is copied in one step, so that its low half does not reach the test for
        // lone surrogates below.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        // A lone surrogate has no UTF-8 form, so it is replaced here, as is NUL.
        if (c.isSurrogate() || c.unicode() == 0) {
            out += QChar(QChar::ReplacementCharacter);
            continue;
        }
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '`': out += QLatin1String("\\`"); break;
        case '$':
            // A dollar sign has a meaning only before an opening brace: "$5 ${x}" becomes `$5
            // \${x}`, and the first sign stays bare.
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('{'))
                out += QLatin1Char('\\');
            out += c;
            break;
        case 0x2028: out += QLatin1String("\\u2028"); break;
        case 0x2029: out += QLatin1String("\\u2029"); break;
        default: out += c;
        }
    }
    out += QLatin1Char('`');
    return out;
}

// Returns a script that switches a loaded page between the appearances. Each element is looked up
// and skipped if absent, because the two highlighter sheets are in the page only when the
// highlighter option is on. The function wrapper keeps the variables out of the page's global
// scope.
QString colorSchemeScript(bool dark)
{
    // For dark, m is 'all' and o is 'not all'; for light they change places. The light highlighter
    // sheet takes o, so exactly one of the two sheets is in effect.
    return QStringLiteral("(function(){var m=%1,o=%2;"
                          "var r=document.getElementById('vl-dark-rules');if(r)r.media=m;"
                          "var d=document.getElementById('vl-hljs-dark');if(d)d.media=m;"
                          "var l=document.getElementById('vl-hljs-light');if(l)l.media=o;})()")
        .arg(javaScriptStringLiteral(schemeMedia(dark)), javaScriptStringLiteral(schemeMedia(!dark)));
}

// Builds the page around composedBody. The parts are appended in document order, and that order
// matters: later style rules win over earlier ones of equal weight, and scripts run where they
// stand. The button labels are escaped because they go into attributes of the body element.
QString buildHtmlPage(const HtmlPageOptions& options, const QString& composedBody)
{
    const QString ui = cssFamily(options.uiFontFamily, "sans-serif");
    const QString mono = cssFamily(options.monospaceFontFamily, "monospace");
    // Fills in the font placeholders by name. Rules that contain neither placeholder are appended
    // without this step.
    auto withFonts = [&](const char* rules) {
        return QString::fromLatin1(rules).replace(QLatin1String("%UI%"), ui).replace(QLatin1String("%MONO%"), mono);
    };

    QString page;
    // An estimate for the rules and tags around the body; the string grows past it if needed.
    page.reserve(composedBody.size() + 12000);
    page += QLatin1String("<!DOCTYPE html><html><head><meta charset=\"UTF-8\">");
    // A policy in a meta element governs only what comes after it, so it stands before the styles
    // and scripts.
    page += QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"%1\">")
                .arg(QString::fromLatin1(kContentSecurityPolicy));
    page += QLatin1String("<style>");
    page += withFonts(kBaseRules);
    if (options.trimOuterBlockMargins)
        page += QLatin1String(kTrimRules);
    page += withFonts(kMainRules);
    // Moves scrolling from the body to the wrapper element. The body loses its padding and its
    // spacer, and the wrapper gets its own, so neither is applied twice.
    if (options.topScrollFade) {
        const int h = wholePixels(options.bodyPaddingHorizontal);
        const int v = wholePixels(options.bodyPaddingVertical);
        // The first number fills both side paddings, the second the bottom padding and the height
        // of the spacer. With 20 and 12 the wrapper has the same spacing that the base rules give
        // the body.
        page += QStringLiteral("body{overflow:hidden !important;height:100vh !important;padding:0 !important}\n"
                               "body::before{display:none !important}\n"
                               "#vl-fade-wrap{overflow-y:auto;height:100vh;padding:0 %1px %2px %1px}\n"
                               "#vl-fade-wrap::before{content:'';display:block;height:%2px}\n")
                    .arg(h)
                    .arg(v);
    }
    // The dark rules have a style element of their own because the media attribute works on a
    // whole element. They follow the light rules even when switched off, so turning them on later
    // is enough to override those.
    page += QLatin1String("</style><style id=\"vl-dark-rules\" media=\"") + schemeMedia(options.dark) +
            QLatin1String("\">") + QLatin1String(kDarkRules) + QLatin1String("</style>");
    // Both highlighter sheets are linked whatever the appearance, since colorSchemeScript only
    // changes their media and adds no sheet.
    if (options.highlighter) {
        const QString root = QString::fromLatin1(kHighlighterRoot);
        page += QStringLiteral("<link id=\"vl-hljs-light\" rel=\"stylesheet\" href=\"%1styles/github.min.css\" "
                               "media=\"%2\"><link id=\"vl-hljs-dark\" rel=\"stylesheet\" "
                               "href=\"%1styles/github-dark.min.css\" media=\"%3\">"
                               "<script src=\"%1highlight.min.js\"></script>")
                    .arg(root, schemeMedia(!options.dark), schemeMedia(options.dark));
    }
    //: Context: recording.classic.result; Button on a code block in a rendered result. Copies the code.
    const QString copy = QCoreApplication::translate("HtmlPage", "Copy");
    //: Context: recording.classic.result; The same code block button for a moment after it copied the code.
    const QString copied = QCoreApplication::translate("HtmlPage", "Copied");
    // The labels ride on the body: the policy allows no inline script.
    page += QStringLiteral("<script src=\"qrc:///qtwebchannel/qwebchannel.js\"></script></head>"
                           "<body data-vl-copy=\"%1\" data-vl-copied=\"%2\">")
                .arg(copy.toHtmlEscaped(), copied.toHtmlEscaped());
    // Opens two elements that are closed under the same condition after the content; the two tests
    // must stay alike.
    if (options.topScrollFade)
        page += QLatin1String("<div id=\"vl-fade-wrap\"><div id=\"vl-fade-content\">");
    // Inserted as it is, without escaping, so the caller must pass finished HTML.
    page += composedBody;
    if (options.topScrollFade)
        page += QLatin1String("</div></div>");
    // Comes last so that the content is already in the document when the script runs. The web
    // channel script in the head has been loaded by then.
    page += QLatin1String("<script src=\"qrc:/velm/content/page.js\"></script></body></html>");
    return page;
}

} // namespace velm
