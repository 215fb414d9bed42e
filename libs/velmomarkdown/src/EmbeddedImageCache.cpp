/*
 * Keeps images found by a provider, keyed by node ID or else by name, and drops them when the
 * provider's fingerprint changes.
 */
#include "velmomarkdown/EmbeddedImageCache.h"

namespace velmomarkdown {

std::optional<QImage> EmbeddedImageCache::image(const ImageEmbedReference& reference,
                                                const EmbeddedImageProvider& provider)
{
    const Fingerprint fingerprint = provider.fingerprint();
    if (!sameFingerprint(fingerprint, m_lastFingerprint)) {
        m_cache.clear();
        m_lastFingerprint = fingerprint;
    }
    const QString key = reference.nodeID ? uuidText(*reference.nodeID) : reference.name;
    if (const auto cached = m_cache.constFind(key); cached != m_cache.cend()) {
        return *cached;
    }
    std::optional<QImage> image = provider.image(reference.request());
    // A miss is not stored, so the next call for the same key asks the provider again.
    if (image) {
        m_cache.insert(key, *image);
    }
    return image;
}

} // namespace velmomarkdown
