#pragma once

#include "ui/stats/ComposerPasteWatch.h"
#include "ui/stats/SocialPostSharer.h"

#include <functional>

namespace velm {

class FocusedElementReader;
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

/// The web document that holds the keyboard focus in the frontmost
/// application: the focused element's nearest web area and its address.
/// Nothing is reported where no address can be read (accessibility off, a
/// browser that exposes none, a Wayland-native window).
class FocusedDocumentFinder final : public BrowserDocumentFinder {
public:
    explicit FocusedDocumentFinder(FocusedElementReader& reader) : m_reader(reader) {}
    void findDocuments(QObject* context, std::function<void(QVector<BrowserDocument>)> done) override;

private:
    FocusedElementReader& m_reader;
};

} // namespace velm
