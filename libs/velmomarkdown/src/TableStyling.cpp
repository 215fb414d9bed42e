/*
 * Draws Markdown tables as pictures and emits the attribute runs that put them in place.
 * styleTables() goes through the table tokens in text order, parses each one, and either keeps the
 * source visible for an active table or asks renderTableImage() for a picture. The renderer gives
 * every cell its own text document, measures column widths first, then row heights at those
 * widths, then grid positions, and paints the same documents last. A picture wider than the
 * available width also gets scrolling attributes and an id.
 */
#include "velmomarkdown/MarkdownStyler.h"

#include "velmomarkdown/EditorFonts.h"
#include "velmomarkdown/InlineParser.h"
#include "velmomarkdown/Utf16Text.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace velmomarkdown {

using namespace MarkdownStyler;

namespace {

using Kind = InlineNode::Kind;

// Sizes are in logical units, before the device pixel ratio. A column takes its text width,
// kCellInset on both sides and one line, so 100 of text takes 125.
constexpr double kLineWidth = 1.0;
constexpr double kCellInset = 12.0;
// Added once to a row's height as the total for top and bottom, unlike kCellInset, which counts
// per side.
constexpr double kVerticalInset = 12.0;
constexpr double kTextTop = 6.0;
constexpr double kMinimumColumn = 16.0;
constexpr double kMaximumColumn = 320.0;

struct CellStyle {
    QFont body;
    QFont mono;
    QColor text;
    QColor codeBackground;
    QColor highlight;
    // Both pointers are borrowed for the length of a render. The theme must be set whenever latex
    // is, because appendNodes() dereferences it for the formula.
    const MarkdownEditorTheme* theme = nullptr;
    const LatexRenderer* latex = nullptr;
};

QTextCharFormat plainFormat(const QFont& font, const CellStyle& style)
{
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(style.text);
    return format;
}

// Inserts the nodes at the cursor, recursing into emphasis, strikethrough and highlight. `current`
// carries the bold and italic gathered so far, so nested text inherits them.
void appendNodes(const std::vector<InlineNode>& nodes, QStringView source, QTextCursor& cursor, const QFont& current,
                 const CellStyle& style, QTextDocument& document)
{
    for (const InlineNode& node : nodes) {
        const auto textOf = [&](TextRange r) { return source.sliced(r.location, r.length).toString(); };
        switch (node.kind) {
        case Kind::code: {
            QTextCharFormat format = plainFormat(style.mono, style);
            format.setBackground(style.codeBackground);
            cursor.insertText(textOf(node.content), format);
            break;
        }
        case Kind::emphasis: {
            // Traits add up and are never taken away: italic emphasis in a bold header cell gives
            // bold italic, while bold emphasis in a body cell gives bold alone.
            const bool bold = current.bold() || node.emphasis != EmphasisKind::italic;
            const bool italic = current.italic() || node.emphasis != EmphasisKind::bold;
            appendNodes(node.children, source, cursor, EditorFonts::addingTraits(style.body, bold, italic), style,
                        document);
            break;
        }
        case Kind::strikethrough:
        case Kind::highlight: {
            // The children are written first and the extra format is merged over their span
            // afterwards, so fonts set deeper down survive. A highlight does replace the
            // background of code inside it.
            const int start = cursor.position();
            appendNodes(node.children, source, cursor, current, style, document);
            if (cursor.position() > start) {
                QTextCursor span(&document);
                span.setPosition(start);
                span.setPosition(cursor.position(), QTextCursor::KeepAnchor);
                QTextCharFormat extra;
                if (node.kind == Kind::strikethrough) {
                    extra.setFontStrikeOut(true);
                } else {
                    extra.setBackground(style.highlight);
                }
                span.mergeCharFormat(extra);
            }
            break;
        }
        case Kind::inlineLatex: {
            const auto result =
                style.latex ? style.latex->render(textOf(node.content), EditorFonts::points(style.body), *style.theme)
                            : std::nullopt;
            // Without a renderer, a result or a usable image, the formula appears as its source
            // with delimiters.
            if (result && !result->image.isNull()) {
                // The insert position makes the name unique within this cell's document: each
                // image takes up a position, so the next formula gets a higher number.
                const QString name = QStringLiteral("latex:%1").arg(cursor.position());
                document.addResource(QTextDocument::ImageResource, QUrl(name), result->image);
                QTextImageFormat image;
                image.setName(name);
                image.setWidth(result->size.width());
                image.setHeight(result->size.height());
                cursor.insertImage(image);
            } else {
                cursor.insertText(textOf(node.range), plainFormat(current, style));
            }
            break;
        }
        case Kind::escape: cursor.insertText(textOf(node.content), plainFormat(current, style)); break;
        // The whole range is inserted, so links, images and wiki links show their Markdown source
        // in a cell.
        case Kind::text:
        case Kind::link:
        case Kind::image:
        case Kind::wikiLink:
        case Kind::imageEmbed: cursor.insertText(textOf(node.range), plainFormat(current, style)); break;
        }
    }
}

std::unique_ptr<QTextDocument> cellDocument(const QString& cell, const QFont& rowFont, const CellStyle& style)
{
    auto document = std::make_unique<QTextDocument>();
    // With no document margin the measured sizes cover the text alone; renderTableImage() adds the
    // padding itself.
    document->setDocumentMargin(0);
    document->setDefaultFont(rowFont);
    QTextCursor cursor(document.get());
    appendNodes(InlineParser::parse(cell), cell, cursor, rowFont, style, *document);
    return document;
}

double naturalWidth(QTextDocument& document)
{
    // A width of -1 lifts the wrapping limit, so the ideal width is that of the unwrapped text.
    // The result is held to 16 to 320: 40.2 becomes 41, and 400 becomes 320 and has to wrap.
    document.setTextWidth(-1);
    const double width = document.idealWidth();
    if (!std::isfinite(width)) {
        return kMinimumColumn;
    }
    return std::clamp(std::ceil(width), kMinimumColumn, kMaximumColumn);
}

double cellHeight(QTextDocument& document, double columnWidth, double minimum)
{
    // Lays the text out at its final column width, so this must run after the widths of all rows
    // have been compared.
    document.setTextWidth(std::max(columnWidth, 1.0));
    const double height = document.documentLayout()->documentSize().height();
    if (!std::isfinite(height)) {
        return minimum;
    }
    return std::max(std::ceil(height), minimum);
}

QColor lineColour(const MarkdownEditorTheme& theme, Appearance appearance, double alpha)
{
    QColor colour = theme.resolve(theme.mutedText, appearance).toRgb();
    colour.setAlphaF(float(alpha));
    return colour;
}

Qt::Alignment alignmentOf(TableAlignment alignment)
{
    switch (alignment) {
    case TableAlignment::center: return Qt::AlignHCenter;
    case TableAlignment::right: return Qt::AlignRight;
    case TableAlignment::left: break;
    }
    return Qt::AlignLeft;
}

int sourceHash(const char* version, const QString& text, int occurrence)
{
    // The seed belongs to the process, so ids must not be stored and compared in a later run. The
    // mask keeps the result non-negative as an int.
    const size_t seed = QHashSeed::globalSeed();
    return int(qHashMulti(seed, QLatin1StringView(version), text, occurrence) & 0x7fffffff);
}

} // namespace

