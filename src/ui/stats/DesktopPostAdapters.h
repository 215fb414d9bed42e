#pragma once

#include "ui/stats/ComposerPasteWatch.h"
#include "ui/stats/SocialPostSharer.h"

#include <functional>

namespace velm {

class Pasteboard;

/// Delayed calls on the Qt event loop.
class QtWatchTimer final : public WatchTimer {
public:
    void schedule(QObject* context, std::chrono::milliseconds delay, std::function<void()> call) override;
};

/// QDesktopServices (xdg-open on Linux desktops).
class DesktopUrlOpener final : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override;
};

/// The card as image/png on the system clipboard.
class PasteboardImage final : public ImagePasteboard {
public:
    explicit PasteboardImage(Pasteboard& pasteboard) : m_pasteboard(pasteboard) {}
    bool putImage(const QByteArray& png) override;
    bool holdsImage(const QByteArray& png) const override;

private:
    Pasteboard& m_pasteboard;
};

/// The paste chord through the application's key output.
class FunctionPasteChord final : public PasteChordOutput {
public:
    explicit FunctionPasteChord(std::function<bool()> send) : m_send(std::move(send)) {}
    bool sendPasteChord() override { return m_send && m_send(); }

private:
    std::function<bool()> m_send;
};

} // namespace velm
