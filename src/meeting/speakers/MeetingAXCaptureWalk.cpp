/*
 * Reads a meeting application's windows through the accessibility elements into one bounded
 * capture. For Slack the windows go to a separate discovery scan; for other applications the
 * windows whose title matches a meeting are read whole by readNode, and the rest are searched by
 * searchWebAreas for a matching web page, which readNode then reads. A Context carries the
 * capture, the deadline, the limits and the identities already read through these steps, so the
 * windows share one node and time budget. Failures and cuts do not abort the capture: they are
 * recorded in it, with separate figures for the parts that matter to speakers.
 */
#include "meeting/speakers/MeetingAXCaptureWalk.h"

#include "meeting/detection/MeetingManualAccessibility.h"
#include "meeting/speakers/MeetingSlackAXDiscovery.h"
#include "platform/ApplicationElementProvider.h"

#include <QUrl>

#include <array>

namespace velm {
namespace {

// The order is fixed: readNode picks the answers by position, 0 for the role up to 6 for the
// children. The prefetches ask for this same list.
const QStringList kNodeAttributes{QStringLiteral("AXRole"),        QStringLiteral("AXRoleDescription"),
                                  QStringLiteral("AXTitle"),       QStringLiteral("AXValue"),
                                  QStringLiteral("AXDescription"), QStringLiteral("AXDOMClassList"),
                                  QStringLiteral("AXChildren")};
// Must follow the position of AXChildren in kNodeAttributes.
constexpr int kChildrenIndex = 6;
/// Siblings whose reads are started ahead of the one being read: enough for
/// a row of a call window's tiles, so the application answers in batches.
constexpr size_t kPrefetchedChildren = 128;

// In Zoom, elements with these roles are kept as nodes but their children are not read, which
// saves node budget.
const std::array<QLatin1String, 12> kZoomLeafRoles{
    QLatin1String("AXButton"),   QLatin1String("AXMenuButton"),  QLatin1String("AXPopUpButton"),
    QLatin1String("AXCheckBox"), QLatin1String("AXRadioButton"), QLatin1String("AXTextField"),
    QLatin1String("AXTextArea"), QLatin1String("AXStaticText"),  QLatin1String("AXLink"),
    QLatin1String("AXImage"),    QLatin1String("AXSlider"),      QLatin1String("AXHelpTag")};

// A failed read and a value of another type both give an empty text; readNode records the failure
// separately.
QString cappedText(const AccessibilityRead<AccessibilityValue>& read)
{
    const auto text = AccessibleElement::typedValue<QString>(read);
    return text.value ? text.value->left(MeetingAXCaptureWalk::kMaxTextLength) : QString();
}

bool isZoomLeafRole(const QString& role)
{
    for (const QLatin1String& leaf : kZoomLeafRoles)
        if (role == leaf)
            return true;
    return false;
}

// Only ever sets the flags, so a cut noted in one window survives the reading of the next.
void markTruncated(MeetingAXCapture& capture, bool countsForSpeaker)
{
    capture.truncated = true;
    if (countsForSpeaker)
        capture.speakerTruncated = true;
}

// Not capped, unlike the texts kept in nodes: the URL is only matched against the meeting
// application and then dropped.
QString urlText(const AccessibilityRead<AccessibilityValue>& read)
{
    return AccessibleElement::typedValue<QString>(read).value.value_or(QString());
}

} // namespace

// Gives the numeric code shown in a node's failedAttributes: cannotComplete on a title becomes
// "AXTitle: AXError(-25204)".
int axErrorCode(AccessibilityError error)
{
    switch (error) {
    case AccessibilityError::none: return 0;
    case AccessibilityError::failure: return -25200;
    case AccessibilityError::invalidElement: return -25202;
    case AccessibilityError::cannotComplete: return -25204;
    case AccessibilityError::attributeUnsupported: return -25205;
    case AccessibilityError::apiDisabled: return -25211;
    case AccessibilityError::noValue: return -25212;
    }
    // Reached for a value outside the listed ones, which is reported like a general failure.
    return -25200;
}

// An element without the attribute, or with no value for it, has answered normally. Counting those
// as errors would mark nearly any tree as damaged.
bool isAXReadFailure(const AccessibilityRead<AccessibilityValue>& read)
{
    return read.failed() && read.error != AccessibilityError::noValue &&
           read.error != AccessibilityError::attributeUnsupported;
}

double messageSecondsWithin(double messageSeconds, const QDeadlineTimer& deadline)
{
    // remainingTime() is -1 for a deadline that never expires, which the formula below would turn
    // into the shortest timeout.
    if (deadline.isForever())
        return messageSeconds;
    // With a limit of 0.25 s and 100 ms left the timeout is 0.1 s. The floor of 1 ms keeps it
    // above zero once the deadline has passed.
    return std::max(0.001, std::min(messageSeconds, double(deadline.remainingTime()) / 1000.0));
}

MeetingAXCaptureWalk::MeetingAXCaptureWalk(ApplicationElementProvider& elements, MeetingManualAccessibility* holds,
                                           BrowserTest isBrowser)
    : MeetingAXCaptureWalk(elements, holds, std::move(isBrowser), Limits{})
{
}

MeetingAXCaptureWalk::MeetingAXCaptureWalk(ApplicationElementProvider& elements, MeetingManualAccessibility* holds,
                                           BrowserTest isBrowser, Limits limits)
    : m_elements(elements), m_holds(holds), m_isBrowser(std::move(isBrowser)), m_limits(limits)
{
}

// Reads one element, then its children depth first. It returns nothing for an element already
// read, for one beyond a limit and for one that answered nothing; the last two are recorded in the
// capture, the first is not.
std::optional<MeetingAXNode> MeetingAXCaptureWalk::readNode(AccessibleElement& element, int depth,
                                                            bool countsForSpeaker, Context& context)
{
    MeetingAXCapture& capture = *context.capture;
    const QString identity = element.identity();
    // Tested before the limits, so meeting a known element again does not mark the capture as
    // truncated.
    if (context.readElements->contains(identity))
        return std::nullopt;
    if (capture.nodesRead >= context.limits->nodeBudget || depth >= context.limits->maxDepth ||
        context.deadline.hasExpired()) {
        markTruncated(capture, countsForSpeaker);
        return std::nullopt;
    }
    // Entered before the children are read, so a tree that leads back to this element ends here.
    context.readElements->insert(identity);
    // Elements that fail below use up budget too. The count runs on across windows, while the set
    // of identities is emptied for each.
    ++capture.nodesRead;
    element.setMessagingTimeout(messageSecondsWithin(context.limits->messageSeconds, context.deadline));
    const auto values = element.attributeValues(kNodeAttributes);
    // A short answer cannot be matched to the attributes by position, so it counts as a failure of
    // the whole element.
    bool wholeFailure = values.size() != size_t(kNodeAttributes.size());
    if (!wholeFailure) {
        // An element that vanished or hangs answers nothing at all.
        wholeFailure = true;
        for (const auto& value : values)
            wholeFailure = wholeFailure && isAXReadFailure(value);
    }
    if (wholeFailure) {
        ++capture.readErrors;
        if (countsForSpeaker)
            capture.speakerReadErrors = capture.speakerReadErrors.value_or(0) + 1;
        // The parent simply lacks this child; the error count is the only trace of it.
        return std::nullopt;
    }
    MeetingAXNode node;
    node.role = cappedText(values[0]);
    node.roleDescription = cappedText(values[1]);
    node.title = cappedText(values[2]);
    node.value = cappedText(values[3]);
    node.description = cappedText(values[4]);
    node.classes = AccessibleElement::typedValue<QStringList>(values[5]).value.value_or(QStringList());
    for (QString& name : node.classes)
        name.truncate(kMaxTextLength);

    // An element with this class is kept itself, but its subtree is skipped.
    bool descend = !node.classes.contains(QStringLiteral("offscreen"));
    const bool isVideo = node.roleDescription.toLower() == QLatin1String("video render");
    if (descend && context.app == MeetingApp::zoom && (isVideo || isZoomLeafRole(node.role)))
        descend = false;

    QStringList failed;
    // A failed children read is ignored when the children would not have been read anyway.
    for (qsizetype i = 0; i < kNodeAttributes.size(); ++i)
        if (isAXReadFailure(values[size_t(i)]) && (i != kChildrenIndex || descend))
            failed << kNodeAttributes[i] + QStringLiteral(": AXError(") +
                          QString::number(axErrorCode(values[size_t(i)].error)) + QLatin1Char(')');
    if (!failed.isEmpty()) {
        node.failedAttributes = failed;
        node.readFailed = true;
        // One per element, however many of its attributes failed.
        ++capture.readErrors;
        bool counts = true;
        // Outside Zoom each partial failure counts for the speaker. In Zoom a failed role or role
        // description counts, since the choice to descend rests on them; a skipped element other
        // than a video does not; for the rest only the description and the children matter. A Zoom
        // group that fails on AXTitle alone raises readErrors but not speakerReadErrors.
        if (context.app == MeetingApp::zoom) {
            const auto has = [&](const char* attribute) {
                for (const QString& entry : failed)
                    if (entry.startsWith(QLatin1String(attribute) + QLatin1Char(':')))
                        return true;
                return false;
            };
            if (has("AXRole") || has("AXRoleDescription"))
                counts = true;
            else if (!descend && !isVideo)
                counts = false;
            else
                counts = has("AXDescription") || has("AXChildren");
        }
        if (counts && countsForSpeaker)
            capture.speakerReadErrors = capture.speakerReadErrors.value_or(0) + 1;
    }

    if (descend) {
        const auto children = AccessibleElement::typedValue<AccessibleElementList>(values[kChildrenIndex]);
        if (children.value) {
            const AccessibleElementList& list = *children.value;
            // The next siblings' reads go out while one is read, so a subtree
            // costs few round trips; the window is read well within the
            // answers' freshness, so they are still fresh at their turn.
            size_t prefetched = 0;
            for (size_t i = 0; i < list.size(); ++i) {
                const size_t ahead = std::min(list.size(), i + kPrefetchedChildren);
                // prefetched only moves forward, so this loop starts each sibling at most once:
                // the first turn covers 0 to 127, the second adds 128.
                for (; prefetched < ahead; ++prefetched) {
                    const AccessibleElementPtr& next = list[prefetched];
                    // Estimates whether the sibling will still fit when its turn comes. With 990
                    // nodes read and a budget of 1000, only the next ten are started.
                    if (next && capture.nodesRead + int(prefetched - i) < context.limits->nodeBudget &&
                        !context.readElements->contains(next->identity())) {
                        next->setMessagingTimeout(
                            messageSecondsWithin(context.limits->messageSeconds, context.deadline));
                        next->prefetchAttributes(kNodeAttributes);
                    }
                }
                // Passes on how many siblings are started but not yet read, the current one
                // included: 128 on the first turn of a list of 300.
                if (i + 1 < list.size() && list[i + 1])
                    prefetchChildren(*list[i + 1], int(prefetched - i), context);
                if (list[i])
                    if (auto read = readNode(*list[i], depth + 1, countsForSpeaker, context))
                        node.children.append(std::move(*read));
            }
        }
    }
    // A node with some failed attributes is still returned, marked by readFailed.
    return node;
}

// Only starts reads. It leaves nodesRead, the identities and the error counts alone, so readNode
// still decides about each element at its turn.
void MeetingAXCaptureWalk::prefetchChildren(AccessibleElement& next, int pending, Context& context)
{
    // The next sibling's children go out while this sibling's subtree is
    // read, so the walk does not wait for the application at each boundary.
    // Its own reads were started with its siblings: this waits for little.
    if (context.readElements->contains(next.identity()) || context.deadline.hasExpired() ||
        context.capture->nodesRead + pending >= context.limits->nodeBudget)
        return;
    // Reads that went out too long ago start again here, as they would at
    // its turn; the children then come from this moment's answer.
    next.setMessagingTimeout(messageSecondsWithin(context.limits->messageSeconds, context.deadline));
    next.prefetchAttributes(kNodeAttributes);
    // Follows readNode's rule for Zoom leaves, whose children would be fetched for nothing.
    if (context.app == MeetingApp::zoom && isZoomLeafRole(cappedText(next.attributeValue(QStringLiteral("AXRole")))))
        return;
    const auto children = next.elementsAttribute(QStringLiteral("AXChildren"));
    // Not counted as an error here; readNode notes the failure when it reaches the element.
    if (!children.value)
        return;
    const size_t count = std::min(children.value->size(), kPrefetchedChildren);
    for (size_t k = 0; k < count; ++k) {
        const AccessibleElementPtr& child = (*children.value)[k];
        // The pending siblings are counted ahead of these children: with 900 nodes read, 90
        // pending and a budget of 1000, the first ten children are started.
        if (child && context.capture->nodesRead + pending + int(k) < context.limits->nodeBudget &&
            !context.readElements->contains(child->identity())) {
            child->setMessagingTimeout(messageSecondsWithin(context.limits->messageSeconds, context.deadline));
            child->prefetchAttributes(kNodeAttributes);
        }
    }
}

// Takes the hold, lists the windows, then reads them in order of use to the meeting. A capture is
// returned in each case, even when nothing could be read.
MeetingAXCapture MeetingAXCaptureWalk::capture(MeetingApp app, const QString& bundleID, qint32 processID)
{
    MeetingAXCapture capture;
    capture.app = app;
    capture.bundleID = bundleID;
    capture.processID = processID;
    capture.startedAt = QDateTime::currentDateTimeUtc();
    capture.finishedAt = capture.startedAt;
    // Set from the start, so that a clean speaker part reads as zero and does not fall back to the
    // whole-capture figures.
    capture.speakerReadErrors = 0;
    capture.speakerTruncated = false;
    // Each return goes through this, so finishedAt covers the work actually done.
    const auto finish = [&capture] {
        capture.finishedAt = QDateTime::currentDateTimeUtc();
        return capture;
    };

    // Taken before the first read and not released here:
    // AccessibilityMeetingSpeakerPlatform::releaseCaptureHolds gives it up.
    if (m_holds)
        m_holds->acquire(processID, MeetingManualAccessibility::Owner::speakerCapture);
    const AccessibleElementPtr application = m_elements.applicationElement(processID);
    std::optional<AccessibleElementList> windows;
    if (application) {
        application->setMessagingTimeout(m_limits.messageSeconds);
        const auto read = application->elementsAttribute(QStringLiteral("AXWindows"));
        if (!read.failed())
            windows = read.value;
    }
    // No application element or a failed list counts as one error. An empty list that was read
    // successfully is no error and gives a capture without roots.
    if (!windows) {
        capture.readErrors = 1;
        capture.speakerReadErrors = 1;
        return finish();
    }

    QSet<QString> readElements;
    // The clock starts once the window list is in, and this one deadline covers the window titles
    // and all the reading below.
    Context context{&capture, &readElements,
                    QDeadlineTimer(qint64(m_limits.timeBudgetSeconds * 1000.0), Qt::PreciseTimer), app, &m_limits};

    if (app == MeetingApp::slack) {
        auto found = MeetingSlackAXDiscovery::scan(*windows, bundleID, context, context.deadline);
        capture.roots = std::move(found.roots);
        int errors = 0;
        bool limited = false;
        // Errors add up over the windows, so records with 2 and 1 give 3, and one limited window
        // marks the whole capture as cut. Both count for the speaker.
        for (const MeetingAXWindowDiscovery& record : found.windows) {
            errors += record.readErrors;
            limited = limited || record.limited;
        }
        capture.readErrors += errors;
        capture.speakerReadErrors = capture.speakerReadErrors.value_or(0) + errors;
        if (limited) {
            capture.truncated = true;
            capture.speakerTruncated = true;
        }
        capture.windowDiscovery = std::move(found.windows);
        return finish();
    }

    struct Window {
        AccessibleElementPtr element;
        QString title;
        bool isMeeting = false;
    };
    // Matching windows are read first, so that the others spend only what is left of the shared
    // budget. Within each group the application's order is kept.
    std::vector<Window> ordered;
    std::vector<Window> others;
    for (const AccessibleElementPtr& element : *windows) {
        if (!element)
            continue;
        element->setMessagingTimeout(m_limits.messageSeconds);
        const QString title = cappedText(element->attributeValue(QStringLiteral("AXTitle")));
        // Only the title is known at this point. searchWebAreas makes the opposite test, with a
        // URL and no title.
        const bool isMeeting = meetingAppMatchesWindow(app, title, QString(), bundleID);
        (isMeeting ? ordered : others).push_back({element, title, isMeeting});
    }
    ordered.insert(ordered.end(), others.begin(), others.end());

    for (Window& window : ordered) {
        // Each window starts with an empty set, so an element reachable from two windows appears
        // under both.
        readElements.clear();
        if (window.isMeeting) {
            const QString role = cappedText(window.element->attributeValue(QStringLiteral("AXRole")));
            // These Zoom windows are read like the others, but their failures and cuts leave the
            // speaker figures untouched.
            const bool counts = app != MeetingApp::zoom ||
                                (window.title != QLatin1String("Zoom Workplace") && role != QLatin1String("AXHelpTag"));
            if (auto node = readNode(*window.element, 0, counts, context))
                capture.roots.append(std::move(*node));
        } else {
            searchWebAreas(*window.element, bundleID, context);
        }
    }

    // A browser window matched, yet no page showed up in its tree. The request changes nothing in
    // this capture; it can only help a later one.
    if (!capture.roots.isEmpty() && m_holds && m_isBrowser && m_isBrowser(bundleID)) {
        bool anyWebArea = false;
        for (const MeetingAXNode& root : capture.roots)
            anyWebArea = anyWebArea || root.containsWebArea();
        if (!anyWebArea)
            m_holds->enableEnhancedUserInterface(processID);
    }
    return finish();
}

// Searches depth first with its own stack and a limit on elements per window. Elements passed on
// the way are not added to nodesRead; only a matching page is read as nodes.
void MeetingAXCaptureWalk::searchWebAreas(AccessibleElement& window, const QString& bundleID, Context& context)
{
    MeetingAXCapture& capture = *context.capture;
    std::vector<AccessibleElement*> stack{&window};
    std::vector<AccessibleElementPtr> keep; // the children taken from the tree stay alive while on the stack
    QSet<QString> searched;
    int taken = 0;
    while (!stack.empty() && taken < m_limits.webAreaSearch && !context.deadline.hasExpired()) {
        AccessibleElement* element = stack.back();
        stack.pop_back();
        // Counted before the duplicate test, so repeated elements also use up the search limit.
        ++taken;
        if (searched.contains(element->identity()))
            continue;
        searched.insert(element->identity());
        element->setMessagingTimeout(messageSecondsWithin(m_limits.messageSeconds, context.deadline));
        const QString role = cappedText(element->attributeValue(QStringLiteral("AXRole")));
        if (role == QLatin1String("AXWebArea")) {
            const QString url = urlText(element->attributeValue(QStringLiteral("AXURL")));
            if (meetingAppMatchesWindow(context.app, QString(), url, bundleID))
                if (auto node = readNode(*element, 0, true, context))
                    capture.roots.append(std::move(*node));
            // The search does not look inside a web area, whether it matched or not.
            continue;
        }
        const auto children = element->elementsAttribute(QStringLiteral("AXChildren"));
        if (!children.value)
            continue;
        // Pushed in reverse because the stack hands back the last one first: children A, B, C go
        // in as C, B, A and are visited as A, B, C.
        for (auto child = children.value->rbegin(); child != children.value->rend(); ++child)
            if (*child) {
                keep.push_back(*child);
                stack.push_back(child->get());
            }
    }
    // Elements left over mean the search limit or the deadline ended the loop. That concerns the
    // speaker only while no root has been found in this or an earlier window.
    if (!stack.empty()) {
        capture.truncated = true;
        if (capture.roots.isEmpty())
            capture.speakerTruncated = true;
    }
}

} // namespace velm
