#pragma once

#include "velmomarkdown/EditorServices.h"
#include "velmomarkdown/EditorStyles.h"
#include "velmomarkdown/MarkdownEditorTheme.h"

#include <optional>

namespace velmomarkdown {

/// The one value record through which an embedder tunes the editor. Copied
/// whole wherever it is kept; a change takes effect when the editor is
/// handed a new copy. Nothing here validates values; each reader applies them.
struct MarkdownEditorConfiguration {
    enum class HeightBehavior { scrolls, fitsContent };

    MarkdownEditorTheme theme = MarkdownEditorTheme::defaultTheme();
    MarkdownEditorServices services = MarkdownEditorServices::defaultServices();
    MarkerStyle markers;
    CodeBlockStyle codeBlock;
    InlineCodeStyle inlineCode;
    ListStyle lists;
    HeadingStyle headings;
    ImageEmbedStyle imageEmbed;
    BlockLatexStyle blockLatex;
    InlineLatexStyle inlineLatex;
    CheckboxStyle checkbox;
    BlockquoteStyle blockquote;
    LinkStyle link;
    MentionStyle mention;
    ParagraphStyle paragraph;
    OverscrollPolicy overscroll;
    DragSelectionPolicy dragSelection;
    SafeAreaInsets safeAreaInsets;
    ScrollersPolicy scrollers;
    TextInsets textInsets;
    /// Points; none lets the text column follow the view's width.
    std::optional<double> readingWidth;
    SpellCheckingPolicy spellChecking;
    HeightBehavior heightBehavior = HeightBehavior::scrolls;
    /// Show and edit the stored Markdown without styling or typing rules.
    bool rawSourceMode = false;

    /// The shared default, built once on first use (thread-safe) and never changed.
    static const MarkdownEditorConfiguration& defaultConfiguration();

    /// Whether the view shows a vertical scroller: never when fitting its content.
    bool showsVerticalScroller() const
    {
        return heightBehavior == HeightBehavior::scrolls && scrollers.hasVerticalScroller;
    }
};

} // namespace velmomarkdown
