/*
 * Polls the browser documents until the post composer has focus, then sends the paste keys after a
 * short delay. ComposerWatchSteps decides after each check and each paste whether to go on, and
 * ComposerPasteWatch carries that out. One step schedules the next, so checks never overlap, and
 * finish ends the chain.
 */
#include "ui/stats/ComposerPasteWatch.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcComposerWatch, "velm.stats.composer")

namespace velm {

ComposerWatchSteps::Next ComposerWatchSteps::afterCheck(bool composerOnScreen)
{
    // Counts checks, not clock time: the limit of 120 is reached at check 240, and paste delays
    // and slow reads come on top.
    m_elapsed += kCheckSeconds;
    // Tested before the time limits, so a composer first seen on the last check still gets its
    // paste.
    if (composerOnScreen && !m_pastedOnPage)
        return m_pasteCount >= kMostPastes ? Next::End : Next::Paste;
    // After the first paste the watch goes on for ten checks (5 / 0.5) in case the composer closes
    // and comes back. After the second, the next check ends it.
    if (m_pasteCount == 1) {
        m_sincePaste += kCheckSeconds;
        if (m_sincePaste >= kSecondPasteWindowSeconds)
            return Next::End;
    } else if (m_pasteCount >= kMostPastes) {
        return Next::End;
    }
    if (m_elapsed >= kLimitSeconds)
        return Next::End;
    // A check without the composer clears the flag, which allows a second paste when it returns;
    // while it stays on screen nothing is pasted again.
    m_pastedOnPage = composerOnScreen;
    return Next::CheckAgain;
}

ComposerWatchSteps::Next ComposerWatchSteps::afterPaste()
{
    if (m_elapsed >= kLimitSeconds)
        return Next::End;
    ++m_pasteCount;
    m_pastedOnPage = true;
    m_sincePaste = 0;
    return Next::CheckAgain;
}

ComposerPasteWatch::ComposerPasteWatch(Dependencies dependencies, QByteArray png, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_png(std::move(png))
{
}

void ComposerPasteWatch::start()
{
    if (m_running)
        return;
    m_running = true;
    if (m_png.isEmpty()) {
        qCInfo(lcComposerWatch) << "No card image to paste; the composer is not watched";
        // Emits finished before start returns, so listeners have to be connected beforehand.
        finish();
        return;
    }
    scheduleCheck();
}

void ComposerPasteWatch::stop()
{
    if (m_running)
        finish();
}

void ComposerPasteWatch::scheduleCheck()
{
    QPointer<ComposerPasteWatch> self(this);
    m_deps.timer.schedule(this, kCheckInterval, [self] {
        // A call still pending after stop finds m_running false and does nothing.
        if (self && self->m_running)
            self->check();
    });
}

void ComposerPasteWatch::check()
{
    ++m_checks;
    QPointer<ComposerPasteWatch> self(this);
    m_deps.finder.findDocuments(this, [self](QVector<BrowserDocument> documents) {
        if (self && self->m_running)
            self->applyCheck(documents);
    });
}

void ComposerPasteWatch::applyCheck(const QVector<BrowserDocument>& documents)
{
    bool onComposer = false;
    for (const BrowserDocument& document : documents)
        onComposer = onComposer ||
                     (document.focusedInActiveWindow && stats::isComposerAddress(document.address, m_deps.endpoints));
    switch (m_steps.afterCheck(onComposer)) {
    case ComposerWatchSteps::Next::CheckAgain: scheduleCheck(); return;
    case ComposerWatchSteps::Next::End: finish(); return;
    case ComposerWatchSteps::Next::Paste: {
        QPointer<ComposerPasteWatch> self(this);
        // No check is scheduled during the delay; paste picks the chain up again.
        m_deps.timer.schedule(this, kPasteDelay, [self] {
            if (self && self->m_running)
                self->paste();
        });
        return;
    }
    }
}

void ComposerPasteWatch::paste()
{
    // Something the user copied since the share replaced the card: pasting
    // now would post the user's own clipboard.
    if (!m_deps.pasteboard.holdsImage(m_png)) {
        qCInfo(lcComposerWatch) << "The clipboard no longer holds the card image; nothing is pasted";
        finish();
        return;
    }
    if (m_deps.keys.sendPasteChord())
        ++m_pastes;
    else
        qCWarning(lcComposerWatch) << "The paste keys could not be sent";
    // A failed send also counts as an attempt here, so it is not repeated while the composer stays
    // on screen; m_pastes counts only sent chords.
    if (m_steps.afterPaste() == ComposerWatchSteps::Next::End)
        finish();
    else
        scheduleCheck();
}

void ComposerPasteWatch::finish()
{
    // Cleared before the signal, so a listener that calls stop does not trigger a second finished.
    m_running = false;
    emit finished();
}

} // namespace velm
