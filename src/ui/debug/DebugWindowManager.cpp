/*
 * Collects a snapshot of the user's context, one read after another, and publishes it as a whole.
 * The timer's firing starts a coroutine that fills a local DebugInfo and gives control back to the
 * event loop between reads; m_debugInfo is replaced only at the end, so readers never see a
 * half-filled one. m_snapshotRunning keeps a second run from starting, and the manager may be
 * deleted while a run is suspended.
 */
#include "ui/debug/DebugWindowManager.h"

#include "ui/debug/DebugContextReader.h"
#include "util/Logger.h"

#include "ui/debug/EventLoopTurn.h"

#include <QPointer>

#include <cmath>

namespace velm {

DebugWindowManager::DebugWindowManager(DebugContextReader& reader, Clock now, QObject* parent)
    : QObject(parent), m_reader(reader),
      m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
    m_debugInfo = DebugInfo::initial(m_now());
}

DebugWindowManager::~DebugWindowManager() = default;

void DebugWindowManager::startMonitoring()
{
    const bool was = isEnabled();
    m_timer = std::make_unique<QTimer>();
    // Seconds to whole milliseconds: 0.25 gives 250. A rate that rounds to 0 is raised to 1, since
    // a 0 ms timer would fire on every turn of the event loop.
    m_timer->setInterval(std::max(1, int(std::lround(m_refreshRate * 1000))));
    connect(m_timer.get(), &QTimer::timeout, this, &DebugWindowManager::timerFired);
    m_timer->start();
    // A restart at a new rate leaves the enabled state as it was, so only the step from off to on
    // is announced.
    if (!was)
        emit isEnabledChanged();
}

void DebugWindowManager::stopMonitoring()
{
    if (!m_timer)
        return;
    // Ends the firings only: a snapshot already waiting for a read still finishes and is
    // published.
    m_timer.reset();
    emit isEnabledChanged();
}

void DebugWindowManager::timerFired()
{
    // The same test stands in updateDebugInfo(), but only here are the skipped runs counted.
    if (m_snapshotRunning) {
        ++m_skippedFirings;
        return;
    }
    updateDebugInfo();
}

QCoro::Task<void> DebugWindowManager::updateDebugInfo()
{
    if (m_snapshotRunning)
        co_return;
    m_snapshotRunning = true;
    // Lives in the coroutine's frame, so it can still be asked after the manager is gone. Each
    // resumption has to test it before a member is touched.
    QPointer<DebugWindowManager> self(this);
    DebugContextReader& reader = m_reader;
    DebugInfo info = DebugInfo::initial(m_now());
    info.axPermissionGranted = reader.accessibilityEnabled();
    if (!info.axPermissionGranted) {
        info.errorMessage = QString::fromLatin1(DebugInfo::kPermissionMissing);
        m_debugInfo = info;
        // Cleared before the signal, so a slot may start the next snapshot at once.
        m_snapshotRunning = false;
        emit debugInfoChanged();
        co_return;
    }

    auto toElement = nextEventLoopTurn();
    co_await std::move(toElement);
    if (!self)
        co_return;
    auto readingElement = reader.focusedElement();
    const std::optional<DebugFocusedElement> element = co_await std::move(readingElement);
    if (!self)
        co_return;
    if (element) {
        info.focusedElementRole = element->role;
        info.focusedElementTitle = element->title;
        info.focusedElementValue = element->value;
        info.focusedElementDescription = element->description;
        info.focusedElementIsInput = element->isTextInput;
        info.focusedElementFrame = element->frame;
        info.textBeforeCursor = findCharacterBefore(element->text, element->selectionLocation);
    }

    auto toSelection = nextEventLoopTurn();
    co_await std::move(toSelection);
    if (!self)
        co_return;
    try {
        auto reading = reader.selectedText();
        info.selectedText = co_await std::move(reading);
    } catch (const std::exception& error) {
        // The error, never the text.
        logErrorMessage(QStringLiteral("Could not get selected text ") + QString::fromUtf8(error.what()));
        // A failed read costs only the selection; the run goes on with the application and the
        // clipboard.
        info.selectedText.reset();
    }
    if (!self)
        co_return;

    auto toApplication = nextEventLoopTurn();
    co_await std::move(toApplication);
    if (!self)
        co_return;
    auto readingApplication = reader.currentApplication();
    const std::optional<WorkspaceApplication> application = co_await std::move(readingApplication);
    if (!self)
        co_return;
    if (application) {
        info.activeApplicationName = application->name;
        info.activeApplicationURL = application->url;
        info.activeApplicationDomain = application->domain;
        auto lookup = reader.applicationRecord(*application);
        const std::optional<DebugApplicationRecord> record = co_await std::move(lookup);
        if (!self)
            co_return;
        if (record) {
            info.activeAppCategory = record->category;
            info.activeAppShortDescription = record->shortDescription;
            info.activeAppTextInputFormat = record->textInputFormat;
        }
    }

    info.activeApplicationPID = reader.frontmostProcessIdentifier();
    auto toClipboard = nextEventLoopTurn();
    co_await std::move(toClipboard);
    if (!self)
        co_return;
    const std::optional<QString> clipboard = reader.clipboardText();
    if (clipboard && !clipboard->isEmpty())
        info.clipboardContent = clipboard;
    info.clipboardChangeCount = reader.clipboardChangeCount();
    // Holds this snapshot's time, and stays unset when no text was copied in the last
    // kRecentClipboardSeconds.
    if (!reader.recentClipboardText(kRecentClipboardSeconds).isEmpty())
        info.clipboardLastUpdated = m_now();

    m_debugInfo = info;
    m_snapshotRunning = false;
    emit debugInfoChanged();
}

} // namespace velm
