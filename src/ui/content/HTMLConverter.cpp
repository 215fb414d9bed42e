/*
 * Parses Markdown with cmark-gfm and writes the resulting tree as an HTML fragment.
 * HTMLConverter::convert cleans the text, decides whether tables may be read, feeds the parser and
 * hands the tree to a Renderer. The Renderer follows the library's iterator: entering a node
 * writes its opening tag and pushes a Frame, leaving it pops the Frame and writes the matching
 * closing tag. Text and link destinations go through appendEscaped, so markup in the source cannot
 * become markup in the output.
 */
#include "ui/content/HTMLConverter.h"

#include "ui/content/CmarkLibrary.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace velm {

namespace {

const CmarkLibrary& cmark()
{
    return CmarkLibrary::get();
}

// Lets a table cell span columns in cmark-gfm releases that know the option;
// older releases ignore the bit.
constexpr int kTableSpans = 1 << 20;

// Appends text with the characters that have a meaning in HTML replaced. A double quote matters
// only inside an attribute value, so in element content it falls through and is copied. A null
// pointer adds nothing, which lets callers pass a node's literal unchecked.
void appendEscaped(std::string& out, const char* text, bool attribute)
{
    if (!text)
        return;
    for (const char* c = text; *c; ++c) {
        switch (*c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            if (attribute) {
                out += "&quot;";
                break;
            }
            [[fallthrough]];
        default: out += *c;
        }
    }
}

/// True for a link destination that would run in the page when clicked
/// (javascript:, vbscript:, data:). The scheme is read the way a browser
/// reads it: surrounding controls and spaces dropped, tabs and line breaks
/// inside removed, case ignored.
bool runsInPage(const char* url)
{
    std::string scheme;
    const char* c = url;
    while (*c && static_cast<unsigned char>(*c) <= 0x20)
        ++c;
    for (; *c && *c != ':'; ++c) {
        if (*c == '\t' || *c == '\n' || *c == '\r')
            continue;
        const char lower = (*c >= 'A' && *c <= 'Z') ? char(*c - 'A' + 'a') : *c;
        // A character that no scheme can contain, such as a slash, shows that a later colon
        // belongs to a path or query.
        if (!((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9') || lower == '+' || lower == '-' ||
              lower == '.'))
            return false;
        scheme += lower;
    }
    if (*c != ':')
        return false;
    // For example, a space followed by "Java", a tab and "Script:x" is collected as "javascript"
    // and gives true.
    return scheme == "javascript" || scheme == "vbscript" || scheme == "data";
}

// Replaces each surrogate without a partner by U+FFFD. A valid pair is stepped over as a whole;
// otherwise its low half would be looked at alone in the next round and be replaced.
QString withoutLoneSurrogates(const QString& text)
{
    QString clean = text;
    const qsizetype n = clean.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = clean.at(i);
        if (c.isHighSurrogate() && i + 1 < n && clean.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            clean[i] = QChar(QChar::ReplacementCharacter);
    }
    return clean;
}

// The node kinds that write tags, plus sequence, which writes none. Documents, images and unknown
// nodes count as sequence: their children are still rendered, so an image leaves its description
// as text.
enum class Kind { sequence, blockQuote, list, item, paragraph, heading, emph, strong, strike, link, table, row, cell };

// Maps a node to its Kind, first by the built-in type and then by the type's name. Header rows and
// ordinary rows report different names but both become Kind::row; the Renderer asks the extension
// which of them is the header.
Kind kindOf(cmark_node* node)
{
    switch (cmark().cmark_node_get_type(node)) {
    case CMARK_NODE_BLOCK_QUOTE: return Kind::blockQuote;
    case CMARK_NODE_LIST: return Kind::list;
    case CMARK_NODE_ITEM: return Kind::item;
    case CMARK_NODE_PARAGRAPH: return Kind::paragraph;
    case CMARK_NODE_HEADING: return Kind::heading;
    case CMARK_NODE_EMPH: return Kind::emph;
    case CMARK_NODE_STRONG: return Kind::strong;
    case CMARK_NODE_LINK: return Kind::link;
    case CMARK_NODE_DOCUMENT:
    case CMARK_NODE_IMAGE: return Kind::sequence;
    default: break;
    }
    // The extensions' node types are registered at run time: known by name.
    const char* name = cmark().cmark_node_get_type_string(node);
    if (!name)
        return Kind::sequence;
    if (std::strcmp(name, "table") == 0)
        return Kind::table;
    if (std::strcmp(name, "table_row") == 0 || std::strcmp(name, "table_header") == 0)
        return Kind::row;
    if (std::strcmp(name, "table_cell") == 0)
        return Kind::cell;
    if (std::strcmp(name, "strikethrough") == 0)
        return Kind::strike;
    return Kind::sequence;
}

// What the Renderer remembers about an open node until it is left. headerRow is set on a header
// row and copied to its cells, so that a cell can close its bold tag; tableBody tells whether a
// table opened a tbody.
struct Frame {
    Kind kind;
    std::size_t start; ///< output size when the node was entered
    bool headerRow = false;
    bool tableBody = false;
};

// Writes one tree as HTML. An instance serves for a single render, because the output is moved out
// at the end.
class Renderer {
public:
    explicit Renderer(bool lineBreaks) : m_lineBreaks(lineBreaks) {}

    std::string render(cmark_node* document)
    {
        // The deleter is the function pointer from the loaded library; the declared function
        // serves only to name its type.
        std::unique_ptr<cmark_iter, decltype(&::cmark_iter_free)> iter(cmark().cmark_iter_new(document),
                                                                       cmark().cmark_iter_free);
        cmark_event_type event;
        // The iterator reports both enter and exit for nodes that can have children, but only
        // enter for leaves such as text and code. enter must therefore push a frame for the former
        // and return early for the latter, or the stack would no longer match the tree.
        while ((event = cmark().cmark_iter_next(iter.get())) != CMARK_EVENT_DONE) {
            cmark_node* node = cmark().cmark_iter_get_node(iter.get());
            if (event == CMARK_EVENT_ENTER)
                enter(node);
            else
                exit(node);
        }
        return std::move(m_out);
    }

private:
    // Looks at the top of the stack, which is the parent only before enter pushes its frame and
    // after exit has popped it.
    bool parentIsSequence() const { return !m_stack.empty() && m_stack.back().kind == Kind::sequence; }

    void enter(cmark_node* node)
    {
        switch (cmark().cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT: {
            const char* text = cmark().cmark_node_get_literal(node);
            // An empty pair of brackets at the start of a text is dropped, so "[] milk" is written
            // as "milk".
            if (text && std::strncmp(text, "[] ", 3) == 0)
                text += 3;
            appendEscaped(m_out, text, false);
            return;
        }
        case CMARK_NODE_SOFTBREAK:
        // A plain line break in the source shows as a line break too, not as a space.
        case CMARK_NODE_LINEBREAK: m_out += "<br>"; return;
        case CMARK_NODE_CODE:
            m_out += "<code>";
            appendEscaped(m_out, cmark().cmark_node_get_literal(node), false);
            m_out += "</code>";
            return;
        case CMARK_NODE_CODE_BLOCK: {
            // The whole info string goes into the class: "js" gives "language-js", and a block
            // without one gets an empty class.
            const char* info = cmark().cmark_node_get_fence_info(node);
            m_out += "<pre><code class=\"";
            if (info && *info) {
                m_out += "language-";
                appendEscaped(m_out, info, true);
            }
            m_out += "\">";
            appendEscaped(m_out, cmark().cmark_node_get_literal(node), false);
            m_out += "</code></pre>";
            return;
        }
        case CMARK_NODE_HTML_BLOCK:
        case CMARK_NODE_HTML_INLINE:
        case CMARK_NODE_THEMATIC_BREAK: return; // raw HTML never passes through
        default: break;
        }

        const Kind kind = kindOf(node);
        // start is the output size at which the parent began, so a heading that comes first in its
        // parent gets no break before it.
        if (kind == Kind::heading && m_lineBreaks && parentIsSequence() && m_out.size() > m_stack.back().start)
            m_out += "<br>";
        // The size is taken before the opening tag is written.
        Frame frame{kind, m_out.size()};
        switch (kind) {
        case Kind::blockQuote: m_out += "<blockquote>"; break;
        case Kind::list:
            ++m_listDepth;
            m_out += cmark().cmark_node_get_list_type(node) == CMARK_ORDERED_LIST ? "<ol>" : "<ul>";
            break;
        case Kind::item: m_out += "<li>"; break;
        case Kind::paragraph:
            // Inside a list, at any depth, paragraphs write no tags of their own. exit makes the
            // same test, and the depth is the same there because nested lists have been closed by
            // then.
            if (m_listDepth == 0)
                m_out += "<p>";
            break;
        case Kind::heading: m_out += "<h" + std::to_string(cmark().cmark_node_get_heading_level(node)) + ">"; break;
        case Kind::emph: m_out += "<i>"; break;
        case Kind::strong: m_out += "<b>"; break;
        case Kind::strike: m_out += "<strike>"; break;
        case Kind::link: {
            const char* url = cmark().cmark_node_get_url(node);
            m_out += "<a href=\"";
            // An empty or refused destination becomes "#", so the link text still shows as a link.
            if (url && *url && !runsInPage(url))
                appendEscaped(m_out, url, true);
            else
                m_out += '#';
            m_out += "\">";
            break;
        }
        case Kind::table: {
            m_out += "<div class=\"table-wrap\"><table>";
            cmark_node* header = cmark().cmark_node_first_child(node);
            // The body is opened only if the first row has a cell or another row follows it.
            frame.tableBody = header && (cmark().cmark_node_first_child(header) || cmark().cmark_node_next(header));
            if (frame.tableBody)
                m_out += "<tbody>";
            break;
        }
        case Kind::row:
            frame.headerRow = cmark().cmark_gfm_extensions_get_table_row_is_header(node) != 0;
            m_out += "<tr>";
            break;
        case Kind::cell: {
            // The row's frame is still on top of the stack here. Header cells are bold td
            // elements, not th.
            const bool header = m_stack.size() && m_stack.back().kind == Kind::row && m_stack.back().headerRow;
            m_out += header ? "<td><b>" : "<td>";
            frame.headerRow = header;
            frame.kind = Kind::cell;
            break;
        }
        case Kind::sequence: break;
        }
        m_stack.push_back(frame);
    }

    void exit(cmark_node* node)
    {
        // Keeps back() and pop_back() from running on an empty stack.
        if (m_stack.empty())
            return;
        const Frame frame = m_stack.back();
        m_stack.pop_back();
        switch (frame.kind) {
        case Kind::blockQuote: m_out += "</blockquote>"; break;
        case Kind::list:
            --m_listDepth;
            m_out += cmark().cmark_node_get_list_type(node) == CMARK_ORDERED_LIST ? "</ol>" : "</ul>";
            // Only a list directly in a sequence, such as the document, is followed by a break; a
            // nested list has an item as its parent.
            if (parentIsSequence())
                m_out += "<br>";
            break;
        case Kind::item: m_out += "</li>"; break;
        case Kind::paragraph:
            if (m_listDepth == 0)
                m_out += "</p>";
            break;
        case Kind::heading: m_out += "</h" + std::to_string(cmark().cmark_node_get_heading_level(node)) + ">"; break;
        case Kind::emph: m_out += "</i>"; break;
        case Kind::strong: m_out += "</b>"; break;
        case Kind::strike: m_out += "</strike>"; break;
        case Kind::link: m_out += "</a>"; break;
        case Kind::table:
            if (frame.tableBody)
                m_out += "</tbody>";
            m_out += "</table></div>";
            break;
        case Kind::row: m_out += "</tr>"; break;
        case Kind::cell: m_out += frame.headerRow ? "</b></td>" : "</td>"; break;
        case Kind::sequence: break;
        }
    }

    bool m_lineBreaks;
    // Number of lists open around the current node.
    int m_listDepth = 0;
    // One frame for each node entered and not yet left, innermost last.
    std::vector<Frame> m_stack;
    std::string m_out;
};

/// True when some line of `text` has more cell separators than a table
/// may have columns (escaped ones count too: an upper bound is enough).
bool hasOverwideLine(const QByteArray& text, int mostColumns)
{
    // The count starts again on each line. convert passes 65 for its 64 columns: a row of 64 cells
    // with outer bars has 65 separators and passes, while a 66th separator gives true.
    int separators = 0;
    for (const char c : text) {
        if (c == '\n')
            separators = 0;
        else if (c == '|' && ++separators > mostColumns)
            return true;
    }
    return false;
}

} // namespace

QString HTMLConverter::convert(const QString& markdown) const
{
    if (markdown.isEmpty())
        return {};
    // The extensions must be registered before they can be found by name below.
    cmark().cmark_gfm_core_extensions_ensure_registered();
    std::unique_ptr<cmark_parser, decltype(&::cmark_parser_free)> parser(cmark().cmark_parser_new(kTableSpans),
                                                                         cmark().cmark_parser_free);
    // Unpaired surrogates become U+FFFD (the UTF-8 encoder would write "?");
    // the parser replaces NUL itself.
    const QByteArray utf8 = withoutLoneSurrogates(markdown).toUtf8();
    // A row of n cells costs the parser time in n squared: a line of
    // thousands of cells would take seconds, so such a text's tables stay
    // text (a row has one separator more than it has cells).
    const bool tables = !hasOverwideLine(utf8, kMostTableColumns + 1);
    for (const char* name : {"table", "strikethrough", "tasklist"}) {
        if (!tables && std::strcmp(name, "table") == 0)
            continue;
        // An extension the library does not know is left out, and its syntax stays text. Attaching
        // has to come before the text is fed.
        if (cmark_syntax_extension* extension = cmark().cmark_find_syntax_extension(name))
            cmark().cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
    cmark().cmark_parser_feed(parser.get(), utf8.constData(), std::size_t(utf8.size()));
    std::unique_ptr<cmark_node, decltype(&::cmark_node_free)> document(cmark().cmark_parser_finish(parser.get()),
                                                                       cmark().cmark_node_free);
    if (!document)
        return {};
    const std::string html = Renderer(lineBreaks).render(document.get());
    return QString::fromUtf8(html.data(), qsizetype(html.size()));
}

} // namespace velm
