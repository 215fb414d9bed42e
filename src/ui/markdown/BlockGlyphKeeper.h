#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QRectF>
#include <QTextDocument>

#include <list>
#include <unordered_map>
#include <vector>

class QTextBlock;

namespace velm {

/// Keeps the shaped glyphs of the blocks last painted between paints. Qt
/// drops a block's glyphs after laying it out or drawing it, so every paint
/// (a caret blink, a scroll) shaped each block it drew again, whole: with
/// hidden markers one screen shows several pieces of a long paragraph of
/// links. Qt itself drops kept glyphs when a block's text or formats change
/// or it is laid out again (a resize, a font change), so what is kept is
/// never stale. The blocks painted longest ago are let go past
/// `kMostKeptUnits` or `kMostKeptBlocks`; blocks that kept their glyphs
/// before they were painted are left as they are. Main thread only.
class BlockGlyphKeeper {
public:
    /// About two screens of a paragraph of links, whose markers are hidden.
    static constexpr int kMostKeptUnits = 128 * 1024;
    /// A few screens of short lines: each paint and edit walks the blocks kept.
    static constexpr size_t kMostKeptBlocks = 256;

    BlockGlyphKeeper() = default;
    ~BlockGlyphKeeper();
    BlockGlyphKeeper(const BlockGlyphKeeper&) = delete;
    BlockGlyphKeeper& operator=(const BlockGlyphKeeper&) = delete;

    /// Those of `blocks` of `document` that reach `shown` (document
    /// coordinates) were painted: their glyphs are kept. A document other
    /// than the last one lets go of that one's first.
    void painted(QTextDocument& document, const std::vector<QTextBlock>& blocks, const QRectF& shown);
    /// Lets go of every block kept.
    void releaseAll();
    /// The units of the blocks whose glyphs are kept.
    int keptUnits() const { return m_keptUnits; }

private:
    struct Kept {
        int position = 0;
        int length = 0;
    };
    void edited(int from, int removed, int added);
    void release(const Kept& kept);

    QPointer<QTextDocument> m_document;
    QMetaObject::Connection m_edits;
    /// Most recently painted first, found by position.
    std::list<Kept> m_kept;
    std::unordered_map<int, std::list<Kept>::iterator> m_byPosition;
    int m_keptUnits = 0;
};

} // namespace velm
