// The notes reaching a meeting window: partial texts revealed a few
// characters per tick, the completion sequence, and failures ending quietly.
#include "ui/meeting/MeetingViewModel.h"

#include "meeting/notes/MeetingSummaryCleanup.h"
#include "util/Logger.h"

#include <cmath>

namespace velm {

namespace {

/// A line that is neither blank nor a heading decides that a summary says something.
bool summaryBodyHasContent(const QString& body)
{
    const auto lines = body.split(u'\n', Qt::SkipEmptyParts);
    for (const auto& line : lines) {
        qsizetype start = 0;
        qsizetype end = line.size();
        while (start < end && (line[start] == u' ' || line[start] == u'\t'))
            ++start;
        while (end > start && (line[end - 1] == u' ' || line[end - 1] == u'\t'))
            --end;
        if (start == end)
            continue;
        return line[start] != u'#';
    }
    return false;
}

qsizetype commonPrefixLength(const QString& a, const QString& b)
{
    const qsizetype limit = std::min(a.size(), b.size());
    qsizetype n = 0;
    while (n < limit && a[n] == b[n])
        ++n;
    // Never split a surrogate pair.
    if (n > 0 && n < a.size() && a[n - 1].isHighSurrogate())
        --n;
    return n;
}

} // namespace

// Takes the whole text so far on each call, not a fragment. The first call with content stores the
// old name and body, empties the body and starts the completion sequence; while that stored pair
// exists, later calls only move the reveal's target.
void MeetingViewModel::applySummary(const QString& text)
{
    const auto [title, body] = MeetingSummaryCleanup::splitTitle(text);
    if (m_streamingSummaryRestore) {
        // The stored name tells whether the meeting had one before streaming. Only if it had none
        // may a title that is still growing replace the name again.
        if (!title.isEmpty() && m_streamingSummaryRestore->first.isEmpty() && m_session.name != title)
            updateSession([&](MeetingSession& s) { s.name = title; });
        streamSummary(body);
        return;
    }
    if (!summaryBodyHasContent(body) || m_summaryStatus == SummaryStatus::ready)
        return;
    // Must be stored before the name and body change below, since restoreStreamedSummary() puts
    // back exactly this pair.
    m_streamingSummaryRestore = std::pair{m_session.name, m_session.summaryBody};
    setIsStreamingSummary(true);
    if (!title.isEmpty() && m_session.name.isEmpty())
        updateSession([&](MeetingSession& s) { s.name = title; });
    updateSession([](MeetingSession& s) { s.summaryBody.clear(); });
    streamSummary(body);
    completeSummary();
}

void MeetingViewModel::streamSummary(const QString& target)
{
    // The reveal only appends, so the shown text must be a prefix of the target. If "Ship Monday"
    // is shown and the target becomes "Ship Tuesday", the body is cut to "Ship " and typed on from
    // there.
    if (!target.startsWith(m_session.summaryBody)) {
        const qsizetype keep = commonPrefixLength(m_session.summaryBody, target);
        updateSession([&](MeetingSession& s) { s.summaryBody.truncate(keep); });
    }
    m_streamedSummaryTarget = target;
    // A running timer picks up the new target on its next tick; a second one would double the
    // pace.
    if (!m_streamRevealTimer)
        scheduleRevealTick();
}

void MeetingViewModel::scheduleRevealTick()
{
    // Each tick schedules the next, also while the shown text has caught up, so the timer idles
    // until more text arrives or the reveal is stopped.
    m_streamRevealTimer = schedule(kRevealInterval, [this] {
        // The tick may stop the reveal; only a still running one goes on.
        auto current = m_streamRevealTimer;
        advanceSummaryReveal();
        // The handle differs if the tick cancelled the timer or a session change it caused started
        // another; scheduling then would revive a stopped reveal or run two.
        if (m_streamRevealTimer && m_streamRevealTimer == current)
            scheduleRevealTick();
    });
}

void MeetingViewModel::advanceSummaryReveal()
{
    const qsizetype shown = m_session.summaryBody.size();
    const double remaining = double(m_streamedSummaryTarget.size() - shown);
    if (remaining < 1) {
        // Caught up with a final text, the reveal ends, the stored pair is dropped as no longer
        // needed and the window unlocks. Without the final flag more text may come, so everything
        // stays as it is.
        if (streamedSummaryIsFinal) {
            stopSummaryReveal();
            m_streamingSummaryRestore.reset();
            setIsStreamingSummary(false);
            setLocked(false);
        }
        return;
    }
    // Shows a fifteenth of what is left, at least three characters, and carries the fraction over.
    // With 100 left the budget is 6.67: six appear and 0.67 stays. With 94 left it becomes 6.93,
    // so six more appear.
    m_streamRevealBudget += std::max(remaining / 15.0, 3.0);
    const double whole = std::floor(m_streamRevealBudget);
    m_streamRevealBudget -= whole;
    qsizetype next = std::min<qsizetype>(shown + qsizetype(whole), m_streamedSummaryTarget.size());
    // Takes one unit more rather than end on half a surrogate pair.
    if (next < m_streamedSummaryTarget.size() && next > 0 && m_streamedSummaryTarget[next - 1].isHighSurrogate())
        ++next;
    updateSession([&](MeetingSession& s) { s.summaryBody = m_streamedSummaryTarget.left(next); });
}

void MeetingViewModel::stopSummaryReveal()
{
    cancel(m_streamRevealTimer);
    m_streamRevealBudget = 0;
    m_streamedSummaryTarget.clear();
    streamedSummaryIsFinal = false;
}

// Puts back the name and body from before streaming and does nothing if none are stored. The lock
// is left to the caller.
void MeetingViewModel::restoreStreamedSummary()
{
    if (!m_streamingSummaryRestore)
        return;
    // The reveal stops first, or its next tick would write streamed text over the restored body.
    stopSummaryReveal();
    const auto [title, body] = *m_streamingSummaryRestore;
    updateSession([&](MeetingSession& s) { s.name = title; });
    updateSession([&](MeetingSession& s) { s.summaryBody = body; });
    m_streamingSummaryRestore.reset();
    setIsStreamingSummary(false);
}

void MeetingViewModel::applyFinalSummary(const MeetingSummaryOutput& output)
{
    // A name already set wins over the generated title; the body is replaced whole, without a
    // reveal.
    if (m_session.name.isEmpty())
        updateSession([&](MeetingSession& s) { s.name = output.title; });
    updateSession([&](MeetingSession& s) { s.summaryBody = output.summaryBody; });
}

void MeetingViewModel::finishFailedSummary()
{
    if (!m_streamingSummaryRestore) {
        // A failure must not look like notes that arrived: no completion
        // pulse, tap or glow bloom. The notes stage has told the user already;
        // the window ends processing and shows its empty notes, from which
        // the user can write them again.
        logErrorMessage(QStringLiteral("Meeting notes were not written; the window ends processing without them"));
        endSummaryProcessing();
        return;
    }
    restoreStreamedSummary();
    setLocked(false);
    // With no earlier notes to return to, the window goes back to the panes.
    if (m_session.summaryBody.isEmpty())
        setContentMode(MeetingContentMode::panes);
}

void MeetingViewModel::completeSummary()
{
    // Only a run still processing can complete, so a call after the status became ready gives no
    // second pulse or tap.
    if (m_summaryStatus != SummaryStatus::processing)
        return;
    setCompletionPulse(m_completionPulse + 1);
    m_haptics.performLevelChange();
    setAuroraCompleting(true);
    cancel(m_completionTask);
    m_completionTask = schedule(kCompletionReadyDelay, [this] {
        setSummaryStatus(SummaryStatus::ready);
        if (m_phase == MeetingPhase::review && (!m_isLive || !m_session.summaryBody.isEmpty()))
            setContentMode(MeetingContentMode::summary);
        // While a stored pair exists, text is still streaming in: the notes are shown but stay
        // locked until the reveal finishes or fails.
        setLocked(m_streamingSummaryRestore.has_value());
        m_completionTask = schedule(kCompletionGlowDelay, [this] {
            m_completionTask.reset();
            setShowAurora(false);
            setAuroraCompleting(false);
        });
    });
}

void MeetingViewModel::beginSummaryProcessing()
{
    setSummaryStatus(SummaryStatus::processing);
    setLocked(true);
    setLockPulse(m_lockPulse + 1);
    // A completion left from an earlier run would otherwise set the status to ready and put out
    // the aurora in the middle of this one.
    cancel(m_completionTask);
    setAuroraCompleting(false);
    setShowAurora(true);
}

void MeetingViewModel::endSummaryProcessing()
{
    setSummaryStatus(SummaryStatus::ready);
    setLocked(false);
    setShowAurora(false);
}

// Drops the stored pair without writing it back: whatever name and text are shown at this moment
// stay. The caller handles the lock and the status.
void MeetingViewModel::cancelSummaryRegeneration()
{
    if (m_regenerationStop) {
        m_regenerationStop->request_stop();
        m_regenerationStop.reset();
    }
    m_regenerationUndo = nullptr;
    setRegenerationID(std::nullopt);
    stopSummaryReveal();
    m_streamingSummaryRestore.reset();
    setIsStreamingSummary(false);
}

} // namespace velm
