/*
 * Walks the accessibility trees of a bundle's processes to answer two questions: whether a call is
 * joined, and which browser tabs show a recording indicator. Both start from a briefly cached
 * process list and visit elements depth first with an explicit stack, under an element budget and
 * a deadline shared by all the processes. The presence read gathers evidence in one Walk and ranks
 * it only at the end, unless the expected call turns up and stops it early. The tab read gives up
 * as a whole at the first window or role it cannot read. Children's attributes are requested ahead
 * of their visit, so the prefetched list has to match the one read later.
 */
#include "meeting/detection/AccessibilityCallPresenceReader.h"

#include "meeting/detection/MeetingManualAccessibility.h"
#include "platform/ApplicationElementProvider.h"
#include "util/Logger.h"

#include <QDeadlineTimer>

namespace velm {
namespace presence_walk {

/// The running-process table is read again after this long.
constexpr qint64 kProcessSnapshotMs = 1000;
/// Children whose reads are started ahead when their parent is read.
constexpr size_t kPrefetchedChildren = 64;

const QStringList kPresenceAttributes{QStringLiteral("AXRole"),        QStringLiteral("AXTitle"),
                                      QStringLiteral("AXDescription"), QStringLiteral("AXHelp"),
                                      QStringLiteral("AXChildren"),    QStringLiteral("AXEnabled")};
/// What an element outside any meeting surface needs: most of a browser's
/// own interface is walked only for its structure.
const QStringList kStructureAttributes{QStringLiteral("AXRole"), QStringLiteral("AXChildren")};
// Read by position: the description comes first and the title is the fallback.
const QStringList kTabNameAttributes{QStringLiteral("AXDescription"), QStringLiteral("AXTitle")};

/// Texts and the enabled state matter for elements inside a meeting surface,
/// the top of a browser window (where titles make surfaces) and every element
/// of a meeting application (whose windows are all surfaces).
bool needsTexts(bool isBrowser, bool hasSurface, int depth)
{
    return !isBrowser || hasSurface || depth <= 2;
}

// Relies on `values` being in the order of `names`. A name that was not requested gives a default
// read instead of an index out of range, which is how structure-only reads end up with empty
// texts.
AccessibilityRead<AccessibilityValue>
readOf(const QStringList& names, const std::vector<AccessibilityRead<AccessibilityValue>>& values, const QString& name)
{
    const qsizetype at = names.indexOf(name);
    return at >= 0 ? values[size_t(at)] : AccessibilityRead<AccessibilityValue>{};
}

// Drops the error, so a caller that must tell an empty text from a failed read has to check
// isReadFailure itself.
QString textOf(const AccessibilityRead<AccessibilityValue>& read)
{
    const auto text = AccessibleElement::typedValue<QString>(read);
    return text.value.value_or(QString());
}

/// "No value" and "unsupported" are answers; anything else means the element
/// could not be read whole.
bool isReadFailure(const AccessibilityRead<AccessibilityValue>& read)
{
    return read.failed() && read.error != AccessibilityError::noValue &&
           read.error != AccessibilityError::attributeUnsupported;
}

// Keeps one message from outlasting the whole read: with a 0.15 s limit and 60 ms left the result
// is 0.06 s. Once the deadline has passed, the floor of 0.001 s keeps the time-out above zero.
double messageLimit(double messageSeconds, const QDeadlineTimer& deadline)
{
    return std::max(0.001, std::min(messageSeconds, double(deadline.remainingTime()) / 1000.0));
}

} // namespace presence_walk

// Evidence and limits of one read, carried across all its processes. A large first process
// therefore leaves less budget and time for the next.
struct AccessibilityCallPresenceReader::Walk {
    bool isBrowser = false;
    // Set for meeting applications only, and always before walkProcess runs for them, which
    // dereferences it unchecked.
    std::optional<MeetingApp> fixedService;
    std::optional<QString> expectedKey;
    QDeadlineTimer deadline;
    int budget = 0;
    // Something was unreadable or a limit was hit, so not finding a control proves nothing.
    bool incomplete = false;
    bool sawJoin = false;
    bool sawLeft = false;
    // First leave control on a well-identified surface whose key is not the expected one.
    std::optional<MeetingPresenceResult::Call> otherCall;
    // First leave control in a browser surface known by its title alone, without a page address.
    std::optional<MeetingPresenceResult::Call> titleCall;
    std::optional<MeetingPresenceResult::Call> joinedCall; ///< Ends the whole read.
};

AccessibilityCallPresenceReader::AccessibilityCallPresenceReader(ApplicationElementProvider& elements,
                                                                 const ProcessAttribution& attribution,
                                                                 MeetingManualAccessibility* holds)
    : AccessibilityCallPresenceReader(
          elements, [&attribution] { return attribution.runningApplicationProcesses(); }, holds, Limits{})
{
}

AccessibilityCallPresenceReader::AccessibilityCallPresenceReader(ApplicationElementProvider& elements,
                                                                 ProcessList processes,
                                                                 MeetingManualAccessibility* holds, Limits limits)
    : m_elements(elements), m_processes(std::move(processes)), m_holds(holds), m_limits(limits)
{
}

QList<int64_t> AccessibilityCallPresenceReader::runningProcesses(const QString& bundleID, bool includingWebApps)
{
    // Guards the snapshot and its age together; it stays held while the process list is fetched,
    // so concurrent callers do not fetch twice.
    const std::lock_guard lock(m_processMutex);
    // The timer is invalid until the first call, which forces the first fetch. Between fetches the
    // list can still name a process that has ended, or miss a new one, for up to a second.
    if (!m_processSnapshotAge.isValid() || m_processSnapshotAge.elapsed() >= presence_walk::kProcessSnapshotMs) {
        m_processSnapshot = m_processes ? m_processes() : QList<ProcessAttribution::ApplicationProcess>();
        m_processSnapshotAge.start();
    }
    // The trailing dot matters: for "org.example.browser" the prefix is
    // "org.example.browser.app.", so "org.example.browser.apple" is not taken for a web
    // application. An empty bundle identifier matches nothing.
    const QString webAppPrefix = bundleID + QStringLiteral(".app.");
    QList<int64_t> pids;
    for (const auto& process : std::as_const(m_processSnapshot))
        if (!bundleID.isEmpty() && (process.bundleIdentifier == bundleID ||
                                    (includingWebApps && process.bundleIdentifier.startsWith(webAppPrefix))))
            pids.append(process.pid);
    return pids;
}

QSet<int64_t> AccessibilityCallPresenceReader::processIDs(const QString& bundleID, bool includingWebApps)
{
    const QList<int64_t> pids = runningProcesses(bundleID, includingWebApps);
    return QSet<int64_t>(pids.begin(), pids.end());
}

std::optional<MeetingApp> AccessibilityCallPresenceReader::surface(const QString& urlString, const QString& title)
{
    const auto found = MeetingCallSurfaces::surface(urlString, title);
    return found ? std::optional(found->service) : std::nullopt;
}

// Ranks the evidence from strongest to weakest. A leave control or a left page counts even if the
// walk was incomplete, because it was really seen; answers that rest on something being missing
// are given only after a complete walk.
MeetingPresenceResult AccessibilityCallPresenceReader::read(const QString& bundleID, bool isBrowser,
                                                            const std::optional<QString>& expectedKey)
{
    using Kind = MeetingPresenceResult::Kind;
    const QList<int64_t> pids = runningProcesses(bundleID, isBrowser);
    if (pids.isEmpty())
        return {Kind::absent, std::nullopt};
    Walk walk;
    walk.isBrowser = isBrowser;
    walk.expectedKey = expectedKey;
    if (!isBrowser) {
        walk.fixedService = meetingAppForBundleID(bundleID);
        if (!walk.fixedService)
            return {};
    }
    // Started once, before the first process, so the time limit covers all of them together.
    walk.deadline = QDeadlineTimer(qint64(m_limits.presenceSeconds * 1000.0));
    walk.budget = m_limits.presenceElements;
    for (const int64_t pid : pids) {
        walkProcess(walk, pid);
        if (walk.joinedCall)
            return {Kind::joined, walk.joinedCall};
    }
    if (walk.incomplete)
        logDebug("[MeetingDetection] presence read of", bundleID, "incomplete after",
                 m_limits.presenceElements - walk.budget, "elements");
    // A call on another identified surface outranks one known by window title only.
    if (walk.otherCall)
        return {Kind::joined, walk.otherCall};
    if (walk.titleCall)
        return {Kind::joined, walk.titleCall};
    if (walk.sawLeft)
        return {Kind::left, std::nullopt};
    // Has to come before the join and no-controls answers: a leave button may sit in the part that
    // was not read.
    if (walk.incomplete)
        return {};
    if (walk.sawJoin)
        return {Kind::absent, std::nullopt};
    // A browser with no evidence gets the default result, whereas a meeting application whose
    // windows were all read is reported as having no controls.
    if (isBrowser)
        return {};
    return {Kind::noControls, std::nullopt};
}

// Adds one process's evidence to `walk`. Each stack entry carries the surface inherited from its
// parent, so a control deep in a page still knows which call it belongs to.
void AccessibilityCallPresenceReader::walkProcess(Walk& walk, int64_t pid)
{
    if (m_holds)
        m_holds->acquire(pid, MeetingManualAccessibility::Owner::callPresence);
    const AccessibleElementPtr application = m_elements.applicationElement(qint32(pid));
    if (!application) {
        // Not on the accessibility bus (yet): nothing can be said of it.
        walk.incomplete = true;
        return;
    }
    // The time-out is set again for each element, since the time left shrinks as the walk goes on.
    application->setMessagingTimeout(presence_walk::messageLimit(m_limits.messageSeconds, walk.deadline));
    const auto windows = application->elementsAttribute(QStringLiteral("AXWindows"));
    if (windows.failed() || !windows.value) {
        walk.incomplete = true;
        return;
    }
    struct Entry {
        AccessibleElementPtr element;
        std::optional<MeetingCallSurface> surface;
        int depth = 0;
    };
    std::vector<Entry> stack;
    for (const AccessibleElementPtr& window : *windows.value)
        stack.push_back({window, std::nullopt, 0});
    // Kept per process, so identities are compared only within one application's tree.
    QSet<QString> visited;
    bool sawWebArea = false;
    // Records that a limit ended this walk, as opposed to single elements that failed to read.
    bool cut = false;
    while (!stack.empty()) {
        Entry entry = std::move(stack.back());
        stack.pop_back();
        // Tested before the visited check, so a leftover entry marks the read incomplete even if
        // it is a repeat. An element that is too deep ends the walk of this process, not just its
        // branch; later processes are still tried.
        if (walk.budget < 1 || entry.depth > m_limits.presenceMaxDepth || walk.deadline.hasExpired()) {
            walk.incomplete = true;
            cut = true;
            break;
        }
        AccessibleElement& element = *entry.element;
        const QString identity = element.identity();
        if (visited.contains(identity))
            continue;
        visited.insert(identity);
        --walk.budget;

        element.setMessagingTimeout(presence_walk::messageLimit(m_limits.messageSeconds, walk.deadline));
        const bool withTexts = presence_walk::needsTexts(walk.isBrowser, entry.surface.has_value(), entry.depth);
        const QStringList& names = withTexts ? presence_walk::kPresenceAttributes : presence_walk::kStructureAttributes;
        const auto values = element.attributeValues(names);
        const auto valueOf = [&](const char* name) {
            return presence_walk::readOf(names, values, QLatin1String(name));
        };
        const auto role = AccessibleElement::typedValue<QString>(valueOf("AXRole"));
        // Without a role the element cannot be classified, so its subtree is left out, but its
        // siblings are still walked.
        if (role.failed() || !role.value) {
            walk.incomplete = true;
            continue;
        }
        // A failed text or state marks the read incomplete, yet the element is still examined with
        // what did arrive.
        for (const auto& value : values)
            walk.incomplete = walk.incomplete || presence_walk::isReadFailure(value);
        auto titleRead = valueOf("AXTitle");
        // Windows and web areas need their title to form a surface, even deep in a browser where
        // only role and children were requested. This costs an extra read for those roles alone.
        if (!withTexts && (*role.value == QLatin1String("AXWindow") || *role.value == QLatin1String("AXWebArea"))) {
            titleRead = element.attributeValue(QStringLiteral("AXTitle"));
            walk.incomplete = walk.incomplete || presence_walk::isReadFailure(titleRead);
        }
        const QString title = presence_walk::textOf(titleRead);
        const QStringList texts{title, presence_walk::textOf(valueOf("AXDescription")),
                                presence_walk::textOf(valueOf("AXHelp"))};

        // The surface this element belongs to; it is also handed to its children.
        std::optional<MeetingCallSurface> surface;
        bool skipSubtree = false;
        if (*role.value == QLatin1String("AXWindow") && walk.isBrowser) {
            surface = MeetingCallSurfaces::surface(QString(), title);
        } else if (*role.value == QLatin1String("AXWindow")) {
            const MeetingApp service = *walk.fixedService;
            QString key = meetingAppDisplayName(service);
            const QString normalised = MeetingCallSurfaces::normalisedText(title);
            // A huddle gets a key of its own, so it is told apart from other Slack windows. If the
            // normalised title is "acme huddle: design", the text from position 5, "huddle:
            // design", is cleaned and appended to "Slack|".
            if (const qsizetype huddle = normalised.indexOf(QLatin1String("huddle:"));
                service == MeetingApp::slack && huddle >= 0)
                key = QStringLiteral("Slack|") + MeetingCallSurfaces::cleanedExternalText(normalised.mid(huddle));
            surface = MeetingCallSurface{service, key, false, title};
        } else if (*role.value == QLatin1String("AXWebArea")) {
            sawWebArea = true;
            const auto url = element.attributeValue(QStringLiteral("AXURL"));
            walk.incomplete = walk.incomplete || presence_walk::isReadFailure(url);
            const QString address = presence_walk::textOf(url);
            // The page's own address decides before anything inherited. A page with an address of
            // no service is skipped even inside a matching window; one without an address keeps
            // the parent's surface, if there is one.
            if (auto found = MeetingCallSurfaces::surface(address, title))
                surface = std::move(found);
            else if (!address.isEmpty() || !entry.surface)
                skipSubtree = true; // a page of no meeting service is not entered
            else
                surface = entry.surface;
        } else {
            surface = entry.surface;
            // The depth limit is the same as in needsTexts, so the title has really been requested
            // for these elements.
            if (walk.isBrowser && !surface && entry.depth <= 2)
                surface = MeetingCallSurfaces::surface(QString(), title);
        }
        if (skipSubtree)
            continue;

        if (surface) {
            // Only an explicit false counts as disabled; a missing or unreadable state is treated
            // as enabled.
            const auto enabled = AccessibleElement::typedValue<bool>(valueOf("AXEnabled"));
            const bool disabled = enabled.value && !*enabled.value;
            if (!disabled && MeetingCallSurfaces::isLeaveControl(*role.value, texts, surface->service)) {
                const MeetingPresenceResult::Call call{surface->key, meetingAppDisplayName(surface->service),
                                                       MeetingCallSurfaces::meetingTitle(surface->title)};
                // Window titles in a browser are weak evidence, so there only a surface with an
                // address counts as identified. In a meeting application the window is enough.
                if (!walk.isBrowser || surface->hasURL) {
                    // Without an expected key the first identified call is accepted. With one, a
                    // different call is only remembered and the walk goes on, since the expected
                    // one may still follow.
                    if (!walk.expectedKey || *walk.expectedKey == surface->key) {
                        walk.joinedCall = call;
                        return;
                    }
                    if (!walk.otherCall)
                        walk.otherCall = call;
                } else if (!walk.titleCall) {
                    walk.titleCall = call;
                }
            }
            // Join buttons on other pages in a browser say nothing about the followed call and are
            // ignored.
            const bool followedPage = surface->hasURL && (!walk.expectedKey || *walk.expectedKey == surface->key);
            if (*role.value == QLatin1String("AXButton") && (!walk.isBrowser || followedPage))
                for (const QString& text : texts)
                    walk.sawJoin = walk.sawJoin || MeetingCallSurfaces::isJoinText(text);
            // Needs an expected key, unlike the join check: leaving can only be reported for a
            // call that was being followed, and only in a browser.
            if (*role.value == QLatin1String("AXButton") && walk.isBrowser && surface->hasURL && walk.expectedKey &&
                *walk.expectedKey == surface->key)
                for (const QString& text : texts)
                    walk.sawLeft = walk.sawLeft || MeetingCallSurfaces::isLeftPageText(text);
        }

        const auto children = AccessibleElement::typedValue<AccessibleElementList>(valueOf("AXChildren"));
        if (!children.value)
            continue;
        const AccessibleElementList& list = *children.value;
        // Pushed in reverse so that the first child is popped first and the walk follows the list
        // order. Null children are dropped here, because the loop above dereferences each entry.
        for (auto child = list.rbegin(); child != list.rend(); ++child)
            if (*child)
                stack.push_back({*child, surface, entry.depth + 1});
        // The children's reads go out together now and arrive while the walk
        // goes on, so a window costs few round trips instead of one per element.
        const size_t ahead =
            std::min({list.size(), presence_walk::kPrefetchedChildren, size_t(std::max(0, walk.budget))});
        // With 200 children and a budget of 40 only 40 are requested ahead, as no more could be
        // visited.
        for (size_t i = 0; i < ahead; ++i)
            if (list[i]) {
                list[i]->setMessagingTimeout(presence_walk::messageLimit(m_limits.messageSeconds, walk.deadline));
                // Uses the same surface and depth the child will have when popped, so the list
                // fetched ahead is the one then read. Changing one call of needsTexts means
                // changing both.
                list[i]->prefetchAttributes(
                    presence_walk::needsTexts(walk.isBrowser, surface.has_value(), entry.depth + 1)
                        ? presence_walk::kPresenceAttributes
                        : presence_walk::kStructureAttributes);
            }
    }
    // Windows without a single web area suggest that page content is not exposed, so it is
    // switched on. After a cut walk that conclusion would not hold, as a web area may lie beyond
    // the limit.
    if (walk.isBrowser && !cut && !windows.value->empty() && !sawWebArea && m_holds)
        m_holds->enableEnhancedUserInterface(pid);
}

// Gives complete sets or nothing, because a partial list would make open tabs look closed. The
// first set holds titles with a recording indicator, the second the rest; tabs with the same title
// in one set collapse into one.
std::optional<std::pair<QSet<QString>, QSet<QString>>>
AccessibilityCallPresenceReader::browserTabTitles(const QString& bundleID)
{
    const QList<int64_t> pids = runningProcesses(bundleID, true);
    if (pids.isEmpty())
        return std::nullopt;
    const QDeadlineTimer deadline(qint64(m_limits.tabSeconds * 1000.0));
    int budget = m_limits.tabElements;
    QSet<QString> recording;
    QSet<QString> others;
    bool found = false;
    bool anyApplication = false;
    for (const int64_t pid : pids) {
        const AccessibleElementPtr application = m_elements.applicationElement(qint32(pid));
        if (!application)
            continue; // a helper of the browser without a tree of its own
        anyApplication = true;
        application->setMessagingTimeout(presence_walk::messageLimit(m_limits.messageSeconds, deadline));
        const auto windows = application->elementsAttribute(QStringLiteral("AXWindows"));
        // Unlike the presence read, one process with unreadable windows voids the whole answer.
        if (windows.failed() || !windows.value)
            return std::nullopt;
        struct Entry {
            AccessibleElementPtr element;
            bool inTabGroup = false;
            int depth = 0;
        };
        std::vector<Entry> stack;
        for (const AccessibleElementPtr& window : *windows.value)
            stack.push_back({window, false, 0});
        QSet<QString> visited;
        while (!stack.empty()) {
            Entry entry = std::move(stack.back());
            stack.pop_back();
            if (budget < 1 || deadline.hasExpired())
                return std::nullopt;
            if (!entry.element || visited.contains(entry.element->identity()))
                continue;
            visited.insert(entry.element->identity());
            entry.element->setMessagingTimeout(presence_walk::messageLimit(m_limits.messageSeconds, deadline));
            const auto values = entry.element->attributeValues(presence_walk::kStructureAttributes);
            // Positions follow kStructureAttributes: role first, children second. Reordering that
            // list would break both lookups.
            const auto role = AccessibleElement::typedValue<QString>(values[0]);
            if (role.failed() || !role.value)
                return std::nullopt;
            --budget;
            // Page content holds no browser tabs, so web areas are not entered. Going too deep
            // skips just that branch here and does not void the answer.
            if (*role.value == QLatin1String("AXWebArea") || entry.depth > m_limits.tabMaxDepth)
                continue;
            // The flag is true only for direct children of a tab group, so radio buttons elsewhere
            // are not taken for tabs.
            if (entry.inTabGroup && *role.value == QLatin1String("AXRadioButton")) {
                // Only tabs need their names: read once the role is known.
                const auto name = entry.element->attributeValues(presence_walk::kTabNameAttributes);
                const QString description = presence_walk::textOf(name[0]);
                const auto tab = MeetingCallSurfaces::cleanTabTitle(
                    description.isEmpty() ? presence_walk::textOf(name[1]) : description);
                (tab.recordingIndicator ? recording : others).insert(tab.title);
                found = true;
                continue;
            }
            const auto children = AccessibleElement::typedValue<AccessibleElementList>(values[1]);
            if (!children.value)
                continue;
            const bool tabGroup = *role.value == QLatin1String("AXTabGroup");
            // Null children are pushed as well and filtered out when popped.
            for (auto child = children.value->rbegin(); child != children.value->rend(); ++child)
                stack.push_back({*child, tabGroup, entry.depth + 1});
            const size_t ahead =
                std::min({children.value->size(), presence_walk::kPrefetchedChildren, size_t(std::max(0, budget))});
            for (size_t i = 0; i < ahead; ++i)
                if ((*children.value)[i]) {
                    (*children.value)[i]->setMessagingTimeout(
                        presence_walk::messageLimit(m_limits.messageSeconds, deadline));
                    (*children.value)[i]->prefetchAttributes(presence_walk::kStructureAttributes);
                }
        }
    }
    // No tab found is reported as no answer, not as two empty sets, so a caller cannot mistake it
    // for a browser whose tabs were all closed.
    if (!anyApplication || !found)
        return std::nullopt;
    return std::pair{recording, others};
}

} // namespace velm
