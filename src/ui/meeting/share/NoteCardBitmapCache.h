#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace velm {

/// What a paper bitmap of the note card depends on.
struct NoteCardBitmapKey {
    QString title;
    QString markdown;
    std::optional<QString> subtitle;
    qreal titleTrailingInset = 0;
    bool dark = false;
    qreal scale = 1;
    bool operator==(const NoteCardBitmapKey&) const = default;
};

/// The one paper bitmap of the note card that the export panel and the
/// floating note panel share for their drags: a single entry, rendered
/// again only when the key differs from the stored one. The meeting views
/// own one and hand it to both panels. Main thread only.
class NoteCardBitmapCache {
public:
    using Renderer = std::function<QImage(const NoteCardBitmapKey&)>;

    /// `renderer` draws the bitmap; empty: render().
    explicit NoteCardBitmapCache(Renderer renderer = {});

    /// The bitmap for `key`; null when the renderer gave none (the stored
    /// entry then stays as it was).
    QImage image(const NoteCardBitmapKey& key);
    int renderCount() const { return m_renders; }

    /// The card at rest with square corners and no shadow, 131 x 177 points
    /// at `key.scale` pixels per point; null for a scale that is not
    /// positive or too large.
    static QImage render(const NoteCardBitmapKey& key);

private:
    Renderer m_renderer;
    std::optional<NoteCardBitmapKey> m_key;
    QImage m_image;
    int m_renders = 0;
};

} // namespace velm
