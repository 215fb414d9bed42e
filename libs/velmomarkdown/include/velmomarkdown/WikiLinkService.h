#pragma once

#include "velmomarkdown/TextRange.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace velmomarkdown {

/// The conversion between the stored form of wiki links and image embeds,
/// which carries hidden ids ("[[name|id]]", "![[name|UUID|320]]"), and the
/// display form the editor shows ("[[name]]", "![[name]]"), with a map from
/// each display link's range to what was hidden. Pure; any thread.
namespace WikiLinkService {

/// A display link's range: from its first "[" (or the "!") to after "]]".
struct RangeKey {
    int location = 0;
    int length = 0;
    friend bool operator==(const RangeKey&, const RangeKey&) = default;
};
inline size_t qHash(const RangeKey& key, size_t seed = 0)
{
    return ::qHashMulti(seed, key.location, key.length);
}

struct LinkMetadata {
    /// Everything after the first "|" of the stored link; none without one.
    std::optional<QString> id;
    /// The whole stored link in the stored text.
    TextRange storageRange;
    friend bool operator==(const LinkMetadata&, const LinkMetadata&) = default;
};

using LinkMap = QHash<RangeKey, LinkMetadata>;

/// The current title of the note with an id, if any.
using TitleLookup = std::function<std::optional<QString>(const QString& id)>;
/// The "NodeLinkID" attribute of the display text at a position, when it is text.
using NodeLinkIdAt = std::function<std::optional<QString>(int position)>;

/// The stored form: group 1 the name, group 2 the id part.
inline constexpr char16_t kStoragePattern[] = u"!?\\[\\[([^\\|\\]\\r\\n]*)(?:\\|([^\\]\\r\\n]+))?\\]\\]";
/// A display link not preceded by "!" (for embedders; the conversions scan by hand).
inline constexpr char16_t kDisplayPattern[] = u"(?<!!)\\[\\[([^\\]\\r\\n]*)\\]\\]";

struct Conversion {
    QString text;
    LinkMap links;
};

/// Stored text to display text. A title from `titleForId` replaces the
/// name when it is not empty and holds none of "|", "]", CR or LF.
Conversion displayText(QStringView stored, const TitleLookup& titleForId = {});
/// Display text back to stored text: a link's id comes from the
/// "NodeLinkID" attribute at the first unit of its name, else from `links`
/// under the link's range, else it has none.
Conversion storageText(QStringView display, const LinkMap& links, const NodeLinkIdAt& nodeLinkIdAt = {});

struct LinkSpan {
    int location = 0;
    int length = 0;
    bool isEmbed = false;
    friend bool operator==(const LinkSpan&, const LinkSpan&) = default;
};
/// The display-form links of a text in order.
std::vector<LinkSpan> linkSpans(QStringView text);

/// The id of a clicked link: the "NodeLinkID" attribute at the click when it
/// is text, else the link value when it is text, else none.
std::optional<QString> linkID(const QVariant& linkValue, const QVariant& nodeLinkIdAttribute);

/// A stored fragment holding one link: its display text and that link's id.
std::pair<QString, std::optional<QString>> displayFragment(QStringView storedFragment);
/// The caret after inserting the display form of `storedFragment` at `location`.
TextRange selectionAfterInsert(int location, QStringView storedFragment);

} // namespace WikiLinkService

} // namespace velmomarkdown
