#pragma once

#include <QByteArrayView>
#include <QString>

namespace velm {

/// Decodes UTF-8; each maximal ill-formed subpart becomes one U+FFFD, as the
/// Unicode Standard recommends. Well-formed text is unchanged. Any thread.
QString decodeUtf8Repairing(QByteArrayView bytes);

} // namespace velm
