/*
 * Turns an agent identifier into a square logo painted with QPainter. The identifier is first
 * tested for the badge and otherwise mapped to an asset name, which is the key into one table of
 * glyph files and colours; paintGlyph then tints the glyph and draws it over the tile. The widget
 * holds nothing but its identifier and hands it to the static paint on each paint event, so other
 * code can draw the same logo without a widget.
 */
#include "ui/content/AgentLogo.h"

#include "ui/kit/SymbolIcons.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace velm {

namespace {

/// The artwork behind an asset: a simple-icons glyph on the brand's tile, or
/// a letter where the set has no glyph.
struct Artwork {
    // Null sends paintGlyph straight to its terminal symbol; otherwise this is the bare name, to
    // which the folder and ".svg" are added when it is loaded.
    const char* glyphFile = nullptr; ///< in :/velm/logos/simple-icons/
    QChar letter;
    QColor tile;
    QColor glyph;
};

// The keys must match the strings returned by assetName and the badge key used in paint.
// QHash::value gives a default Artwork for an absent key, with no glyph and invalid colours, so a
// mismatch shows up as a missing tile rather than an error.
const QHash<QString, Artwork>& artwork()
{
    static const QHash<QString, Artwork> table{
        {QStringLiteral("Agents/agentOpencode"), {"opencode", u'O', QColor(0x21, 0x1E, 0x1E), Qt::white}},
        {QStringLiteral("Agents/agentClaudeCode"), {"claudecode", u'C', QColor(0xD9, 0x77, 0x57), Qt::white}},
        {QStringLiteral("Agents/agentCodex"), {nullptr, u'C', QColor(0x10, 0x10, 0x10), Qt::white}},
        {QStringLiteral("Agents/agentCursor"), {"cursor", u'C', QColor(0x14, 0x12, 0x0B), Qt::white}},
        {QStringLiteral("Agents/agentPi"), {"pi", u'P', QColor(0x1B, 0x1B, 0x1F), Qt::white}},
        {QStringLiteral("Agents/agentGrok"), {nullptr, u'G', QColor(0x00, 0x00, 0x00), Qt::white}},
        {QStringLiteral("Agents/agentGrokBot"), {nullptr, u'G', QColor(0x3A, 0x3A, 0x40), Qt::white}},
        {QStringLiteral("Agents/agentDeepseek"), {"deepseek", u'D', QColor(0x4D, 0x6B, 0xFE), Qt::white}},
        {QStringLiteral("providerOpenAI"), {nullptr, u'O', Qt::transparent, Qt::white}},
    };
    return table;
}

// The largest square that fits, sharing the frame's centre: a 40 by 20 frame at the origin gives a
// side of 20 placed at x 10, y 0.
QRectF centredSquare(const QRectF& frame)
{
    const qreal side = std::min(frame.width(), frame.height());
    return {frame.center().x() - side / 2, frame.center().y() - side / 2, side, side};
}

/// The glyph (or letter) in `color`, filling `square`.
void paintGlyph(QPainter& painter, const QRectF& square, const Artwork& art, const QColor& color)
{
    if (square.isEmpty())
        return;
    if (art.glyphFile) {
        // The glyph is rasterised at device resolution to stay sharp on dense screens. A 12.8 unit
        // square at ratio 2 asks for 25.6 pixels, rounded to 26; the lower bound of one pixel
        // keeps a tiny square from producing a null image.
        const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1;
        const QSize pixels = (square.size() * scale).toSize().expandedTo(QSize(1, 1));
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QSvgRenderer renderer(QStringLiteral(":/velm/logos/simple-icons/%1.svg").arg(QLatin1String(art.glyphFile)));
        if (renderer.isValid()) {
            QPainter glyph(&image);
            glyph.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            renderer.render(&glyph, QRectF(QPointF(0, 0), QSizeF(pixels)));
            // SourceIn keeps the alpha already drawn and replaces its colour, so the fill tints
            // the glyph's shape whatever colours the SVG has. It must follow the render, and the
            // image has to start transparent or the whole square would be filled.
            glyph.setCompositionMode(QPainter::CompositionMode_SourceIn);
            glyph.fillRect(image.rect(), color);
            glyph.end();
            image.setDevicePixelRatio(scale);
            painter.drawImage(square, image);
            return;
        }
    }
    // No mark of its own: a drawn one (a terminal, where agents run), never a letter.
    const qreal inset = square.height() * 0.08;
    // Reached both without a glyph file and when the SVG fails to load, so a broken resource still
    // leaves a visible mark.
    SymbolIcons::paint(painter, square.adjusted(inset, inset, -inset, -inset), QStringLiteral("terminal.fill"), color);
}

} // namespace

