/*
 * Turns the output of the markdown styler into short strings that tests can compare and read in a
 * failure message. A test takes testConfiguration, in which theme roles have distinct colours, and
 * passes it with the text and caret to styled. That runs the styler and hands the runs to
 * describeAll, which writes one string per run through describe, with colours given as role names
 * by colourName. The same configuration must be used for styling and describing, or the names
 * won't fit the colours. Call ensureGuiApplication before anything that measures fonts.
 */
#pragma once

#include "velmomarkdown/EditorFonts.h"
#include "velmomarkdown/MarkdownAstStyler.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <cmath>

#include <ostream>

// GoogleTest finds PrintTo by argument-dependent lookup in the namespace of the printed type.
// QString lives in the global namespace, so this has to stay outside stylertest.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace stylertest {

using namespace velmomarkdown;

// Font metrics need a GUI application; DejaVu Sans is loaded from its file so
// that widths do not depend on the machine's font configuration.
inline void ensureGuiApplication()
{
    // Qt allows one application object per process, so later calls do nothing. The argument
    // variables are static because QGuiApplication keeps using argc and argv for as long as it
    // exists, and this one is never deleted.
    if (!QGuiApplication::instance()) {
        static int argc = 1;
        static char name[] = "velmomarkdown_tests";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    }
}

inline const QString kFont = QStringLiteral("DejaVu Sans");

// Every role its own colour, so that a run's colour names its role.
inline MarkdownEditorConfiguration testConfiguration()
{
    MarkdownEditorConfiguration config;
    MarkdownEditorTheme& t = config.theme;
    int n = 1;
    // The colours are greys counted up from 1 in this order: bodyText becomes (1, 1, 1), mutedText
    // (2, 2, 2), and so on to highlightColor at (12, 12, 12). A role added here needs an entry in
    // colourName as well if it is to appear by name.
    for (ThemeColor* c : {&t.bodyText, &t.mutedText, &t.disabledText, &t.headingMarker, &t.link, &t.incompleteLink,
                          &t.findMatchHighlight, &t.findCurrentMatchHighlight, &t.latexLightModeText,
                          &t.latexDarkModeText, &t.strikethroughColor, &t.highlightColor}) {
        *c = ThemeColor::fixed(QColor(n, n, n));
        ++n;
    }
    return config;
}

// Looks the colour up by its resolved light-mode value, and the first role that matches wins.
// Roles absent from the table come out as hex: latexLightModeText, ninth in testConfiguration,
// gives "#ff090909".
inline QString colourName(const ThemeColor& c, const MarkdownEditorConfiguration& config)
{
    const MarkdownEditorTheme& t = config.theme;
    const std::pair<const ThemeColor*, const char*> roles[] = {{&t.bodyText, "body"},
                                                               {&t.mutedText, "muted"},
                                                               {&t.disabledText, "disabled"},
                                                               {&t.headingMarker, "headingMarker"},
                                                               {&t.link, "link"},
                                                               {&t.incompleteLink, "incomplete"},
                                                               {&t.strikethroughColor, "strike"},
                                                               {&t.highlightColor, "highlight"}};
    const QColor resolved = c.resolve(t.palette, Appearance::light);
    // Tested before the roles, since the comparison below ignores alpha and would give a fully
    // transparent colour the name of a role.
    if (resolved.alpha() == 0) {
        return QStringLiteral("clear");
    }
    for (const auto& [role, name] : roles) {
        if (role->resolve(t.palette, Appearance::light).rgb() == resolved.rgb()) {
            QString text = QString::fromLatin1(name);
            if (c.alpha()) {
                text += QStringLiteral("@%1").arg(*c.alpha());
            }
            return text;
        }
    }
    return resolved.name(QColor::HexArgb);
}

inline QString number(double v)
{
    return QString::number(std::round(v * 100) / 100);
}

