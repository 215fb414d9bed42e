/*
 * Puts a meeting's notes on screen, revealed in small steps while text still arrives or set whole
 * at the end. A first partial text saves the old name and body in m_streamingSummaryRestore, then
 * starts the reveal timer and the completion sequence; later texts only move the target. The
 * reveal ends once the target is final and fully shown, which also unlocks the window. A failure
 * puts the saved pair back. Texts change through the port, flags through the model.
 */
#include "ui/meeting/MeetingSummary.h"

#include "meeting/notes/MeetingSummaryCleanup.h"
#include "ui/meeting/MeetingViewModel.h"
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

// Counts the UTF-16 units both texts start with; "plan A" and "plan B" give 5.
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

MeetingSummary::MeetingSummary(MeetingViewModel& model, Port& port) : m_model(model), m_port(port) {}

// The scheduled work captures this, so neither timer may outlive the object.
MeetingSummary::~MeetingSummary()
{
    MeetingViewModel::cancel(m_streamRevealTimer);
    MeetingViewModel::cancel(m_completionTask);
}

// Leaves status, lock and aurora as they stand; callers that want the glow gone clear it
// themselves.
void MeetingSummary::cancelCompletion()
{
    MeetingViewModel::cancel(m_completionTask);
}

void MeetingSummary::applySummary(const QString& text)
{
    const auto [title, body] = MeetingSummaryCleanup::splitTitle(text);
    // A saved pair means a stream is under way. The new title is taken only when the meeting had
    // no name as the stream began.
    if (m_streamingSummaryRestore) {
        if (!title.isEmpty() && m_streamingSummaryRestore->first.isEmpty() && m_model.session().name != title)
            m_port.updateSession([&](MeetingSession& s) { s.name = title; });
        streamSummary(body);
        return;
    }
    if (!summaryBodyHasContent(body) || m_model.summaryStatus() == SummaryStatus::ready)
        return;
    m_streamingSummaryRestore = std::pair{m_model.session().name, m_model.session().summaryBody};
    m_model.setIsStreamingSummary(true);
    if (!title.isEmpty() && m_model.session().name.isEmpty())
        m_port.updateSession([&](MeetingSession& s) { s.name = title; });
    m_port.updateSession([](MeetingSession& s) { s.summaryBody.clear(); });
    streamSummary(body);
    completeSummary();
}

void MeetingSummary::streamSummary(const QString& target)
{
    // Shown text that the target no longer begins with is cut back to the shared part: "Ship
    // Monday" against "Ship Friday" keeps 5 characters, and the reveal goes on from there.
    if (!target.startsWith(m_model.session().summaryBody)) {
        const qsizetype keep = commonPrefixLength(m_model.session().summaryBody, target);
        m_port.updateSession([&](MeetingSession& s) { s.summaryBody.truncate(keep); });
    }
    m_streamedSummaryTarget = target;
    if (!m_streamRevealTimer)
        scheduleRevealTick();
}

void MeetingSummary::scheduleRevealTick()
{
    m_streamRevealTimer = m_port.schedule(kRevealInterval, [this] {
        // The tick may stop the reveal; only a still running one goes on.
        auto current = m_streamRevealTimer;
        // The copied handle keeps the old object alive, so the comparison below also notices a
        // stop followed by a new start during this step, and no second chain of ticks begins.
        advanceSummaryReveal();
        if (m_streamRevealTimer && m_streamRevealTimer == current)
            scheduleRevealTick();
    });
}

void MeetingSummary::advanceSummaryReveal()
{
    const qsizetype shown = m_model.session().summaryBody.size();
    const double remaining = double(m_streamedSummaryTarget.size() - shown);
    // Caught up but not final: the timer keeps ticking and waits for more text.
    if (remaining < 1) {
        if (streamedSummaryIsFinal) {
            stopSummaryReveal();
            m_streamingSummaryRestore.reset();
            m_model.setIsStreamingSummary(false);
            m_model.setLocked(false);
        }
        return;
    }
    // A tick shows a fifteenth of what remains, at least 3 characters, and carries the fraction
    // over. With 70 left the budget is 4.67, so 4 appear; with 66 left it is 4.4 + 0.67 = 5.07, so
    // 5 appear.
    m_streamRevealBudget += std::max(remaining / 15.0, 3.0);
    const double whole = std::floor(m_streamRevealBudget);
    m_streamRevealBudget -= whole;
    qsizetype next = std::min<qsizetype>(shown + qsizetype(whole), m_streamedSummaryTarget.size());
    if (next < m_streamedSummaryTarget.size() && next > 0 && m_streamedSummaryTarget[next - 1].isHighSurrogate())
        ++next;
    m_port.updateSession([&](MeetingSession& s) { s.summaryBody = m_streamedSummaryTarget.left(next); });
}

