// Start and end decisions of call detection on a fake clock: holds, the
// browser's wait for its call controls, resume, the end reminder once per
// recording and the sustained microphone release.
#include "meeting/detection/MeetingCallDecisions.h"
#include "meeting/detection/MeetingEndReminder.h"
#include "util/UtcZone.h"

#include <gtest/gtest.h>

#include <map>

namespace velm {
namespace {

// Drives the call start and end decisions by hand, without real timers, microphones or browsers. A
// Rig joins the decisions object to the end reminder through callbacks that read plain fields or
// count events, and both take their time from one fake clock. A test reports a sighting, a whole
// presence read or a set of microphone hosts, moves the clock to an absolute second and then
// checks the counters and the confirmed or pending candidate. The order matters: a call must be
// confirmed before the recording starts if it is to count as the recording's own. The last test
// works on the microphone evidence alone, with explicit times.
class FakeTimers final : public MeetingDetectionTimers {
public:
    QDateTime now() const override { return m_start.addMSecs(m_elapsedMs); }
    // The caller owns the job through the returned handle: destroying the handle before the due
    // time cancels the job. Jobs are keyed by due time and then by a rising id, so two jobs due at
    // the same millisecond run in the order they were scheduled.
    std::unique_ptr<MeetingDetectionJob> after(double seconds, std::function<void()> job) override
    {
        const int id = ++m_nextId;
        m_jobs.emplace(std::pair{m_elapsedMs + qint64(seconds * 1000), id}, std::move(job));
        return std::make_unique<Handle>(*this, id);
    }
    /// Runs every job due up to `seconds` from the start, in time order.
    void runUntil(double seconds)
    {
        const qint64 target = qint64(seconds * 1000);
        while (!m_jobs.empty() && m_jobs.begin()->first.first <= target) {
            // The job leaves the map before it runs, so it may schedule new jobs or destroy its
            // own handle without touching the function being executed. The loop looks at the front
            // again each time, so a job scheduled from within a job still runs in this call if it
            // is due by the target.
            auto node = m_jobs.extract(m_jobs.begin());
            // The clock stands at the job's own due time while it runs. A 1 s follow-up scheduled
            // by a job due at 1.0 is therefore due at 2.0, even when the target is 5.
            m_elapsedMs = node.key().first;
            node.mapped()();
        }
        m_elapsedMs = target;
    }

private:
    // Refers to the timers without owning them, so the timers must outlive every handle they gave
    // out.
    struct Handle final : MeetingDetectionJob {
        Handle(FakeTimers& timers, int id) : timers(timers), id(id) {}
        ~Handle() override
        {
            // Searches by id because the handle does not know the due time that leads the key.
            // Once the job has run there is no entry left and nothing is erased.
            std::erase_if(timers.m_jobs, [this](const auto& entry) { return entry.first.second == id; });
        }
        FakeTimers& timers;
        int id;
    };
    const QDateTime m_start = QDateTime(QDate(2026, 12, 18), QTime(9, 0), utcZone());
    qint64 m_elapsedMs = 0;
    int m_nextId = 0;
    std::map<std::pair<qint64, int>, std::function<void()>> m_jobs;
};

MeetingCallCandidate call(const QString& host, bool browser = false, std::optional<QString> title = {},
                          bool surface = true)
{
    return {host, QStringLiteral("App"), browser, std::move(title), surface, std::nullopt};
}

const QString kZoom = QStringLiteral("us.zoom.xos");
const QString kFirefox = QStringLiteral("org.mozilla.firefox");

// The callbacks capture the Rig's address, so it must stay where it was built. Member order
// matters too: members are destroyed from last to first, so the decisions go while the reminder
// they call and the timers their handles refer to still exist.
struct Rig {
    FakeTimers timers;
    MeetingDetectionMode mode = MeetingDetectionMode::prompt;
    bool readInFlight = false;
    std::optional<QSet<QString>> lastMicHosts;
    std::vector<MeetingCallCandidate> starts;
    int stopActions = 0;
    int seemsOver = 0;
    int reminderWithdrawn = 0;
    MeetingSessionState state = MeetingSessionState::idle;
    std::optional<QDateTime> startedAt;
    QStringList notedTitles;
    std::unique_ptr<MeetingEndReminder> reminder;
    std::unique_ptr<MeetingCallDecisions> decisions;

