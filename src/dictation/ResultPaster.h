#pragma once

#include "input/PasteClipboard.h"
#include "platform/Pasteboard.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace velm {

struct FocusedFieldSnapshot;

/// Key output and the landing check as the paste needs them. Main thread.
class PasteKeys {
public:
    virtual ~PasteKeys() = default;
    /// The paste chord with the key that types "v" in the current layout.
    /// False when no key could be sent (the desktop offers no route).
    virtual bool postPasteKeystroke() = 0;
    /// Types the text; characters the layout lacks may go through the
    /// clipboard, which the caller puts back (it owns the paste's restore).
    /// True when the clipboard was written on the way.
    virtual QCoro::Task<bool> typeText(QString text) = 0;
    virtual std::optional<FocusedFieldSnapshot> captureFocusedEditableField() = 0;
    /// True when the field kept its value and the focus for a quarter second.
    virtual QCoro::Task<bool> pasteDidNotLand(FocusedFieldSnapshot snapshot) = 0;
    /// How long after the paste chord the target may still be reading the
    /// clipboard; the clipboard is not written again before.
    virtual int pasteSettleMs() const { return 0; }
};

/// The settings a paste reads when it is asked for.
struct PasteSettings {
    QString clipboardBehaviour = QStringLiteral("bypass");
    bool clipboardHistoryEnabled = false;
    bool simulateKeypressesEnabled = false;
    double restoreClipboardTimeDelay = 1.0; ///< Seconds.
    bool autoPaste = true;                  ///< The mode's, else the global setting.
};

/// Where a dictation's text goes once it is fitted to the cursor. Main thread.
class TextPaste {
public:
    virtual ~TextPaste() = default;
    /// Queues the paste and returns at once. `delivered` runs once the text
    /// went out; it may never run when the paste is dropped.
    virtual void pasteResult(const QString& text, std::function<void()> delivered) = 0;
};

/// Puts a dictation's text into the focused application: typed or pasted,
/// with the user's clipboard put back afterwards and a still-pending restore
/// handed over to the next paste. Pastes run one after another in call order;
/// a typed text ends before the restore is armed, so the paster is the only
/// one that puts the user's clipboard back. Main thread only.
class ResultPaster : public QObject, public TextPaste {
    Q_OBJECT
public:
    ResultPaster(PasteClipboard& clipboard, PasteKeys& keys, std::function<PasteSettings()> settings,
                 QObject* parent = nullptr);
    ~ResultPaster() override;

    /// Reads the settings now and queues the paste; returns at once.
    /// `delivered` runs once the paste's keys went out (after the landing
    /// check) or the typing ended; with no automatic paste, once the text is
    /// on the clipboard.
    void pasteResult(const QString& text, std::function<void()> delivered = {}) override;
    bool hasPendingRestore() const { return bool(m_pending); }
    /// No paste is queued or running (a restore may still wait).
    bool isIdle() const { return !m_draining; }

Q_SIGNALS:
    /// The clipboard did not take a text that was to be pasted or left on
    /// it, so the text reached neither the target nor the clipboard.
    void clipboardRefusedText();

private:
    struct Job {
        QString text;
        bool restore = false;
        bool transient = false;
        bool simulateKeypresses = false;
        int delayMs = 0;
        bool autoPaste = false;
        std::function<void()> delivered;
    };
    struct PendingRestore {
        std::unique_ptr<QTimer> timer;
        std::vector<PasteboardItem> items;
    };
    QCoro::Task<void> drain();
    QCoro::Task<void> paste(Job job);
    void runRestore(std::vector<PasteboardItem> items);
    QCoro::Task<void> waitForPasteToSettle();

    PasteClipboard& m_clipboard;
    PasteKeys& m_keys;
    std::function<PasteSettings()> m_settings;
    std::deque<Job> m_jobs;
    bool m_draining = false;
    std::unique_ptr<PendingRestore> m_pending;
    /// Until then the target of the last paste chord may still read the clipboard.
    QDeadlineTimer m_pasteReading{0};
};

} // namespace velm
