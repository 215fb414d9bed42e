#pragma once

#include <QString>

namespace velm {

/// What the HTML view's page is built from, besides the body.
struct HtmlPageOptions {
    bool trimOuterBlockMargins = false;
    bool topScrollFade = false;
    /// Used only with `topScrollFade`; not finite counts as 0.
    double bodyPaddingHorizontal = 0;
    double bodyPaddingVertical = 0;
    /// The application's appearance (the page does not ask the engine).
    bool dark = false;
    /// Loads the bundled highlight.js and its styles; without it code shows
    /// unhighlighted and everything else works the same.
    bool highlighter = true;
    /// The desktop's UI and monospace font families.
    QString uiFontFamily;
    QString monospaceFontFamily;
};

/// The page's Content-Security-Policy: scripts and style sheets only from
/// the bundled files, images only bundled or inline, nothing else at all
/// (no host, no file, no frame, no inline script).
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src qrc:; style-src qrc: 'unsafe-inline'; img-src data: qrc:";

/// The page of the HTML view: its policy, the style sheet, the bundled
/// highlighter (qrc: URLs, never a network host), the composed body and the
/// page's own scripts. Pure text; any thread.
QString buildHtmlPage(const HtmlPageOptions& options, const QString& composedBody);

/// The script that switches a loaded page between the light and the dark rules.
QString colorSchemeScript(bool dark);

/// `text` as a single-quoted JavaScript string literal.
QString javaScriptStringLiteral(const QString& text);

/// `text` as a JavaScript template literal (backquotes included) that reads
/// back as exactly `text`: backslashes doubled, backquotes and "${" escaped,
/// line and paragraph separators written as escapes, NUL and unpaired
/// surrogates as U+FFFD.
QString javaScriptTemplateLiteral(const QString& text);

} // namespace velm