    Rig()
    {
        MeetingEndReminder::Dependencies r;
        r.mode = [this] { return mode; };
        r.meetingState = [this] { return state; };
        r.recordingStartedAt = [this] { return startedAt; };
        r.onMeetingSeemsOver = [this] { ++seemsOver; };
        r.onWithdrawEndReminder = [this] { ++reminderWithdrawn; };
        // The decisions do not exist yet when this callback is made; it is only valid to call once
        // the constructor has finished.
        r.clearEvidenceReleases = [this] { decisions->evidence().clearReleases(); };
        reminder = std::make_unique<MeetingEndReminder>(std::move(r));

        MeetingCallDecisions::Dependencies d;
        d.timers = &timers;
        d.mode = [this] { return mode; };
        d.isRunning = [] { return true; };
        d.presenceReadInFlight = [this] { return readInFlight; };
        d.lastReadMicHosts = [this] { return lastMicHosts; };
        d.publishConfirmedCall = [] {};
        d.suggestForConfirmedCall = [this](const MeetingCallCandidate& c) { starts.push_back(c); };
        // Counts the end before the reminder judges it, so a test can tell a call that ended from
        // one that also raised a reminder.
        d.performEndAction = [this](const MeetingEndAction& a) {
            ++stopActions;
            reminder->performEndAction(a);
        };
        d.checkEndReminder = [this](const QSet<QString>& mic, const QSet<QString>& joined, const QDateTime& at) {
            reminder->checkEndReminder(mic, joined, at);
        };
        d.reportSustainedRelease = [this](const QDateTime& at, const QString& host) {
            reminder->reportSustainedRelease(at, host);
        };
        d.clearDismissalIfReleased = [](const QSet<QString>&) {};
        d.setDetectedCallTitle = [this](const QString& title) { notedTitles << title; };
        // Stands in for the window matching: without a service a title may match any of the four
        // applications, with one only that application. The set keeps a title once even if several
        // match.
        d.callSurfaceTitles = [](const QSet<QString>& titles, std::optional<MeetingApp> service) {
            QSet<QString> surfaces;
            for (const QString& title : titles)
                for (MeetingApp app : {MeetingApp::zoom, MeetingApp::meet, MeetingApp::slack, MeetingApp::teams})
                    if ((!service || *service == app) && meetingAppMatchesWindow(app, title, {}, {}))
                        surfaces.insert(title);
            return surfaces;
        };
        decisions = std::make_unique<MeetingCallDecisions>(std::move(d));
    }
    // Takes seconds since the Rig was built, not a step from the current time.
    void at(double seconds) { timers.runUntil(seconds); }
    void see(std::optional<MeetingCallCandidate> c, bool stillPresent = false)
    {
        decisions->observeCandidate(c, stillPresent);
    }
    // State and start time are set before the decisions hear of the recording, because the
    // reminder reads both through its callbacks.
    void startRecording()
    {
        state = MeetingSessionState::recording;
        startedAt = timers.now();
        decisions->recordingDidStart(*startedAt);
    }
};

TEST(MeetingCallDecisions, StartHold)
{
    // Released before the hold elapses: nothing starts.
    Rig flicker;
    flicker.see(call(kZoom));
    flicker.at(0.5);
    flicker.see(std::nullopt);
    flicker.at(3);
    EXPECT_TRUE(flicker.starts.empty());

    // Prompt mode: a browser call is confirmed after the hold, controls or not.
    Rig prompt;
    prompt.see(call(kFirefox, true, {}, false));
    // The checks on either side of 1 s pin the length of the hold; a job due exactly at the target
    // runs, so 1.0 already confirms.
    prompt.at(0.99);
    EXPECT_TRUE(prompt.starts.empty());
    prompt.at(1.0);
    ASSERT_EQ(prompt.starts.size(), 1u);
    EXPECT_FALSE(prompt.starts[0].surfaceConfirmed);

    // Auto-start: the tab whose controls show after 2.5 s is confirmed with them.
    Rig late;
    late.mode = MeetingDetectionMode::autoStart;
    late.see(call(kFirefox, true, {}, false));
    late.at(2.5);
    EXPECT_TRUE(late.starts.empty());
    late.see(call(kFirefox, true, {}, true));
    // The wait goes on from the first sighting. If the controls had started a new 1 s hold at 2.5,
    // the call would be confirmed at 3.5 and this check would find nothing.
    late.at(3.0);
    ASSERT_EQ(late.starts.size(), 1u);
    EXPECT_TRUE(late.starts[0].surfaceConfirmed);

    // Auto-start: controls that never show are given up on after 7 s.
    Rig never;
    never.mode = MeetingDetectionMode::autoStart;
    never.see(call(kFirefox, true, {}, false));
    never.at(6.9);
    EXPECT_TRUE(never.starts.empty());
    never.at(7.0);
    ASSERT_EQ(never.starts.size(), 1u);
    EXPECT_FALSE(never.starts[0].surfaceConfirmed);

    // A titled candidate replaces an untitled pending one of the same host; a
    // differently titled one re-arms the hold.
    Rig titles;
    titles.see(call(kZoom));
    titles.at(0.5);
    titles.see(call(kZoom, false, QStringLiteral("Standup")));
    // The hold armed at 0 is kept although the title came at 0.5; a restarted one would end at
    // 1.5.
    titles.at(1.0);
    ASSERT_EQ(titles.starts.size(), 1u);
    EXPECT_EQ(titles.starts[0].meetingTitle, QStringLiteral("Standup"));
    titles.see(call(kZoom, false, QStringLiteral("Retro")));
    titles.at(1.5);
    titles.see(call(kZoom, false, QStringLiteral("Planning")));
    // "Retro" was seen at 1.0 and would have been confirmed at 2.0. Still one start at 2.4 shows
    // that "Planning", seen at 1.5, replaced it and moved the end of the hold to 2.5.
    titles.at(2.4);
    EXPECT_EQ(titles.starts.size(), 1u);
    titles.at(2.5);
    ASSERT_EQ(titles.starts.size(), 2u);
    EXPECT_EQ(titles.starts[1].meetingTitle, QStringLiteral("Planning"));
}

TEST(MeetingCallDecisions, StopHoldResumeAndReadsInFlight)
{
    Rig rig;
    rig.see(call(kZoom));
    rig.at(1);
    ASSERT_TRUE(rig.decisions->confirmedCandidate());

    // Lost, then seen again before the hold elapses: still confirmed.
    rig.see(std::nullopt);
    EXPECT_TRUE(rig.decisions->stopHoldPending());
    rig.at(1.2);
    rig.see(call(kZoom));
    rig.at(1.5);
    EXPECT_TRUE(rig.decisions->confirmedCandidate());
    // Resuming takes a second of its own: seen again at 1.2, settled at 2.2.
    rig.at(2.2); // the resume item drops the hold
    EXPECT_FALSE(rig.decisions->stopHoldPending());

    // The same host with another title drops the stop hold at once.
    rig.see(std::nullopt);
    rig.see(call(kZoom, false, QStringLiteral("Other")));
    EXPECT_FALSE(rig.decisions->stopHoldPending());
    rig.at(3.2); // that titled call's own hold elapses and replaces the first
    ASSERT_EQ(rig.starts.size(), 2u);

    // A hold that elapses while a read runs waits for it in 1 s steps.
    rig.see(std::nullopt);
    rig.readInFlight = true;
    rig.at(3.0);
    rig.at(5.0);
    EXPECT_TRUE(rig.decisions->confirmedCandidate());
    rig.readInFlight = false;
    // Clearing the flag triggers nothing by itself; the end comes with the next step of the wait,
    // which is at most 1 s after 5.0.
    rig.at(6.0);
    EXPECT_FALSE(rig.decisions->confirmedCandidate());
    EXPECT_EQ(rig.stopActions, 1);
}

// A call ends in each case, but the reminder depends on whose call it was: the recording's own
// call raises it after 5 s, while another call must have lasted long enough, with 30 s too short
// and 90 s sufficient.
TEST(MeetingCallDecisions, EndReminderForTheRecordingsCall)
{
    struct Case {
        const char* name;
        bool stopTheRecordingsCall;
        // Runs from the confirmation of the call that ends to its loss.
        double callSeconds;
        int reminders;
    } cases[] = {
        {"the recording's own call", true, 5, 1},
        {"an unrelated short call", false, 30, 0},
        {"an unrelated long call", false, 90, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.see(call(kZoom));
        rig.at(1);
        rig.startRecording(); // begins with the Zoom call
        ASSERT_TRUE(rig.decisions->recordingCandidateIdentity());
        if (!c.stopTheRecordingsCall) {
            rig.at(2);
            rig.see(call(kFirefox, true)); // another call takes over
            rig.at(3);
        }
        // 1 and 3 are the seconds at which the ending call was confirmed. The unrelated 30 s call
        // is lost at 33 and its stop hold has elapsed by the check at 34.
        rig.at((c.stopTheRecordingsCall ? 1 : 3) + c.callSeconds);
        rig.see(std::nullopt);
        rig.at((c.stopTheRecordingsCall ? 2 : 4) + c.callSeconds);
        EXPECT_EQ(rig.stopActions, 1);
        EXPECT_EQ(rig.seemsOver, c.reminders);
    }
}

TEST(MeetingCallDecisions, ReminderOncePerRecordingUnlessWithdrawn)
{
    Rig rig;
    rig.see(call(kZoom));
    rig.at(1);
    rig.startRecording();
    rig.lastMicHosts = QSet<QString>{kZoom}; // the host still holds the microphone at the stop
    rig.see(std::nullopt);
    rig.at(2);
    EXPECT_EQ(rig.seemsOver, 1);
    const QDateTime recording = *rig.startedAt;

    // It watches joined controls only: the host's microphone alone does not withdraw it.
    rig.reminder->checkEndReminder({kZoom}, {}, recording);
    EXPECT_EQ(rig.reminderWithdrawn, 0);
    rig.reminder->checkEndReminder({}, {kZoom}, recording);
    EXPECT_EQ(rig.reminderWithdrawn, 1);

    // After a withdrawal one more reminder is allowed, then none.
    rig.see(call(kZoom));
    rig.at(3);
    // The call confirmed at 3 is lost at 70, so it lasts 67 s before the second reminder. The next
    // one runs from 72 to 140, also long enough, so its silence comes from the limit per recording
    // and not from its length.
    rig.at(70);
    rig.see(std::nullopt);
    rig.at(71);
    EXPECT_EQ(rig.seemsOver, 2);
    rig.see(call(kZoom));
    rig.at(72);
    rig.at(140);
    rig.see(std::nullopt);
    rig.at(141);
    EXPECT_EQ(rig.seemsOver, 2);

    // Ending the recording clears the reminder state.
    rig.reminder->clearEndPrompt();
    EXPECT_FALSE(rig.reminder->lastEndPromptRecording());
}

// Evidence is taken only when evaluateEnd is called, so the test samples each moment itself. The
// two lengths bracket the shortest hold that counts: a microphone held for 59 s raises nothing,
// one held for 60 s does, once the release has lasted 0.5 s.
TEST(MeetingCallDecisions, SustainedMicrophoneRelease)
{
    for (const double held : {59.0, 60.0}) {
        SCOPED_TRACE(held);
        Rig rig;
        rig.startRecording();
        rig.decisions->evaluateEnd({kFirefox}, {});
        rig.at(held);
        rig.decisions->evaluateEnd({}, {});
        rig.at(held + 0.4);
        rig.decisions->evaluateEnd({}, {});
        EXPECT_EQ(rig.seemsOver, 0) << "the release has not settled";
        rig.at(held + 0.5);
        rig.decisions->evaluateEnd({}, {});
        EXPECT_EQ(rig.seemsOver, held >= 60 ? 1 : 0);
        if (held >= 60) {
            // Raised after a release: the host taking the microphone again withdraws it.
            rig.decisions->evaluateEnd({kFirefox}, {});
            EXPECT_EQ(rig.reminderWithdrawn, 1);
        }
    }

    // A joined call anywhere, or a release of another host than the confirmed call's, raises nothing.
    Rig rig;
    rig.startRecording();
    rig.see(call(kZoom));
    rig.at(1);
    rig.decisions->evaluateEnd({kFirefox, kZoom}, {kZoom});
    rig.at(80);
    rig.decisions->evaluateEnd({kZoom}, {kZoom});
    rig.at(81);
    // Firefox let go after 79 s and the release is 1 s old, so both length and settling are met
    // and no call is joined any more. What still prevents the reminder is that the confirmed call
    // belongs to Zoom.
    rig.decisions->evaluateEnd({kZoom}, {});
    EXPECT_EQ(rig.seemsOver, 0);
}

using Kind = MeetingPresenceResult::Kind;

// The key ends up as the candidate's meetingTitle and so in its identity, while the title is only
// passed on for display through setDetectedCallTitle.
MeetingPresenceResult joinedResult(const QString& key, const QString& service, std::optional<QString> title = {})
{
    return {Kind::joined, MeetingPresenceResult::Call{key, service, std::move(title)}};
}

// The flag beside each host says whether it is a browser. The tab titles keep their defaults; a
// test that needs them fills them in afterwards.
MeetingPresenceRead presenceRead(QMap<QString, bool> hosts, QSet<QString> micHosts,
                                 QList<QPair<QString, MeetingPresenceResult>> results)
{
    MeetingPresenceRead read;
    read.hosts = std::move(hosts);
    read.micHosts = std::move(micHosts);
    read.results = std::move(results);
    return read;
}

TEST(MeetingPresenceResults, CandidatesFromOneRead)
{
    const QString teams = QStringLiteral("com.microsoft.teams2");
    // Only the second host in text order shows joined controls: it is chosen,
    // and the confirmed first host still counts as present.
    Rig rig;
    rig.see(call(kZoom));
    rig.at(1);
    rig.decisions->applyPresenceResults(
        presenceRead({{teams, false}, {kZoom, false}}, {teams, kZoom},
                     {{teams, joinedResult("T1", "Microsoft Teams")}, {kZoom, {Kind::noControls, {}}}}));
    EXPECT_EQ(rig.decisions->pendingStartCandidate()->bundleID, teams);
    EXPECT_FALSE(rig.decisions->stopHoldPending());

    // A native application without joined controls is named by the call table;
    // a browser without controls is a "Meeting".
    Rig fallback;
    fallback.decisions->applyPresenceResults(
        presenceRead({{kZoom, false}}, {kZoom}, {{kZoom, {Kind::noControls, {}}}}));
    ASSERT_TRUE(fallback.decisions->pendingStartCandidate());
    EXPECT_EQ(fallback.decisions->pendingStartCandidate()->appName, QStringLiteral("Zoom"));
    // The microphone alone is enough for a pending candidate, but its surface stays unconfirmed,
    // which in auto-start mode means the longer wait for controls.
    EXPECT_FALSE(fallback.decisions->pendingStartCandidate()->surfaceConfirmed);
    Rig browser;
    browser.decisions->applyPresenceResults(
        presenceRead({{kFirefox, true}}, {kFirefox}, {{kFirefox, {Kind::absent, {}}}}));
    EXPECT_EQ(browser.decisions->pendingStartCandidate()->appName, QStringLiteral("Meeting"));
}

// The same read, with the host present but off the microphone and without controls, is judged both
// ways. It counts as a loss only if the confirmed call was known to hold the microphone; otherwise
// the missing microphone says nothing new.
TEST(MeetingPresenceResults, ConfirmedCallAfterTheMicrophoneGoes)
{
    for (const bool heldMic : {true, false}) {
        SCOPED_TRACE(heldMic);
        Rig rig;
        rig.see(call(kZoom));
        rig.at(1);
        if (heldMic)
            rig.decisions->noteConfirmedHeldMic();
        rig.decisions->applyPresenceResults(presenceRead({{kZoom, false}}, {}, {{kZoom, {Kind::noControls, {}}}}));
        EXPECT_EQ(rig.decisions->stopHoldPending(), heldMic);
    }
}

TEST(MeetingPresenceResults, JoinedKeyUpgradesTheConfirmedCallAndItsDismissal)
{
    Rig rig;
    rig.see(call(kZoom, false, std::nullopt, false));
    rig.at(1);
    // An identity is the host, a bar and the title, so an untitled call ends in the bare bar. The
    // accessor gives a reference, which lets the test plant a dismissal directly.
    rig.decisions->dismissedCandidateIdentity() = kZoom + "|";
    rig.startRecording();
    rig.lastMicHosts = QSet<QString>{kZoom};
    const auto read = [&](const QString& title) {
        rig.decisions->applyPresenceResults(
            presenceRead({{kZoom, false}}, {kZoom}, {{kZoom, joinedResult("K-1", "Zoom", title)}}));
    };
    read(QStringLiteral("Weekly sync"));
    ASSERT_TRUE(rig.decisions->confirmedCandidate());
    EXPECT_EQ(rig.decisions->confirmedCandidate()->meetingTitle, QStringLiteral("K-1"));
    // The dismissal and the recording's identity move to the new key together with the call. Left
    // at the untitled form, they would no longer match it, and the call would look like a
    // different one.
    EXPECT_EQ(rig.decisions->dismissedCandidateIdentity(), kZoom + "|K-1");
    EXPECT_EQ(rig.decisions->recordingCandidateIdentity(), kZoom + "|K-1");
    read(QStringLiteral("Weekly sync"));
    read(QStringLiteral("Weekly sync (renamed)"));
    // Three reads give two notes: a repeated title under the same key is not reported again, a
    // changed one is.
    EXPECT_EQ(rig.notedTitles, (QStringList{"Weekly sync", "Weekly sync (renamed)"}));
}

TEST(MeetingPresenceResults, CallTabThatLetsTheMicrophoneGo)
{
    Rig rig;
    const MeetingCallCandidate meet{
        kFirefox, QStringLiteral("Google Meet"), true, QStringLiteral("abc-defg-hij"), true, std::nullopt};
    rig.see(meet);
    rig.at(1);
    // Both reads show Firefox on the microphone with no controls found, so only the split of tab
    // titles can tell a running call from an ended one.
    const auto read = [&](QSet<QString> microphoneTabs, QSet<QString> otherTabs) {
        MeetingPresenceRead r = presenceRead({{kFirefox, true}}, {kFirefox}, {{kFirefox, {Kind::noControls, {}}}});
        r.microphoneTabTitles = std::move(microphoneTabs);
        r.otherTabTitles = std::move(otherTabs);
        rig.decisions->applyPresenceResults(r);
    };
    read({QStringLiteral("Meet - abc-defg-hij")}, {QStringLiteral("Mail")});
    EXPECT_FALSE(rig.decisions->stopHoldPending());
    // The call tab is still open but another tab now holds the microphone.
    read({QStringLiteral("Recorder")}, {QStringLiteral("Meet - abc-defg-hij"), QStringLiteral("Mail")});
    EXPECT_TRUE(rig.decisions->stopHoldPending());
    rig.at(1.6);
    EXPECT_FALSE(rig.decisions->confirmedCandidate());
}

TEST(MeetingMicrophoneEndEvidence, HoldsAndReleases)
{
    MeetingMicrophoneEndEvidence evidence;
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'000'000, utcZone());
    evidence.update({kZoom, kFirefox}, t0);
    // Leaving Firefox out of the set is what records its release, with the start and end of the
    // hold: 0 to 90 s.
    evidence.update({kZoom}, t0.addSecs(90));
    EXPECT_EQ(evidence.releases().value(kFirefox), (MeetingMicrophoneEndEvidence::Release{t0, t0.addSecs(90)}));
    // The argument is the recording's start, and only the part of the hold after it counts: 90 -
    // 20 = 70 s is enough, 90 - 40 = 50 s is not.
    EXPECT_EQ(evidence.releasedHosts(t0.addSecs(20)), QSet<QString>{kFirefox});
    EXPECT_TRUE(evidence.releasedHosts(t0.addSecs(40)).isEmpty()); // only 50 s within the recording
    evidence.update({kZoom, kFirefox}, t0.addSecs(100));           // taken again: a new hold
    EXPECT_TRUE(evidence.releases().isEmpty());
    EXPECT_EQ(evidence.activeSince().value(kFirefox), t0.addSecs(100));
    // Zoom was in all three updates, so its hold still dates from the first; an update does not
    // restart a hold that goes on.
    EXPECT_EQ(evidence.activeSince().value(kZoom), t0);

    EXPECT_EQ(meetingDetectionModeFromString(QStringLiteral("autoStart")), MeetingDetectionMode::autoStart);
    // A spelling that is not recognised turns detection off instead of picking a mode that acts.
    EXPECT_EQ(meetingDetectionModeFromString(QStringLiteral("Prompt")), MeetingDetectionMode::off);
    EXPECT_EQ(meetingDetectionModeFromString(QString()), MeetingDetectionMode::off);
}

} // namespace
} // namespace velm
