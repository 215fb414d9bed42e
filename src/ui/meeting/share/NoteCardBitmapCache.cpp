/*
 * Draws the note card as a bitmap and keeps the last good result, so repeated calls with an equal
 * key share one rendering.
 */
#include "ui/meeting/share/NoteCardBitmapCache.h"

#include "ui/meeting/share/NoteCardFace.h"

#include <QPainter>

#include <cmath>

namespace velm {

NoteCardBitmapCache::NoteCardBitmapCache(Renderer renderer)
    : m_renderer(renderer ? std::move(renderer) : Renderer(&NoteCardBitmapCache::render))
{
}

QImage NoteCardBitmapCache::image(const NoteCardBitmapKey& key)
{
    // Every field of the key counts, so a change of scale or dark mode alone also renders again.
    if (m_key && *m_key == key)
        return m_image;
    ++m_renders;
    QImage rendered = m_renderer(key);
    if (rendered.isNull())
        return {};
    m_key = key;
    m_image = std::move(rendered);
    return m_image;
}

QImage NoteCardBitmapCache::render(const NoteCardBitmapKey& key)
{
    // Written as a negation so that a NaN scale is refused too.
    if (!(key.scale > 0) || key.scale > 8)
        return {};
    // Rounded up so a fractional scale cuts off no edge: 1.5 gives 197 x 266 pixels.
    const QSize pixels(int(std::ceil(NoteCardFace::kWidth * key.scale)),
                       int(std::ceil(NoteCardFace::kHeight * key.scale)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(key.scale);
    NoteCardFace face;
    face.title = key.title;
    face.subtitle = key.subtitle;
    face.lines = NoteCardPreview::lines(key.markdown, key.title);
    face.squareCorners = true;
    face.titleTrailingInset = key.titleTrailingInset;
    QPainter painter(&image);
    face.paint(painter, key.dark ? ColorScheme::dark : ColorScheme::light);
    return image;
}

} // namespace velm
