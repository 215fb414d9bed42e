#pragma once

#include "velmomarkdown/TextRange.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace velmomarkdown {

/// One web address found in running text, with the address it opens.
struct DetectedLink {
    TextRange range;
    QString url;
    friend bool operator==(const DetectedLink&, const DetectedLink&) = default;
};

/// Finds web addresses in plain text: links with an http, https or ftp
/// scheme, addresses starting with "www.", and bare host names under a known
/// top-level domain with an optional port and path ("example.com/a"). The
/// last two open over http. E-mail addresses, file names ("notes.txt") and
/// dotted words inside paths are not links. Trailing sentence punctuation
/// and unbalanced closing brackets stay outside the link. Pure; any thread.
namespace LinkDetector {
/// The links inside `range` of `text`, in text order.
std::vector<DetectedLink> links(QStringView text, TextRange range);
inline std::vector<DetectedLink> links(QStringView text)
{
    return links(text, {0, int(text.size())});
}
} // namespace LinkDetector

} // namespace velmomarkdown
