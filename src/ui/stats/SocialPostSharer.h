#pragma once

#include "ui/stats/ComposerPasteWatch.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

namespace velm {

/// Opens an address with the desktop's default handler (xdg-open).
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool openUrl(const QUrl& url) = 0;
};

/// "Share on X": the card on the clipboard, the post page in the browser and
/// one composer watch at a time (a new share ends the watch before it).
class SocialPostSharer : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        BrowserDocumentFinder& finder;
        ImagePasteboard& pasteboard;
        PasteChordOutput& keys;
        WatchTimer& timer;
        UrlOpener& opener;
        stats::SocialPostEndpoints endpoints;
    };

    explicit SocialPostSharer(Dependencies dependencies, QObject* parent = nullptr);

    /// False when the post page's address cannot be formed: nothing happens then.
    bool share(const QByteArray& png, bool isAllTime);
    ComposerPasteWatch* currentWatch() const { return m_watch; }

private:
    Dependencies m_deps;
    QPointer<ComposerPasteWatch> m_watch;
};

} // namespace velm
