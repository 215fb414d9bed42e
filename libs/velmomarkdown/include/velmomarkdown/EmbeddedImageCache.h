#pragma once

#include "velmomarkdown/EmbeddedImageProvider.h"
#include "velmomarkdown/ImageEmbedReference.h"

#include <QHash>
#include <QImage>
#include <QString>

#include <optional>

namespace velmomarkdown {

/// The images a provider returned, so that restyling after every edit does
/// not ask it again. Keyed by the node's UUID, else the name (not the width:
/// embeds of one image at two widths share it). Emptied whole when the
/// provider's fingerprint changes; a missing image is not remembered. The
/// styler that owns it uses it from the main thread only.
class EmbeddedImageCache {
public:
    std::optional<QImage> image(const ImageEmbedReference& reference, const EmbeddedImageProvider& provider);

private:
    QHash<QString, QImage> m_cache;
    Fingerprint m_lastFingerprint;
};

} // namespace velmomarkdown
