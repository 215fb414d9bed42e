/*
 * Reads what a copy action puts on the clipboard and pastes text through it, optionally putting
 * the earlier contents back. Both paths share waitForNewContent, which runs a trigger and polls
 * until the change count moves from a baseline or the time runs out. A read restores through the
 * recorded own writes and, when nothing arrived in time, leaves a detached watch behind for a late
 * copy. A paste sends the text by menu action or key chord once the clipboard shows a change, then
 * restores without recording it.
 */
#include "input/PasteboardManager.h"

#include "input/CommandKeystrokes.h"
#include "input/PasteboardItems.h"
#include "platform/UserActivity.h"
#include "util/Logger.h"

#include <QCoroTimer>
#include <QElapsedTimer>

namespace velm {
namespace {

using namespace std::chrono_literals;

constexpr auto kContentWait = 100ms;
constexpr auto kContentPoll = 5ms;
constexpr auto kLateCopyWatch = 500ms;
constexpr auto kLateCopyPoll = 20ms;

QString lengthOf(const QString& text)
{
    return QStringLiteral("%1 characters").arg(text.size());
}

} // namespace

// What the detached late-copy watch needs; it outlives the manager safely.
struct PasteboardManager::Shared {
    // Held by reference, not owned: the shared pointer keeps this struct alive but not the objects
    // behind it, so the watch checks the alive flag before using them after a sleep.
    ClipboardOwnWrites& ownWrites;
    CommandKeystrokes& keystrokes;
    UserActivity& userActivity;
    MenuPaste menuPaste;
    bool alive = true;
};

PasteboardManager::PasteboardManager(ClipboardOwnWrites& ownWrites, CommandKeystrokes& keystrokes,
                                     UserActivity& userActivity, MenuPaste menuPaste)
    : m_shared(std::make_shared<Shared>(Shared{ownWrites, keystrokes, userActivity, std::move(menuPaste)}))
{
}

PasteboardManager::~PasteboardManager()
{
    m_shared->alive = false;
}

QString PasteboardManager::rawValue(PasteType type)
{
    return type == PasteType::menuAction ? QStringLiteral("menuAction") : QStringLiteral("keyboardShortcut");
}

QCoro::Task<std::optional<QString>> PasteboardManager::nextPasteboardContent(bool restore, Seconds restoreInterval)
{
    CommandKeystrokes& keystrokes = m_shared->keystrokes;
    co_return co_await readAfter(
        [&keystrokes] {
            // The throw is caught in waitForNewContent, so a chord that was not posted reads as no
            // content, and a requested restore still runs.
            if (!keystrokes.postCopy())
                throw std::runtime_error("the copy chord could not be posted");
        },
        restore, restoreInterval);
}

QCoro::Task<std::optional<QString>> PasteboardManager::nextPasteboardContent(Action action, bool restore,
                                                                             Seconds restoreInterval)
{
    co_return co_await readAfter(std::move(action), restore, restoreInterval);
}

QCoro::Task<std::optional<QString>> PasteboardManager::nextPasteboardContent(Action action)
{
    co_return co_await readAfter(std::move(action), true, Seconds(0));
}

QCoro::Task<std::optional<QString>> PasteboardManager::readAfter(Action trigger, bool restore, Seconds restoreInterval)
{
    logMessage(QStringLiteral("Getting next pasteboard content"));
    Pasteboard& pasteboard = m_shared->ownWrites.pasteboard();
    // Taken before the trigger runs, so a copy that lands at once is still seen as a change.
    const qint64 baseline = pasteboard.changeCount();
    PasteboardBackup backup;
    if (restore) {
        auto reading = pasteboard.backupAsync();
        backup = co_await reading;
    }
    // Nothing saved of a clipboard that held something: putting "nothing"
    // back would wipe the user's clipboard, so it is left as it is.
    if (restore && backup.failed()) {
        logErrorMessage(QStringLiteral("Skipping clipboard restore because the original contents were unavailable"));
        restore = false;
    }
    std::vector<PasteboardItem> saved = std::move(backup.items);
    const std::optional<QString> content = co_await waitForNewContent(std::move(trigger), baseline);
    if (restore) {
        if (restoreInterval > Seconds(0))
            co_await QCoro::sleepFor(std::chrono::duration_cast<std::chrono::milliseconds>(restoreInterval));
        // A backup that succeeded with no items stands for an empty clipboard, and
        // restoreSavedItems then clears it.
        restoreSavedItems(saved);
        // Only a missing copy needs the watch: a program slower than the 100 ms wait could still
        // write over the contents just restored. The items are moved here, after their last other
        // use.
        if (!content)
            startLateCopyWatch(std::move(saved));
    }
    co_return content;
}

QCoro::Task<std::optional<QString>> PasteboardManager::waitForNewContent(Action trigger, qint64 baseline)
{
    logMessage(QStringLiteral("Executing trigger action"));
    try {
        trigger();
    } catch (const std::exception& error) {
        logErrorMessage(QStringLiteral("Failed to execute trigger action: ") + QString::fromUtf8(error.what()));
        co_return std::nullopt;
    }
    Pasteboard& pasteboard = m_shared->ownWrites.pasteboard();
    QElapsedTimer clock;
    clock.start();
    while (true) {
        // The clock is read first, so a change first noticed at 100 ms or later counts as none.
        if (clock.elapsed() >= kContentWait.count()) {
            logMessage(QStringLiteral("pollTask timeout"));
            co_return std::nullopt;
        }
        if (pasteboard.changeCount() != baseline) {
            const QString text = pasteboard.text();
            logMessage(QStringLiteral("New Pasteboard content: ") + lengthOf(text));
            co_return text;
        }
        co_await QCoro::sleepFor(kContentPoll);
    }
}

void PasteboardManager::restoreSavedItems(const std::vector<PasteboardItem>& items)
{
    ClipboardOwnWrites& ownWrites = m_shared->ownWrites;
    // Having no items goes through a clear instead, and the count is recorded by hand because
    // restoreItems, which otherwise does so, is not called.
    if (items.empty()) {
        ownWrites.pasteboard().clear();
        ownWrites.recordOwnChange(ownWrites.pasteboard().changeCount());
        return;
    }
    ownWrites.restoreItems(items);
}

void PasteboardManager::startLateCopyWatch(std::vector<PasteboardItem> saved)
{
    // Detached: runs on the main thread's event loop after this call returns.
    [](std::shared_ptr<Shared> shared, std::vector<PasteboardItem> items) -> QCoro::Task<> {
        // Shared state and items arrive as parameters, not captures: a coroutine keeps its
        // parameters in its own frame, while the lambda object is gone once the starting statement
        // ends.
        Pasteboard& pasteboard = shared->ownWrites.pasteboard();
        const qint64 baseline = pasteboard.changeCount();
        QElapsedTimer sinceRestore;
        sinceRestore.start();
        while (sinceRestore.elapsed() < kLateCopyWatch.count()) {
            co_await QCoro::sleepFor(kLateCopyPoll);
            if (!shared->alive)
                co_return;
            if (pasteboard.changeCount() == baseline)
                continue;
            // Another write recorded by the application since the restore ends the watch, as
            // putting the old items back would wipe it.
            if (shared->ownWrites.isOwnChange())
                co_return;
            // A change after the restore is the late copy only if the user has not touched keyboard or
            // pointer since: otherwise it may be the user's own copy, which must never be overwritten.
            const auto idle = shared->userActivity.timeSinceLastInput();
            // With 200 ms since the restore, an idle time of 300 ms means the last input came
            // before it and the change is taken as the late copy; 50 ms means the user acted after
            // it. An unknown idle time counts as input.
            if (!idle || idle->count() < sinceRestore.elapsed()) {
                logMessage(QStringLiteral("Clipboard changed after the restore with user input since, leaving it"));
                co_return;
            }
            logMessage(QStringLiteral("Copy landed after the clipboard was restored, restoring again"));
            if (items.empty()) {
                pasteboard.clear();
                shared->ownWrites.recordOwnChange(pasteboard.changeCount());
            } else {
                shared->ownWrites.restoreItems(items);
            }
            // One repair only; a further change is left alone.
            co_return;
        }
        logMessage(QStringLiteral("pollTask timeout"));
    }(m_shared, std::move(saved));
}

QCoro::Task<void> PasteboardManager::pasteText(QString text, bool restore, Seconds restoreInterval)
{
    const bool pasted = co_await pasteText(text, PasteType::menuAction, restore, restoreInterval);
    // By now the first attempt has finished its own wait and restore, so the second starts afresh
    // with its own backup and write.
    if (!pasted) {
        logMessage(QStringLiteral("Falling back to keyboard shortcut paste"));
        co_await pasteText(text, PasteType::keyboardShortcut, restore, restoreInterval);
    }
}

QCoro::Task<bool> PasteboardManager::pasteText(QString text, PasteType type, bool restore, Seconds restoreInterval)
{
    logMessage(QStringLiteral("Starting to paste text by ") + rawValue(type));
    Pasteboard& pasteboard = m_shared->ownWrites.pasteboard();
    std::vector<PasteboardItem> saved;
    if (restore) {
        auto reading = pasteboard.backupAsync();
        PasteboardBackup backup = co_await reading;
        saved = std::move(backup.items);
    }
    QElapsedTimer clock;
    clock.start();
    logMessage(QStringLiteral("Getting next pasteboard content"));
    const qint64 baseline = pasteboard.changeCount();
    const std::optional<QString> content = co_await waitForNewContent(
        [&pasteboard, text] {
            // Empty text writes nothing, so this trigger makes no change for the wait to find.
            if (!text.isEmpty())
                pasteboard.writeItems({textPasteboardItem(text)}, false);
        },
        baseline);
    logMessage(QStringLiteral("Time taken to copy text to pasteboard: %1 seconds")
                   .arg(QString::asprintf("%.4f", double(clock.nsecsElapsed()) / 1e9)));
    bool answer = false;
    if (content && !content->isEmpty())
        answer = performPaste(*content, type);
    else
        logErrorMessage(QStringLiteral("Failed to copy text to pasteboard"));
    if (restore) {
        if (restoreInterval > Seconds(0))
            co_await QCoro::sleepFor(std::chrono::duration_cast<std::chrono::milliseconds>(restoreInterval));
        // An empty backup leaves the pasted text in place here, unlike restoreSavedItems, which
        // clears the clipboard.
        restorePasteboardItems(pasteboard, saved);
    }
    co_return answer;
}

bool PasteboardManager::performPaste(const QString& content, PasteType type)
{
    if (type == PasteType::menuAction) {
        try {
            // Thrown inside the try so that a missing callback takes the same logged path to
            // false, which lets the caller fall back to the key chord.
            if (!m_shared->menuPaste)
                throw std::runtime_error("no Paste menu item");
            m_shared->menuPaste();
        } catch (const std::exception& error) {
            logErrorMessage(QStringLiteral("Failed to paste via menu action: ") + QString::fromUtf8(error.what()));
            return false;
        }
        logMessage(QStringLiteral("Pasted text via menu action: ") + lengthOf(content));
        return true;
    }
    m_shared->keystrokes.postPaste();
    logMessage(QStringLiteral("Pasted text via keyboard shortcut: ") + lengthOf(content));
    return true;
}

} // namespace velm
