#pragma once

#include "ui/stats/StatsFigures.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>

#include <chrono>
#include <functional>
#include <memory>

namespace velm {

/// A web document met in the accessibility tree of the desktop.
struct BrowserDocument {
    QString address;
    /// The document holds the keyboard focus inside the active window.
    bool focusedInActiveWindow = false;
};

/// Reads the web documents on screen. The read runs off the main thread;
/// `done` is called on the thread that asked.
class BrowserDocumentFinder {
public:
    virtual ~BrowserDocumentFinder() = default;
    virtual void findDocuments(QObject* context, std::function<void(QVector<BrowserDocument>)> done) = 0;
};

/// The clipboard as the watch needs it.
class ImagePasteboard {
public:
    virtual ~ImagePasteboard() = default;
    virtual bool putImage(const QByteArray& png) = 0;
    /// Whether the clipboard still holds exactly this image.
    virtual bool holdsImage(const QByteArray& png) const = 0;
};

/// Sends the paste chord (Ctrl+V) to whatever has the keyboard focus.
class PasteChordOutput {
public:
    virtual ~PasteChordOutput() = default;
    virtual bool sendPasteChord() = 0;
};

/// Delayed calls; tests advance a fake one by hand.
class WatchTimer {
public:
    virtual ~WatchTimer() = default;
    virtual void schedule(QObject* context, std::chrono::milliseconds delay, std::function<void()> call) = 0;
};

/// The counting rules of the composer watch, one call per half-second check.
class ComposerWatchSteps {
public:
    enum class Next { CheckAgain, Paste, End };

    static constexpr double kCheckSeconds = 0.5;
    static constexpr double kLimitSeconds = 120;
    static constexpr double kSecondPasteWindowSeconds = 5;
    static constexpr int kMostPastes = 2;

    Next afterCheck(bool composerOnScreen);
    Next afterPaste();

    double elapsed() const { return m_elapsed; }
    int pasteCount() const { return m_pasteCount; }

private:
    double m_elapsed = 0;
    int m_pasteCount = 0;
    bool m_pastedOnPage = false;
    double m_sincePaste = 0;
};

/// Watches for the post composer after the post page was opened and pastes
/// the card image into it: only when the composer is the focused document of
/// the active window and the clipboard still holds the image put there.
class ComposerPasteWatch : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        BrowserDocumentFinder& finder;
        ImagePasteboard& pasteboard;
        PasteChordOutput& keys;
        WatchTimer& timer;
        stats::SocialPostEndpoints endpoints;
    };

    static constexpr std::chrono::milliseconds kCheckInterval{500};
    static constexpr std::chrono::milliseconds kPasteDelay{1000};

    ComposerPasteWatch(Dependencies dependencies, QByteArray png, QObject* parent = nullptr);

    /// Without image data the watch ends at once: it never pastes what
    /// else the clipboard may hold.
    void start();
    /// Ends the watch; no paste follows.
    void stop();

    bool isRunning() const { return m_running; }
    int checks() const { return m_checks; }
    int pastes() const { return m_pastes; }

signals:
    void finished();

private:
    void scheduleCheck();
    void check();
    void applyCheck(const QVector<BrowserDocument>& documents);
    void paste();
    void finish();

    Dependencies m_deps;
    QByteArray m_png;
    ComposerWatchSteps m_steps;
    bool m_running = false;
    int m_checks = 0;
    int m_pastes = 0;
};

} // namespace velm
