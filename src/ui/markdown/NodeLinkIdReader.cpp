/*
 * Looks up the link id at a position by keeping the last paragraph visited and walking on from
 * there.
 */
#include "ui/markdown/NodeLinkIdReader.h"

#include "ui/markdown/MarkdownFormatKeys.h"

#include <QTextDocument>

namespace velm {

std::optional<QString> NodeLinkIdReader::at(int position)
{
    // The first call, a position behind the kept paragraph, or an earlier walk past the end needs
    // a new search.
    if (!m_block.isValid() || position < m_blockStart) {
        m_block = m_document->findBlock(position);
        m_blockStart = m_block.isValid() ? m_block.position() : 0;
    }
    while (m_block.isValid() && position >= m_blockStart + m_block.length()) {
        m_blockStart += m_block.length();
        m_block = m_block.next();
    }
    if (!m_block.isValid()) {
        return std::nullopt;
    }
    // Fragments leave out the paragraph separator, so a position on it yields no id.
    int start = m_blockStart;
    for (auto it = m_block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int end = start + fragment.length();
        if (position >= start && position < end) {
            return MarkdownFormat::stringValue(fragment.charFormat(), MarkdownProperty::nodeLinkId);
        }
        start = end;
    }
    return std::nullopt;
}

} // namespace velm
