#pragma once

#include <QString>

namespace velm {

/// The body a rich text view shows: an empty spacer of `topPadding` whole
/// pixels (none at 0 or less, or not finite), then `body` with its bare web
/// addresses linked.
QString composeHtmlBody(const QString& body, double topPadding);

/// Turns bare http and https addresses in HTML text into links, except
/// inside links, code and pre elements. The address runs up to white space,
/// an angle bracket, a quote or ")", so a trailing full stop stays in it.
/// Linear in the size of the text.
QString linkBareAddresses(const QString& html);

} // namespace velm