// Stops the ticks but keeps the shown text and the saved pair, which callers drop or restore
// themselves.
void MeetingSummary::stopSummaryReveal()
{
    MeetingViewModel::cancel(m_streamRevealTimer);
    m_streamRevealBudget = 0;
    m_streamedSummaryTarget.clear();
    streamedSummaryIsFinal = false;
}

void MeetingSummary::restoreStreamedSummary()
{
    if (!m_streamingSummaryRestore)
        return;
    stopSummaryReveal();
    const auto [title, body] = *m_streamingSummaryRestore;
    m_port.updateSession([&](MeetingSession& s) { s.name = title; });
    m_port.updateSession([&](MeetingSession& s) { s.summaryBody = body; });
    m_streamingSummaryRestore.reset();
    m_model.setIsStreamingSummary(false);
}

void MeetingSummary::applyFinalSummary(const MeetingSummaryOutput& output)
{
    if (m_model.session().name.isEmpty())
        m_port.updateSession([&](MeetingSession& s) { s.name = output.title; });
    m_port.updateSession([&](MeetingSession& s) { s.summaryBody = output.summaryBody; });
}

void MeetingSummary::finishFailedSummary()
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
    m_model.setLocked(false);
    if (m_model.session().summaryBody.isEmpty())
        m_model.setContentMode(MeetingContentMode::panes);
}

// Runs from processing only, so a call once the status is ready gives no second pulse. Ready
// follows after 0.5 s and the glow ends 0.72 s later, 1.22 s in all.
void MeetingSummary::completeSummary()
{
    if (m_model.summaryStatus() != SummaryStatus::processing)
        return;
    m_model.setCompletionPulse(m_model.completionPulse() + 1);
    m_model.haptics().performLevelChange();
    m_model.setAuroraCompleting(true);
    MeetingViewModel::cancel(m_completionTask);
    m_completionTask = m_port.schedule(kCompletionReadyDelay, [this] {
        m_model.setSummaryStatus(SummaryStatus::ready);
        if (m_model.phase() == MeetingPhase::review && (!m_model.isLive() || !m_model.session().summaryBody.isEmpty()))
            m_model.setContentMode(MeetingContentMode::summary);
        // Stays locked while the reveal is unfinished; advanceSummaryReveal unlocks later.
        m_model.setLocked(m_streamingSummaryRestore.has_value());
        m_completionTask = m_port.schedule(kCompletionGlowDelay, [this] {
            m_completionTask.reset();
            m_model.setShowAurora(false);
            m_model.setAuroraCompleting(false);
        });
    });
}

void MeetingSummary::beginSummaryProcessing()
{
    m_model.setSummaryStatus(SummaryStatus::processing);
    m_model.setLocked(true);
    m_model.setLockPulse(m_model.lockPulse() + 1);
    // An earlier completion is cancelled here, since its delayed step would set the status back to
    // ready.
    MeetingViewModel::cancel(m_completionTask);
    m_model.setAuroraCompleting(false);
    m_model.setShowAurora(true);
}

void MeetingSummary::endSummaryProcessing()
{
    m_model.setSummaryStatus(SummaryStatus::ready);
    m_model.setLocked(false);
    m_model.setShowAurora(false);
}

// Throws the saved pair and the undo away without applying them, because callers replace or clear
// the session themselves. Held edits are released by runRegeneration when it resumes and finds no
// regeneration ID.
void MeetingSummary::cancelSummaryRegeneration()
{
    if (m_regenerationStop) {
        m_regenerationStop->request_stop();
        m_regenerationStop.reset();
    }
    m_regenerationUndo = nullptr;
    m_model.setRegenerationID(std::nullopt);
    stopSummaryReveal();
    m_streamingSummaryRestore.reset();
    m_model.setIsStreamingSummary(false);
}

} // namespace velm
