/*
 * Walks the accessibility trees of one process's windows to find huddle participant tiles. Each
 * window has its own queue, and scan takes one entry from each in turn until the queues run out or
 * a limit is hit. An element's attributes decide whether its subtree is dropped, handed whole to
 * MeetingAXCaptureWalk::readNode, or queued for later rounds. What was noticed on the way goes
 * into per-window diagnostics, which are returned even when no tile was found.
 */
#include "meeting/speakers/MeetingSlackAXDiscovery.h"

#include <QUrl>

namespace velm::MeetingSlackAXDiscovery {
namespace {

// scan picks the answers by position (0 role, 1 classes, 2 children, 3 title, 4 description), so a
// change of order here must be made there too.
const QStringList kDiscoveryAttributes{QStringLiteral("AXRole"), QStringLiteral("AXDOMClassList"),
                                       QStringLiteral("AXChildren"), QStringLiteral("AXTitle"),
                                       QStringLiteral("AXDescription")};

// The cursor moves through pending without removing entries, so pending.size() counts everything
// ever queued for the window, read or not.
struct WindowScan {
    MeetingAXWindowDiscovery diagnostic;
    std::vector<std::pair<AccessibleElementPtr, int>> pending;
    size_t cursor = 0;
    QSet<QString> seen;
    QList<MeetingAXNode> tiles;

