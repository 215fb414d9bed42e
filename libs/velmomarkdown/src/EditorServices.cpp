/*
 * Supplies fallback editor services: the system's fixed-pitch font at normal weight, and one
 * shared bundle of default service objects.
 */
#include "velmomarkdown/EditorServices.h"

#include <QFontDatabase>

namespace velmomarkdown {

QFont PlainTextSyntaxHighlighter::font(double pointSize) const
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Normal);
    return font;
}

const MarkdownEditorServices& MarkdownEditorServices::defaultServices()
{
    // Built on the first call and then shared by reference, so callers receive the same const
    // object.
    static const MarkdownEditorServices services{
        std::make_shared<NoOpWikiLinkResolver>(), std::make_shared<NoOpEmbeddedImageProvider>(),
        std::make_shared<PlainTextSyntaxHighlighter>(), std::make_shared<NoOpLatexRenderer>(), MarkdownEditorBus{}};
    return services;
}

} // namespace velmomarkdown
