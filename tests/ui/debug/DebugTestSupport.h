#pragma once

#include "input/ClipboardManager.h"
#include "input/PasteboardItems.h"
#include "platform/fake/InMemoryPasteboard.h"
#include "support/EventLoop.h"
#include "ui/debug/DebugContextReader.h"
#include "ui/debug/DebugWindowManager.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QTimeZone>

#include <chrono>
#include <stdexcept>

namespace velm::test {

/// A clock the test moves by hand.
struct ManualClock {
    QDateTime now = QDateTime(QDate(2026, 12, 19), QTime(9, 0), QTimeZone::utc());
    void advance(qint64 ms) { now = now.addMSecs(ms); }
    qint64 ms() const { return now.toMSecsSinceEpoch(); }
};

/// What the application would read, set by the test; the clipboard reads go
/// to a real clipboard manager over an in-memory clipboard.
class FakeDebugReader final : public DebugContextReader {
public:
    explicit FakeDebugReader(ManualClock& clock) : clipboard(ownWrites, [&clock] { return clock.ms(); })
    {
        clipboard.poll();
    }

    bool enabled = true;
    std::optional<DebugFocusedElement> element;
    std::optional<QString> selection;
    bool selectionFails = false;
    std::optional<WorkspaceApplication> application;
    std::optional<DebugApplicationRecord> record;
    std::optional<qint32> pid;
    /// The application read waits this long (a browser's address read).
    int applicationDelayMs = 0;
    int snapshotsBegun = 0;
    int clipboardReads = 0;

    InMemoryPasteboard pasteboard;
    ClipboardOwnWrites ownWrites{pasteboard};
    ClipboardManager clipboard;

    /// Another program copies `text`; the manager notices it on the next turn.
    void copyElsewhere(const QString& text) { pasteboard.setForeignItems({textPasteboardItem(text)}); }

    bool accessibilityEnabled() override
    {
        ++snapshotsBegun;
        return enabled;
    }
    QCoro::Task<std::optional<DebugFocusedElement>> focusedElement() override
    {
        co_return std::optional<DebugFocusedElement>(element);
    }
    QCoro::Task<std::optional<QString>> selectedText() override
    {
        if (selectionFails)
            throw std::runtime_error("the element went away");
        co_return std::optional<QString>(selection);
    }
    QCoro::Task<std::optional<WorkspaceApplication>> currentApplication() override
    {
        const std::optional<WorkspaceApplication> answer = application;
        if (applicationDelayMs > 0) {
            auto waiting = QCoro::sleepFor(std::chrono::milliseconds(applicationDelayMs));
            co_await std::move(waiting);
        }
        co_return answer;
    }
    QCoro::Task<std::optional<DebugApplicationRecord>> applicationRecord(WorkspaceApplication) override
    {
        co_return std::optional<DebugApplicationRecord>(record);
    }
    std::optional<qint32> frontmostProcessIdentifier() override { return pid; }
    std::optional<QString> clipboardText() override
    {
        ++clipboardReads;
        return clipboard.readString(true);
    }
    qint64 clipboardChangeCount() override { return pasteboard.changeCount(); }
    QString recentClipboardText(int seconds) override { return clipboard.recentString(seconds); }
};

/// Takes one snapshot and waits for it: it reads in several turns of the event loop.
inline bool takeSnapshot(DebugWindowManager& manager)
{
    manager.updateDebugInfo();
    return waitUntil([&] { return !manager.isSnapshotRunning(); }, 5000);
}

} // namespace velm::test
