#include "ui/markdown/BlockGlyphKeeper.h"

#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>

namespace velm {

BlockGlyphKeeper::~BlockGlyphKeeper()
{
    QObject::disconnect(m_edits);
}

void BlockGlyphKeeper::painted(QTextDocument& document, const std::vector<QTextBlock>& blocks, const QRectF& shown)
{
    if (m_document != &document) {
        releaseAll();
        QObject::disconnect(m_edits);
        m_document = &document;
        m_edits = QObject::connect(&document, &QTextDocument::contentsChange,
                                   [this](int from, int removed, int added) { edited(from, removed, added); });
    }
    const QTextFrame* root = document.rootFrame();
    size_t painted = 0;
    for (const QTextBlock& block : blocks) {
        // A block not laid out yet has nothing to keep. Where a block stands
        // is read from its own layout: asking the document's lays out more.
        QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0) {
            continue;
        }
        const double top = layout->position().y();
        if (document.frameAt(block.position()) == root &&
            (top > shown.bottom() || top + layout->boundingRect().bottom() < shown.top())) {
            continue;
        }
        ++painted;
        const int position = block.position();
        if (const auto found = m_byPosition.find(position); found != m_byPosition.end()) {
            const auto kept = found->second;
            m_keptUnits += block.length() - kept->length;
            kept->length = block.length();
            m_kept.splice(m_kept.begin(), m_kept, kept);
            // A block split or joined at its start took over the place.
            layout->setCacheEnabled(true);
            continue;
        }
        if (layout->cacheEnabled()) {
            continue;
        }
        layout->setCacheEnabled(true);
        m_kept.push_front({position, block.length()});
        m_byPosition.emplace(position, m_kept.begin());
        m_keptUnits += block.length();
    }
    while ((m_keptUnits > kMostKeptUnits || m_kept.size() > kMostKeptBlocks) && m_kept.size() > painted) {
        release(m_kept.back());
        m_keptUnits -= m_kept.back().length;
        m_byPosition.erase(m_kept.back().position);
        m_kept.pop_back();
    }
}

void BlockGlyphKeeper::releaseAll()
{
    for (const Kept& kept : m_kept) {
        release(kept);
    }
    m_kept.clear();
    m_byPosition.clear();
    m_keptUnits = 0;
}

void BlockGlyphKeeper::edited(int from, int removed, int added)
{
    // A block that began inside the removed text was joined to the one
    // before it and went with its glyphs, unless only formats were written
    // there (as many units added as removed, the block still in place); the
    // blocks after move along.
    bool moved = false;
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        if (it->position > from && it->position <= from + removed &&
            (added != removed || m_document->findBlock(it->position).position() != it->position)) {
            m_keptUnits -= it->length;
            m_byPosition.erase(it->position);
            it = m_kept.erase(it);
            continue;
        }
        if (it->position > from + removed && added != removed) {
            it->position += added - removed;
            moved = true;
        }
        ++it;
    }
    if (moved) {
        m_byPosition.clear();
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
            m_byPosition.emplace(it->position, it);
        }
    }
}

void BlockGlyphKeeper::release(const Kept& kept)
{
    if (!m_document) {
        return;
    }
    const QTextBlock block = m_document->findBlock(kept.position);
    QTextLayout* layout = block.isValid() && block.position() == kept.position ? block.layout() : nullptr;
    if (!layout || !layout->cacheEnabled()) {
        return;
    }
    layout->setCacheEnabled(false);
    if (layout->lineCount() == 0) {
        return;
    }
    // Qt frees the glyphs of a layout it draws uncached: drawn clipped
    // away from all its lines, nothing is painted.
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    layout->draw(&painter, QPointF(0, 0), {}, QRectF(0, layout->position().y() - 1e6, 1, 1));
}

} // namespace velm
