#pragma once

#include "velmomarkdown/EmbeddedImageProvider.h"

#include <QString>
#include <QStringView>
#include <QUuid>

#include <functional>
#include <optional>

namespace velmomarkdown {

/// A parsed image embed: "![[name]]", optionally "|UUID" and "|width".
struct ImageEmbedReference {
    /// Never empty in a parsed reference.
    QString name;
    std::optional<QUuid> nodeID;
    /// Points, greater than 0 when present.
    std::optional<double> requestedWidth;

    /// The text between the brackets: parts cut at "|" and trimmed; the first
    /// is the name (none when empty); then the first valid UUID is the node
    /// and the first number above 0 the width (read in the C locale whatever
    /// the process locale); other parts are ignored.
    static std::optional<ImageEmbedReference> parse(QStringView inner);
    /// A whole "![[...]]" text.
    static std::optional<ImageEmbedReference> parseToken(QStringView token);

    /// "![[name|UUID|width]]" without the absent parts; a whole width within
    /// the 64-bit range as an integer, else the shortest form that reads back.
    QString storageText() const;
    EmbeddedImageRequest request() const;

    /// Every parsable "![[...]]" of `text` replaced by `transform`'s text.
    static QString replacingEmbeds(QStringView text, const std::function<QString(const ImageEmbedReference&)>& transform);

    friend bool operator==(const ImageEmbedReference&, const ImageEmbedReference&) = default;
};

/// The upper-case text form of a UUID, as stored ids are written.
QString uuidText(const QUuid& uuid);

} // namespace velmomarkdown