TableImage MarkdownStyler::renderTableImage(const ParsedTable& table, const QFont& font,
                                            const MarkdownEditorTheme& theme, const QColor& codeBackground,
                                            const LatexRenderer* latex, Appearance appearance, double devicePixelRatio)
{
    CellStyle style;
    style.body = font;
    style.mono = EditorFonts::monospacedFont(EditorFonts::points(font));
    style.text = theme.resolve(theme.bodyText, appearance);
    style.codeBackground = codeBackground;
    style.highlight = theme.resolve(theme.highlightColor, appearance);
    style.theme = &theme;
    style.latex = latex;
    const QFont header = EditorFonts::addingTraits(font, true, false);
    const double L = std::ceil(EditorFonts::lineHeight(font));
    // A table with an empty header still gets one column, and the header counts as a row, so R is
    // at least 1 and rowHeights[0] exists.
    const int C = std::max<int>(1, int(table.header.size()));
    const int R = int(table.rows.size()) + 1;

    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Past what QImage can address the picture stays null and the table's
    // source visible; the smallest possible size decides before any cell is
    // laid out, so a pasted table of thousands of rows costs nothing.
    const auto allocatable = [ratio](double w, double h) {
        const double wide = std::ceil(w * ratio);
        // The limits apply to device pixels: at a ratio of 2, a height of 16384 becomes 32768 and
        // is refused. The last test bounds the bytes at four per pixel.
        const double high = std::ceil(h * ratio);
        return wide <= 32767 && high <= 32767 && wide * high * 4 <= double(std::numeric_limits<int>::max());
    };
    TableImage result;
    // The same sums as W and H below, taken with the narrowest columns and lowest rows. Change
    // both together, or this early test may refuse tables that would fit.
    if (!allocatable(C * (kMinimumColumn + 2 * kCellInset + kLineWidth) + kLineWidth,
                     R * (L + kVerticalInset + kLineWidth) + 2 * kLineWidth)) {
        result.columnWidths.assign(size_t(C), kMinimumColumn);
        result.rowHeights.assign(size_t(R), L + kVerticalInset);
        return result;
    }
    std::vector<std::vector<std::unique_ptr<QTextDocument>>> cells(static_cast<size_t>(R));
    for (int k = 0; k < R; ++k) {
        // Row 0 is the header, so body row k sits at index k - 1. row.value() gives an empty
        // string where a row is too short.
        const QStringList& row = k == 0 ? table.header : table.rows[size_t(k - 1)];
        for (int j = 0; j < C; ++j) {
            cells[size_t(k)].push_back(cellDocument(row.value(j), k == 0 ? header : font, style));
        }
    }
    result.columnWidths.assign(size_t(C), kMinimumColumn);
    for (auto& row : cells) {
        for (int j = 0; j < C; ++j) {
            result.columnWidths[size_t(j)] = std::max(result.columnWidths[size_t(j)], naturalWidth(*row[size_t(j)]));
        }
    }
    std::vector<std::vector<double>> heights(static_cast<size_t>(R));
    for (int k = 0; k < R; ++k) {
        // Starting from L keeps a row of empty cells one text line high.
        double tallest = L;
        for (int j = 0; j < C; ++j) {
            const double h = cellHeight(*cells[size_t(k)][size_t(j)], result.columnWidths[size_t(j)], L);
            heights[size_t(k)].push_back(h);
            tallest = std::max(tallest, h);
        }
        result.rowHeights.push_back(tallest + kVerticalInset);
    }
    // y[k] is the top of row k, just past the line above it. Two rows of height 32 give 1, 34 and
    // 67, and the bottom line makes H 68.
    std::vector<double> y{kLineWidth};
    for (int k = 0; k < R; ++k) {
        y.push_back(y.back() + result.rowHeights[size_t(k)] + kLineWidth);
    }
    // x[j] is the left edge of column j before its inset. Text widths of 100 and 50 give 1, 126
    // and 201; the last value already includes the right border, so it is W.
    std::vector<double> x{kLineWidth};
    for (int j = 0; j < C; ++j) {
        x.push_back(x.back() + result.columnWidths[size_t(j)] + 2 * kCellInset + kLineWidth);
    }
    const double W = x.back();
    const double H = y.back() + kLineWidth;
    result.size = QSizeF(W, H);

    if (!allocatable(W, H)) {
        return result;
    }
    QImage image(int(std::ceil(W * ratio)), int(std::ceil(H * ratio)), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return result;
    }
    // Set before the painter opens, so that all drawing below uses logical units. The fill is
    // needed because a new QImage holds uninitialised pixels.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const double lw = kLineWidth;
    painter.fillRect(QRectF(lw, lw, W - 2 * lw, result.rowHeights[0]), lineColour(theme, appearance, 0.12));
    // Shades every second body row, starting with the second one; row 0 has its own stronger fill.
    for (int k = 2; k < R; k += 2) {
        painter.fillRect(QRectF(lw, y[size_t(k)] + lw, W - 2 * lw, result.rowHeights[size_t(k)] - lw),
                         lineColour(theme, appearance, 0.035));
    }
    QPen pen(lineColour(theme, appearance, 0.72), lw);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(lw / 2, lw / 2, W - lw, H - lw));
    // x[j] lies just past the separator, so half a line back is its centre: for x[1] = 126 the
    // line runs at 125.5. The row lines below work the same way.
    for (int j = 1; j < C; ++j) {
        painter.drawLine(QPointF(x[size_t(j)] - lw / 2, 0), QPointF(x[size_t(j)] - lw / 2, H));
    }
    for (int k = 1; k < R; ++k) {
        painter.drawLine(QPointF(0, y[size_t(k)] - lw / 2), QPointF(W, y[size_t(k)] - lw / 2));
    }
    for (int k = 0; k < R; ++k) {
        for (int j = 0; j < C; ++j) {
            QTextDocument& cell = *cells[size_t(k)][size_t(j)];
            QTextOption option = cell.defaultTextOption();
            option.setAlignment(
                alignmentOf(table.alignments.size() > size_t(j) ? table.alignments[size_t(j)] : TableAlignment::left));
            option.setWrapMode(QTextOption::WordWrap);
            cell.setDefaultTextOption(option);
            // The alignment takes effect against a text width, so the final column width is set
            // again after the option.
            cell.setTextWidth(result.columnWidths[size_t(j)]);
            painter.save();
            painter.translate(x[size_t(j)] + kCellInset, y[size_t(k)] + lw + kTextTop);
            // The height is the cell's own, not the row's, so shorter cells stay at the top of
            // their row.
            const QRectF box(0, 0, result.columnWidths[size_t(j)], heights[size_t(k)][size_t(j)]);
            cell.drawContents(&painter, box);
            painter.restore();
        }
    }
    // The painter must let go of the image before it is moved out.
    painter.end();
    result.image = std::move(image);
    return result;
}

