/*
 * Runs one share: forms the address, puts the card on the clipboard, opens the page and starts a
 * watch that deletes itself when finished.
 */
#include "ui/stats/SocialPostSharer.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPostSharer, "velm.stats.post")

namespace velm {

SocialPostSharer::SocialPostSharer(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

bool SocialPostSharer::share(const QByteArray& png, bool isAllTime)
{
    const QUrl url = stats::shareIntentUrl(isAllTime, m_deps.endpoints);
    // Checked first, so a failure leaves the clipboard and any running watch untouched.
    if (!url.isValid())
        return false;
    // The old watch is stopped before the clipboard changes under it.
    if (m_watch) {
        m_watch->stop();
        m_watch->deleteLater();
    }
    if (!png.isEmpty() && !m_deps.pasteboard.putImage(png))
        qCWarning(lcPostSharer) << "The clipboard did not take the card image";
    if (!m_deps.opener.openUrl(url))
        qCWarning(lcPostSharer) << "The post page could not be opened";
    m_watch = new ComposerPasteWatch({m_deps.finder, m_deps.pasteboard, m_deps.keys, m_deps.timer, m_deps.endpoints},
                                     png, this);
    // The watch is also its own connection context.
    ComposerPasteWatch* watch = m_watch;
    connect(watch, &ComposerPasteWatch::finished, watch, &QObject::deleteLater);
    watch->start();
    return true;
}

} // namespace velm
