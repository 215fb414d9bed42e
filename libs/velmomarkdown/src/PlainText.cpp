/*
 * Reduces a line of Markdown to its readable text. The block prefix is cut first, then the rest is
 * parsed and a Writer walks the resulting nodes. Node ranges are offsets into the parsed string,
 * so the Writer must be given exactly that same view.
 */
#include "velmomarkdown/PlainText.h"

#include "velmomarkdown/InlineParser.h"

#include <QRegularExpression>

#include <algorithm>

namespace velmomarkdown::PlainText {

namespace {

class Writer {
public:
    explicit Writer(QStringView text) : m_text(text) {}

    // The characters of `range` outside `markers`, with each child written as its own.
    void walk(TextRange range, const std::vector<InlineNode>& children, const std::vector<TextRange>& markers)
    {
        int at = range.location;
        for (const InlineNode& child : children) {
            // A child that starts before `at` or runs past the range is skipped without moving
            // `at`, so the next copy writes its remaining characters as plain source.
            if (child.range.location < at || child.range.end() > range.end()) {
                continue;
            }
            copy({at, child.range.location - at}, markers);
            write(child);
            at = child.range.end();
        }
        copy({at, range.end() - at}, markers);
    }

    void write(const InlineNode& node)
    {
        using Kind = InlineNode::Kind;
        switch (node.kind) {
        case Kind::text: copy(node.range, {}); break;
        case Kind::code:
        case Kind::image:
        case Kind::wikiLink:
        case Kind::inlineLatex:
        case Kind::escape: copy(node.content, {}); break;
        case Kind::link: walk(node.content, node.children, {}); break;
        case Kind::imageEmbed: break;
        // These walk the full range, not the content, so their markers must be passed along for
        // copy() to leave out.
        case Kind::emphasis:
        case Kind::strikethrough:
        case Kind::highlight: walk(node.range, node.children, node.markers); break;
        }
    }

    QString take() { return std::move(m_out); }

private:
    void copy(TextRange range, const std::vector<TextRange>& markers)
    {
        for (int i = std::max(range.location, 0); i < std::min(range.end(), int(m_text.size())); ++i) {
            const bool marker = std::any_of(markers.begin(), markers.end(),
                                            [i](TextRange m) { return i >= m.location && i < m.end(); });
            if (!marker) {
                m_out += m_text[i];
            }
        }
    }

    QStringView m_text;
    QString m_out;
};

} // namespace

QString inlineText(QStringView line)
{
    Writer writer(line);
    writer.walk({0, int(line.size())}, InlineParser::parse(line), {});
    return writer.take();
}

QString line(QStringView line)
{
    // Every part is optional, so the match may be empty. "> - [x] done" loses all before "done",
    // while "#tag" stays whole because a heading needs space after its hashes.
    static const QRegularExpression prefix(
        QStringLiteral("^\\s*(?:#{1,6}\\s+|(?:>\\s*)+)?(?:(?:[-*+\u2022]|\\d+[.)])\\s+(?:\\[[ xX]\\]\\s+)?)?"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = prefix.match(line.toString());
    return inlineText(line.sliced(match.hasMatch() ? match.capturedEnd() : 0)).trimmed();
}

} // namespace velmomarkdown::PlainText