double MarkdownStyler::availableTableWidth(const StylingContext& context)
{
    if (!context.layout) {
        return 500;
    }
    const LayoutMetrics& m = *context.layout;
    // A container width that is zero, negative, not finite or at least 100000 is passed over for
    // the view width less both insets: 800 with insets of 20 gives 760.
    if (m.containerWidth > 0 && std::isfinite(m.containerWidth) && m.containerWidth < 100000) {
        return m.containerWidth;
    }
    const double view = m.viewWidth - 2 * m.horizontalInset;
    if (view > 0 && std::isfinite(view)) {
        return view;
    }
    return 500;
}

AttributeRuns MarkdownStyler::styleTables(const StylingContext& context)
{
    AttributeRuns runs;
    QHash<int, int> occurrences;
    const MarkdownEditorConfiguration& config = context.config();
    // Tables after the last dirty paragraph change no one's count: the list
    // runs in the text's order.
    int scopeEnd = int(context.text.size());
    if (context.paragraphScope) {
        scopeEnd = 0;
        for (const TextRange& r : *context.paragraphScope) {
            scopeEnd = std::max(scopeEnd, r.end());
        }
    }
    for (auto it = context.tokens().begin(), end = context.tokens().end(); it != end; ++it) {
        if (it.kind() != MarkdownTokenKind::table) {
            continue;
        }
        const int i = int(it.index());
        const MarkdownToken token = *it;
        // Stopping here relies on the tokens being in text order. Without a paragraph scope,
        // scopeEnd is the text length.
        if (token.range.location >= scopeEnd) {
            break;
        }
        const QString text = context.text.mid(token.range.location, token.range.length);
        const auto table = TableParser::parseTable(text);
        if (table) {
            // Counted for every parsed table, in scope or not, so identical
            // tables keep their ids whatever is restyled.
            const int key = sourceHash("table-overlay-v1", text, 0);
            occurrences.insert(key, occurrences.value(key, 0) + 1);
        }
        if (context.scope && !context.paragraphsInScope(token.range)) {
            continue;
        }
        TextAttributes spelling;
        spelling.spellingState = 0;
        // Pushed before the parse result is checked, so a table token that fails to parse gets
        // this spelling state too.
        runs.push_back({token.range, spelling});
        if (!table) {
            continue;
        }
        // The count already includes this table, hence the minus one: the first of two identical
        // tables is 0, the second 1.
        const int occurrence = occurrences.value(sourceHash("table-overlay-v1", text, 0)) - 1;
        if (context.activeTokenIndices.contains(i)) {
            TextAttributes plain;
            plain.foreground = config.theme.bodyText;
            plain.font = context.baseFont;
            runs.push_back({token.range, plain});
            // The pipe runs come after the run for the whole table, which covers the same
            // characters with the body colour.
            for (int u = token.range.location; u < token.range.end(); ++u) {
                if (context.text[u] == u'|') {
                    TextAttributes pipe;
                    pipe.foreground = config.theme.mutedText;
                    runs.push_back({{u, 1}, pipe});
                }
            }
            continue;
        }
        const auto paragraph = TokenQueries::soleParagraphRange(token.range, context.text);
        if (!paragraph || !context.inScope(*paragraph)) {
            continue;
        }
        const TableImage picture =
            renderTableImage(*table, context.baseFont, config.theme, context.codeBackgroundColor,
                             config.services.latex.get(), context.appearance, context.devicePixelRatio);
        // With no picture, no block is added and the table keeps its source.
        if (picture.image.isNull()) {
            continue;
        }
        const double w = picture.size.width();
        const double h = picture.size.height();
        const double available = availableTableWidth(context);
        const double spacing = context.baseDefaultLineHeight * 0.5;
        BlockPicture block;
        block.prefixEnd = token.range.location;
        block.contentRange = token.contentRange;
        block.markerRanges = {token.markerRanges.begin(), token.markerRanges.end()};
        block.text = text;
        block.imageBounds = QRectF(0, 0, w, h);
        block.paragraphSpacing = spacing;
        block.image = picture.image;
        block.paragraph.spacingBefore = std::max(0.0, spacing);
        block.paragraph.alignment = ParagraphGeometry::Alignment::left;
        block.paragraphRange = *paragraph;
        // Half a unit of tolerance keeps rounding from making a table scroll: with 500 available,
        // 500.4 is placed at its own width, while 501 advances by 500 and records 501 as its
        // natural width.
        if (w > available + 0.5) {
            block.anchorAdvance = available;
            block.lineHeight = h + 14;
            block.extraAttributes.scrollableNaturalWidth = w;
            // The occurrence goes into the id so that identical tables don't share one. The
            // counting key above leaves it at 0 because there equal texts have to meet.
            block.extraAttributes.scrollableSourceId = sourceHash("table-overlay-v2", text, occurrence);
            block.extraAttributes.scrollableTotalHeight = h + 14;
            block.extraAttributes.scrollableFullRange = *paragraph;
        } else {
            block.anchorAdvance = w;
            block.lineHeight = h;
        }
        appendRenderedBlockRuns(std::move(block), context, runs);
    }
    return runs;
}

} // namespace velmomarkdown
