/*
 * Builds one constant default configuration on first use and shares it by reference afterwards.
 */
#include "velmomarkdown/MarkdownEditorConfiguration.h"

namespace velmomarkdown {

const MarkdownEditorConfiguration& MarkdownEditorConfiguration::defaultConfiguration()
{
    static const MarkdownEditorConfiguration configuration;
    return configuration;
}

} // namespace velmomarkdown
