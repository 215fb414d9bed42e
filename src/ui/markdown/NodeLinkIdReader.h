#pragma once

#include <QString>
#include <QTextBlock>

#include <optional>

class QTextDocument;

namespace velm {

/// Reads the hidden link ids of a document at ascending positions, as the
/// stored form asks for them, in one walk forward over its paragraphs
/// instead of a search from the top for each link.
class NodeLinkIdReader {
public:
    explicit NodeLinkIdReader(const QTextDocument& document) : m_document(&document) {}

    std::optional<QString> at(int position);

private:
    const QTextDocument* m_document;
    QTextBlock m_block;
    int m_blockStart = 0;
};

} // namespace velm
