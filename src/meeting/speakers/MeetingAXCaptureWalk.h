#pragma once

#include "meeting/detection/MeetingApp.h"
#include "meeting/speakers/MeetingAXCapture.h"
#include "platform/AccessibleElement.h"

#include <QDeadlineTimer>
#include <QSet>

#include <functional>

namespace velm {

class ApplicationElementProvider;
class MeetingManualAccessibility;

/// The bounded walk that takes one snapshot of a meeting application's
/// accessibility tree: the meeting windows first, web pages of the meeting
/// inside browser windows, Slack huddle tiles through the huddle search.
/// Every element costs one pipelined read of its seven attributes under a
/// short message time-out; a node budget, a depth limit, a deadline and a
/// visited set (element identity: bus name and object path) bound it, and
/// every failed or skipped read is counted in the capture. Never fails;
/// blocks the calling thread (the speaker monitor's poll thread), which
/// alone uses the element provider.
class MeetingAXCaptureWalk {
public:
    struct Limits {
        double messageSeconds = 0.25;
        double timeBudgetSeconds = 1.5;
        int nodeBudget = 4000;
        int maxDepth = 60;
        int webAreaSearch = 200;
    };
    /// Whether a bundle identifier is a web browser.
    using BrowserTest = std::function<bool(const QString& bundleID)>;

    /// `holds` may be null; both must outlive the walk.
    MeetingAXCaptureWalk(ApplicationElementProvider& elements, MeetingManualAccessibility* holds,
                         BrowserTest isBrowser);
    MeetingAXCaptureWalk(ApplicationElementProvider& elements, MeetingManualAccessibility* holds, BrowserTest isBrowser,
                         Limits limits);

    MeetingAXCapture capture(MeetingApp app, const QString& bundleID, qint32 processID);

    /// The working state of one capture, shared with the huddle search.
    struct Context {
        MeetingAXCapture* capture = nullptr;
        QSet<QString>* readElements = nullptr;
        QDeadlineTimer deadline;
        MeetingApp app = MeetingApp::zoom;
        const Limits* limits = nullptr;
    };
    /// One element and, where it is descended into, its children. None when
    /// it was read before, a budget refused it, or its read failed whole.
    static std::optional<MeetingAXNode> readNode(AccessibleElement& element, int depth, bool countsForSpeaker,
                                                 Context& context);

    /// Texts of other applications are cut to this length in the snapshot.
    static constexpr int kMaxTextLength = 1000;

private:
    void searchWebAreas(AccessibleElement& window, const QString& bundleID, Context& context);
    /// Starts the reads of `next`'s first children; `pending` reads of
    /// siblings are under way already.
    static void prefetchChildren(AccessibleElement& next, int pending, Context& context);

    ApplicationElementProvider& m_elements;
    MeetingManualAccessibility* m_holds;
    BrowserTest m_isBrowser;
    Limits m_limits;
};

/// The platform's error code of a failed read, as the failed-attribute
/// entries write it ("AXTitle: AXError(-25204)").
int axErrorCode(AccessibilityError error);
/// A read that failed for another reason than "no value" or "unsupported".
bool isAXReadFailure(const AccessibilityRead<AccessibilityValue>& read);
/// Bounds a message to `deadline`, but never below a millisecond.
double messageSecondsWithin(double messageSeconds, const QDeadlineTimer& deadline);

} // namespace velm
