#pragma once

#include "platform/Pasteboard.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velm {

class ClipboardOwnWrites;
class CommandKeystrokes;
class UserActivity;

/// Works with the clipboard around synthetic copy and paste: reads what an
/// application copies (saving and restoring the user's clipboard around it),
/// and pastes a text through the Paste menu item or the paste chord. Contents
/// never reach the log, only their lengths. Main thread only.
class PasteboardManager {
public:
    enum class PasteType { keyboardShortcut, menuAction };
    /// A copy trigger; it reports failure by throwing.
    using Action = std::function<void()>;
    /// Presses the frontmost application's enabled Paste menu item; throws
    /// when there is none or it cannot be pressed.
    using MenuPaste = std::function<void()>;
    using Seconds = std::chrono::duration<double>;

    PasteboardManager(ClipboardOwnWrites& ownWrites, CommandKeystrokes& keystrokes, UserActivity& userActivity,
                      MenuPaste menuPaste = {});
    ~PasteboardManager();

    /// The text an application copies after the copy chord; none when the
    /// clipboard did not change within 0.1 s.
    QCoro::Task<std::optional<QString>> nextPasteboardContent(bool restore, Seconds restoreInterval);
    /// The same after a caller's trigger.
    QCoro::Task<std::optional<QString>> nextPasteboardContent(Action action, bool restore, Seconds restoreInterval);
    /// With restore on and no pause.
    QCoro::Task<std::optional<QString>> nextPasteboardContent(Action action);

    /// Pastes through the Paste menu item, falling back to the paste chord.
    QCoro::Task<void> pasteText(QString text, bool restore, Seconds restoreInterval);
    /// One attempt by one way; the answer says whether it pasted.
    QCoro::Task<bool> pasteText(QString text, PasteType type, bool restore, Seconds restoreInterval);

    static QString rawValue(PasteType type);

private:
    QCoro::Task<std::optional<QString>> readAfter(Action trigger, bool restore, Seconds restoreInterval);
    QCoro::Task<std::optional<QString>> waitForNewContent(Action trigger, qint64 baseline);
    bool performPaste(const QString& content, PasteType type);
    void restoreSavedItems(const std::vector<PasteboardItem>& items);
    void startLateCopyWatch(std::vector<PasteboardItem> saved);

    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace velm