// One run as "text|keys": the covered text and the keys it sets, in a fixed
// order, with the values that tell constructs apart.
inline QString describe(const AttributeRun& run, const QString& text, const MarkdownEditorConfiguration& config)
{
    const TextAttributes& a = run.attributes;
    QStringList keys;
    if (a.font) {
        QString f = QStringLiteral("font=") + number(EditorFonts::points(*a.font));
        if (a.font->bold()) {
            f += u'b';
        }
        if (a.font->italic()) {
            f += u'i';
        }
        // A tilde marks a family other than kFont without naming it, so bold 13 point text in
        // kFont reads "font=13b" and the same in another family "font=13b~".
        if (a.font->family() != kFont) {
            f += QStringLiteral("~");
        }
        keys << f;
    }
    if (a.foreground) {
        keys << QStringLiteral("fg=") + colourName(*a.foreground, config);
    }
    if (a.background) {
        keys << QStringLiteral("bg=") + colourName(*a.background, config);
    }
    if (a.paragraph) {
        const ParagraphGeometry& p = *a.paragraph;
        keys << QStringLiteral("para(%1,%2/%3,%4,%5)")
                    .arg(number(p.minimumLineHeight), number(p.firstLineHeadIndent), number(p.headIndent),
                         number(p.spacingBefore), number(p.spacingAfter));
    }
    if (a.kern) {
        keys << QStringLiteral("kern=") + number(*a.kern);
    }
    if (a.link) {
        keys << QStringLiteral("link=") + *a.link;
    }
    if (a.underline) {
        keys << QStringLiteral("ul=%1").arg(*a.underline);
    }
    if (a.strikethrough) {
        // A run that sets strikethrough has to set strikethroughColor too, because both are read
        // here.
        keys << QStringLiteral("strike=%1/").arg(*a.strikethrough) + colourName(*a.strikethroughColor, config);
    }
    if (a.spellingState) {
        keys << QStringLiteral("spell=%1").arg(*a.spellingState);
    }
    if (a.nodeLinkId) {
        keys << QStringLiteral("id=") + *a.nodeLinkId;
    }
    if (a.taskCheckbox) {
        keys << QStringLiteral("box=%1").arg(*a.taskCheckbox);
    }
    if (a.taskCheckboxAccent) {
        keys << QStringLiteral("accent=") +
                    a.taskCheckboxAccent->resolve(config.theme.palette, Appearance::light).name();
    }
    if (a.mentionChip) {
        // Written with its alpha, unlike the checkbox accent above, so a change in the chip's
        // translucency shows up in the string.
        keys << QStringLiteral("chip=") +
                    a.mentionChip->resolve(config.theme.palette, Appearance::light).name(QColor::HexArgb);
    }
    if (a.bulletListMarker) {
        keys << QStringLiteral("bullet");
    }
    if (a.thematicBreak) {
        keys << QStringLiteral("rule");
    }
    if (a.blockquoteLevel) {
        keys << QStringLiteral("quote=%1").arg(*a.blockquoteLevel);
    }
    QString covered = text.mid(run.range.location, run.range.length);
    // Keeps a run that covers a line break on one line of the failure message.
    covered.replace(u'\n', QStringLiteral("\\n"));
    return covered + u'|' + keys.join(u' ');
}

inline QStringList describeAll(const AttributeRuns& runs, const QString& text,
                               const MarkdownEditorConfiguration& config)
{
    QStringList out;
    for (const AttributeRun& run : runs) {
        out << describe(run, text, config);
    }
    return out;
}

// Styles at a fixed 13 points in kFont, so expected font sizes and indents in the tests are
// relative to that. Without scoped, no range restriction is passed to the styler.
inline QStringList styled(const QString& text, int caret, const MarkdownEditorConfiguration& config,
                          const WikiLinkIdLookup& ids = {},
                          const std::optional<std::vector<TextRange>>& scoped = std::nullopt)
{
    return describeAll(MarkdownAstStyler::style(text, kFont, 13, caret, ids, scoped, config), text, config);
}

} // namespace stylertest