AgentLogo::AgentLogo(const QString& agent, QWidget* parent) : WidgetBase(parent), m_agent(agent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AgentLogo::setAgent(const QString& agent)
{
    if (agent == m_agent)
        return;
    m_agent = agent;
    update();
}

// Falls back to the opencode asset for an empty or unknown identifier, so the result is a key of
// the artwork table in each case. The badge identifiers are not handled here and would get that
// fallback too.
QString AgentLogo::assetName(const QString& agent)
{
    if (agent == QLatin1String("claude-code") || agent == QLatin1String("claudecode"))
        return QStringLiteral("Agents/agentClaudeCode");
    if (agent == QLatin1String("codex"))
        return QStringLiteral("Agents/agentCodex");
    if (agent == QLatin1String("cursor"))
        return QStringLiteral("Agents/agentCursor");
    if (agent == QLatin1String("pi"))
        return QStringLiteral("Agents/agentPi");
    if (agent == QLatin1String("grok"))
        return QStringLiteral("Agents/agentGrok");
    if (agent == QLatin1String("grok-bot"))
        return QStringLiteral("Agents/agentGrokBot");
    if (agent == QLatin1String("deepseek") || agent == QLatin1String("deepseek-harness") || agent == QLatin1String("dsh"))
        return QStringLiteral("Agents/agentDeepseek");
    return QStringLiteral("Agents/agentOpencode");
}

// Kept by hand alongside the artwork table: an asset added there needs its name here as well.
QStringList AgentLogo::assetNames()
{
    return {QStringLiteral("Agents/agentOpencode"), QStringLiteral("Agents/agentClaudeCode"),
            QStringLiteral("Agents/agentCodex"),    QStringLiteral("Agents/agentCursor"),
            QStringLiteral("Agents/agentPi"),       QStringLiteral("Agents/agentGrok"),
            QStringLiteral("Agents/agentGrokBot"),  QStringLiteral("Agents/agentDeepseek"),
            QStringLiteral("providerOpenAI")};
}

bool AgentLogo::isOpenAIBadge(const QString& agent)
{
    return agent == QLatin1String("chatgpt") || agent == QLatin1String("openai");
}

void AgentLogo::paint(QPainter& painter, const QRectF& frame, const QString& agent)
{
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    // This test has to come before assetName, which does not know the badge identifiers. The badge
    // colours the full frame, while the other logos colour just the centred square and leave the
    // rest of an oblong frame untouched.
    if (isOpenAIBadge(agent)) {
        // Black under the whole frame, the white mark at 62% in the middle.
        painter.fillRect(frame, Qt::black);
        const QRectF square = centredSquare(frame);
        // Half of the remaining 38% goes on each side: a square of 20 gets an inset of 3.8 and a
        // mark of 12.4.
        const qreal inset = square.width() * (1 - 0.62) / 2;
        paintGlyph(painter, square.adjusted(inset, inset, -inset, -inset), artwork().value(QStringLiteral("providerOpenAI")),
                   Qt::white);
    } else {
        const Artwork art = artwork().value(assetName(agent));
        const QRectF square = centredSquare(frame);
        painter.fillRect(square, art.tile);
        // With 18% taken from each side the glyph keeps 64% of the tile: 12.8 of 20.
        const qreal inset = square.width() * 0.18;
        paintGlyph(painter, square.adjusted(inset, inset, -inset, -inset), art, art.glyph);
    }
    painter.restore();
}

void AgentLogo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_agent);
}

} // namespace velm