    // Setting diagnostic.limited ends the window's search even with entries left in the queue.
    bool hasWork() const { return cursor < pending.size() && !diagnostic.limited; }
};

void appendDistinct(QStringList& list, const QString& text, int cap)
{
    if (!list.contains(text) && list.size() < cap)
        list.append(text);
}

QString textOf(const AccessibilityRead<AccessibilityValue>& read)
{
    return AccessibleElement::typedValue<QString>(read).value.value_or(QString());
}

} // namespace

bool isSlackContext(const QString& bundleID, const QString& url)
{
    if (bundleID == QLatin1String("com.tinyspeck.slackmacgap"))
        return true;
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString host = parsed.host().toLower();
    // Keeps the last two labels of the configured host: app.slack.com would give slack.com. The
    // dot added in the suffix test below then accepts team.slack.com but refuses notslack.com.
    const QString domain = MeetingWebHosts::current().slack.section(QLatin1Char('.'), -2);
    return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

Result scan(const AccessibleElementList& windows, const QString& bundleID, MeetingAXCaptureWalk::Context& context,
            const QDeadlineTimer& deadline)
{
    std::vector<WindowScan> scans;
    for (const AccessibleElementPtr& window : windows) {
        if (int(scans.size()) >= kMaxWindows)
            break;
        if (!window)
            continue;
        WindowScan scan;
        scan.pending.push_back({window, 0});
        scans.push_back(std::move(scan));
    }
    int read = 0;
    const auto canGoOn = [&] { return !deadline.hasExpired() && read <= kMaxElements - 1; };
    while (canGoOn()) {
        bool anyWork = false;
        for (const WindowScan& scan : scans)
            anyWork = anyWork || scan.hasWork();
        if (!anyWork)
            break;
        for (WindowScan& scan : scans) {
            if (!canGoOn())
                break;
            if (!scan.hasWork())
                continue;
            // The pair is copied, not referenced, because the push_back further down may
            // reallocate pending.
            auto [element, depth] = scan.pending[scan.cursor++];
            const QString identity = element->identity();
            if (scan.seen.contains(identity))
                continue;
            scan.seen.insert(identity);
            MeetingAXWindowDiscovery& record = scan.diagnostic;
            // The queue runs in order of depth, so by the first entry at depth 60 the shallower
            // ones have been taken, and the window can stop there.
            if (depth > kMaxDepth || record.visited >= kMaxElementsPerWindow) {
                record.limited = true;
                continue;
            }
            ++record.visited;
            ++read;
            element->setMessagingTimeout(messageSecondsWithin(context.limits->messageSeconds, deadline));
            const auto values = element->attributeValues(kDiscoveryAttributes);
            bool wholeFailure = true;
            bool anyFailure = false;
            for (const auto& value : values) {
                wholeFailure = wholeFailure && isAXReadFailure(value);
                anyFailure = anyFailure || isAXReadFailure(value);
            }
            // The fixed indexes below need a full answer, so a short or wholly failed one skips
            // the element and its subtree. A partial failure is counted once and the remaining
            // values are still used.
            if (values.size() != size_t(kDiscoveryAttributes.size()) || wholeFailure) {
                ++record.readErrors;
                continue;
            }
            if (anyFailure)
                ++record.readErrors;
            if (values[1].error == AccessibilityError::attributeUnsupported)
                ++record.classAttributeUnavailable;
            const QString role = textOf(values[0]);
            const QStringList classes =
                AccessibleElement::typedValue<QStringList>(values[1]).value.value_or(QStringList());
            const QString title = textOf(values[3]);
            const QString description = textOf(values[4]);
            if (depth == 0) {
                record.title = title.left(512);
                record.role = role;
            }
            if (classes.contains(QStringLiteral("offscreen")))
                continue;
            if (role == QLatin1String("AXWebArea")) {
                const QString url = textOf(element->valueAttribute(QStringLiteral("AXURL")));
                const QUrl parsed(url);
                const QString host =
                    parsed.isValid() && !parsed.host().isEmpty() ? parsed.host() : QStringLiteral("(unavailable)");
                // The host is noted before the context check, so the diagnostics also name pages
                // that were refused. Refusing a page leaves its children unqueued.
                appendDistinct(record.webHosts, host, 16);
                if (!isSlackContext(bundleID, url))
                    continue;
            }
            for (const QString& name : classes)
                if (name.startsWith(QLatin1String("p-huddle")))
                    appendDistinct(record.huddleClasses, name.left(256), 32);
            if (role == QLatin1String("AXButton"))
                for (const QString& text : {title, description}) {
                    const QString lowered = text.toLower();
                    if (lowered == QLatin1String("leave huddle") || lowered == QLatin1String("join huddle") ||
                        lowered == QLatin1String("start huddle"))
                        appendDistinct(record.huddleControls, text.left(MeetingAXCaptureWalk::kMaxTextLength), 16);
                }
            // A tile's children are never queued here, since readNode takes the subtree. If it
            // returns nothing, the tile is left out and the search still doesn't descend.
            if (classes.contains(QStringLiteral("p-huddle_peer_tile"))) {
                if (auto tile = MeetingAXCaptureWalk::readNode(*element, 0, true, context)) {
                    scan.tiles.append(std::move(*tile));
                    ++record.peerTiles;
                }
                continue;
            }
            const auto children = AccessibleElement::typedValue<AccessibleElementList>(values[2]);
            if (!children.value)
                continue;
            // The sizes are compared first because an unsigned difference would wrap below zero.
            // With 3990 entries queued, room is 10, so an element with 25 children adds the first
            // 10 and marks the window limited.
            const size_t room = scan.pending.size() > size_t(kMaxQueuedPerWindow)
                                    ? 0
                                    : size_t(kMaxQueuedPerWindow) - scan.pending.size();
            if (children.value->size() > room)
                record.limited = true;
            for (size_t i = 0; i < std::min(room, children.value->size()); ++i)
                if ((*children.value)[i])
                    scan.pending.push_back({(*children.value)[i], depth + 1});
        }
    }
    Result result;
    for (WindowScan& scan : scans) {
        // Entries can also be left over because the deadline or the shared element budget ended
        // the rounds, which the loop itself doesn't record.
        if (scan.cursor < scan.pending.size())
            scan.diagnostic.limited = true;
        result.windows.append(scan.diagnostic);
        if (!scan.tiles.isEmpty()) {
            MeetingAXNode root;
            root.role = scan.diagnostic.role;
            root.title = scan.diagnostic.title;
            root.children = std::move(scan.tiles);
            result.roots.append(std::move(root));
        }
    }
    if (windows.size() > size_t(kMaxWindows)) {
        MeetingAXWindowDiscovery rest;
        rest.title = QStringLiteral("(additional windows not scanned)");
        rest.limited = true;
        result.windows.append(rest);
    }
    return result;
}

} // namespace velm::MeetingSlackAXDiscovery
