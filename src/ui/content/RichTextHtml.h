#pragma once

#include <QString>
#include <QStringList>

namespace velm {

/// An HTML fragment of HTMLConverter made ready for Qt's rich text: code
/// blocks become a padded, tinted cell with a copy link (href "velm-copy:N")
/// above the highlighted code, tables get the page's cell rules, and the
/// style sheet carries the page's fonts, sizes and colours. Linear in the
/// size of the fragment. Pure; any thread.
struct RichTextHtml {
    /// The href scheme of the code blocks' copy links.
    static constexpr const char* kCopyScheme = "velm-copy";

    QString html;
    QString styleSheet;
    /// The code blocks' plain text, in order.
    QStringList codeBlocks;

    /// Elements nested deeper than this are not handed to Qt's HTML reader,
    /// whose time grows far faster than the text with nesting: such a
    /// fragment is shown as flat paragraphs of its text.
    static constexpr int kDeepestNesting = 64;
    /// Tables of more cells than this in all are shown as flat paragraphs
    /// too: Qt lays a table's cells out at a fraction of a millisecond each.
    static constexpr int kMostTableCells = 500;

    static RichTextHtml build(const QString& fragment, bool dark, const QString& uiFamily,
                              const QString& monospaceFamily);
    /// How deep the fragment's elements nest (elements that hold no others
    /// aside). Linear.
    static int nestingDepth(QStringView html);
};

} // namespace velm
