#pragma once

#include <QImage>
#include <QString>
#include <QVariant>

#include <optional>

namespace velmomarkdown {

/// A service's fingerprint: a value that changes whenever the service's
/// answers may have changed. Two are equal when they hold equal values of
/// the same type.
using Fingerprint = QVariant;
inline bool sameFingerprint(const Fingerprint& a, const Fingerprint& b)
{
    return a.isValid() && b.isValid() && a.metaType() == b.metaType() && a == b;
}

/// What an image embed asks its provider for.
struct EmbeddedImageRequest {
    QString name;
    /// The embed's node id (a UUID's text form), none when it carries none.
    std::optional<QString> id;
    std::optional<double> requestedWidth;

    friend bool operator==(const EmbeddedImageRequest&, const EmbeddedImageRequest&) = default;
};

/// The embedder's images behind image embeds. Main thread only; answers
/// without waiting for other main-thread work.
class EmbeddedImageProvider {
public:
    virtual ~EmbeddedImageProvider() = default;
    virtual std::optional<QImage> image(const EmbeddedImageRequest& request) const = 0;
    virtual Fingerprint fingerprint() const = 0;
};

/// Shows no images.
class NoOpEmbeddedImageProvider final : public EmbeddedImageProvider {
public:
    std::optional<QImage> image(const EmbeddedImageRequest&) const override { return std::nullopt; }
    Fingerprint fingerprint() const override { return Fingerprint(0); }
};

} // namespace velmomarkdown
