/*
 * Answers questions about the application in front by asking its accessibility tree, mostly
 * through the application element found by process identifier. Each query looks up the frontmost
 * application afresh or takes it as an argument; the remembered active application serves only the
 * change signal and its getter. Most lookups try the narrowest source first, the focused element,
 * and widen to a window when that yields nothing. The coroutines use members after suspending, so
 * the manager must outlive their tasks.
 */
#include "accessibility/AxManager.h"

#include "accessibility/AccessibilityValues.h"
#include "accessibility/WebAreaReaders.h"
#include "input/PasteboardManager.h"
#include "platform/AccessibilityStatus.h"
#include "platform/ApplicationElementProvider.h"
#include "platform/FocusedElementReader.h"
#include "util/Logger.h"
#include "util/Timeout.h"

#include <stdexcept>
#include <string>

namespace velm {

AxManager::AxManager(FrontmostApplicationSource& frontmost, FocusedElementReader& focusedReader,
                     ApplicationElementProvider& applications, AccessibilityStatus* status, QObject* parent)
    : QObject(parent), m_frontmost(frontmost), m_focusedReader(focusedReader), m_applications(applications),
      m_status(status)
{
}

void AxManager::start()
{
    // A second call would switch accessibility on again and replace the handler, so it ends here.
    if (m_started)
        return;
    m_started = true;
    m_frontmost.setChangeHandler([this] { refreshActiveApplication(); });
    // Chromium and Electron build their accessibility tree only when the
    // desktop's accessibility is on at their start, as with a screen reader.
    if (m_status && m_status->isEnabled() == false && !m_status->enable())
        logDebug("Could not switch the desktop's accessibility on");
    refreshActiveApplication();
}

void AxManager::setSelectionCopies(PasteboardManager* pasteboard, MutedAlertCopy mutedAlertCopy)
{
    m_pasteboard = pasteboard;
    m_mutedAlertCopy = std::move(mutedAlertCopy);
}

void AxManager::refreshActiveApplication()
{
    // An unchanged answer returns early, so repeated notifications for the same application emit
    // no signal.
    auto application = m_frontmost.frontmostApplication();
    if (application == m_activeApplication)
        return;
    if (application)
        logDebug("Frontmost application changed");
    // Like the focused-window observer: the last application seen in front
    // stays when none is.
    if (!application)
        return;
    // Stored before the signal, so that a slot calling activeApplication() already sees the new
    // application.
    m_activeApplication = std::move(application);
    Q_EMIT activeApplicationChanged();
}

bool AxManager::readsBrowserAddress(const QString& bundleIdentifier)
{
    static const QSet<QString> browsers{
        "com.google.Chrome",
        "com.google.Chrome.beta",
        "com.google.Chrome.dev",
        "com.google.Chrome.canary",
        "com.brave.Browser",
        "com.brave.Browser.beta",
        "com.brave.Browser.nightly",
        "com.microsoft.edgemac",
        "com.microsoft.edgemac.Beta",
        "com.microsoft.edgemac.Dev",
        "com.microsoft.edgemac.Canary",
        "com.mighty.app",
        "com.ghostbrowser.gb1",
        "com.bookry.wavebox",
        "com.pushplaylabs.sidekick",
        "com.operasoftware.Opera",
        "com.operasoftware.OperaNext",
        "com.operasoftware.OperaDeveloper",
        "com.vivaldi.Vivaldi",
        "company.thebrowser.Browser",
        "company.thebrowser.dia",
        "ai.perplexity.comet",
        "com.kagi.kagimacOS",
        "com.openai.atlas",
        "com.SigmaOS.sigmaos",
        "com.apple.Safari",
        "com.apple.SafariTechnologyPreview",
        // On Linux the address comes from the page's document, which
        // Chromium and Firefox both expose.
        "org.chromium.Chromium",
        "org.mozilla.firefox",
        "org.mozilla.nightly",
        "org.mozilla.firefoxdeveloperedition",
    };
    return browsers.contains(bundleIdentifier);
}

// Narrower than the set in readsBrowserAddress: each entry here is there too, but that one also
// has Chromium, Firefox and a few others. A browser added for its page text needs an entry in both
// if its address is wanted as well.
const QSet<QString>& AxManager::webTextBrowsers()
{
    static const QSet<QString> browsers{
        "com.openai.atlas",
        "com.apple.Safari",
        "com.apple.SafariTechnologyPreview",
        "com.google.Chrome",
        "com.google.Chrome.beta",
        "com.google.Chrome.dev",
        "com.google.Chrome.canary",
        "company.thebrowser.Browser",
        "company.thebrowser.dia",
        "com.microsoft.edgemac",
        "com.microsoft.edgemac.Beta",
        "com.microsoft.edgemac.Dev",
        "com.microsoft.edgemac.Canary",
        "com.brave.Browser",
        "com.brave.Browser.beta",
        "com.brave.Browser.nightly",
        "com.operasoftware.Opera",
        "com.operasoftware.OperaNext",
        "com.operasoftware.OperaDeveloper",
        "com.vivaldi.Vivaldi",
        "ai.perplexity.comet",
        "com.kagi.kagimacOS",
        "com.SigmaOS.sigmaos",
    };
    return browsers;
}

AccessibleElementPtr AxManager::frontmostApplicationElement()
{
    const auto front = m_frontmost.frontmostApplication();
    // A process identifier of zero or less names no single process, so no element is requested for
    // it.
    if (!front || front->processIdentifier <= 0)
        return nullptr;
    return m_applications.applicationElement(front->processIdentifier);
}

std::optional<QString> AxManager::browserAddress(const RunningApplication& application)
{
    const AccessibleElementPtr app = m_applications.applicationElement(application.processIdentifier);
    if (!app)
        return std::nullopt;
    const AccessibleElementPtr window = elementAttribute(*app, QStringLiteral("AXFocusedWindow"));
    const AccessibleElementPtr focused = elementAttribute(*app, QStringLiteral("AXFocusedUIElement"));
    // Starting from the focus picks the page the user is in when the window holds several web
    // areas. The search through the window serves when the focus lies outside any page, such as in
    // a toolbar.
    AccessibleElementPtr area = focused ? webAreaAncestor(focused) : nullptr;
    if (!area && window)
        area = firstWebArea(window);
    if (!area)
        return std::nullopt;
    const auto url = area->stringAttribute(QStringLiteral("AXURL"));
    // A failed, missing or empty address all become none, so callers have a single case for an
    // unknown page.
    if (url.failed() || !url.value || url.value->isEmpty())
        return std::nullopt;
    return url.value->trimmed();
}

QCoro::Task<std::optional<WorkspaceApplication>> AxManager::currentApplication()
{
    const auto front = m_frontmost.frontmostApplication();
    if (!front)
        co_return std::nullopt;
    const QString name = front->localizedName;
    // For other applications the result has the name alone, and no accessibility read is made.
    if (front->bundleIdentifier.isEmpty() || !readsBrowserAddress(front->bundleIdentifier))
        co_return WorkspaceApplication::make(name, std::nullopt);
    // The lambda gets its own copy, so the address belongs to the application that was in front at
    // the call, even if another comes forward meanwhile.
    const RunningApplication application = *front;
    try {
        const std::optional<QString> url = co_await runWithTimeout(
            kBrowserAddressSeconds, [this, application](std::stop_token) -> QCoro::Task<std::optional<QString>> {
                co_return browserAddress(application);
            });
        co_return WorkspaceApplication::make(name, url);
    } catch (const std::exception&) {
        // An exception from the awaited read costs only the address; the application is still
        // reported by name.
        co_return WorkspaceApplication::make(name, std::nullopt);
    }
}

VLUIElementPtr AxManager::focusedElement()
{
    const auto front = m_frontmost.frontmostApplication();
    if (!front) {
        logDebug("No frontmost application found");
        return nullptr;
    }
    const AccessibleElementPtr app = m_applications.applicationElement(front->processIdentifier);
    if (!app) {
        logDebug("Could not get focused element: no accessible application");
        return nullptr;
    }
    const auto focused = app->attributeValue(QStringLiteral("AXFocusedUIElement"));
    if (!focused.failed()) {
        // A read that succeeds without holding an element gives null here; the window fallback
        // below is for cannotComplete alone.
        const auto* element = valueAs<AccessibleElementPtr>(focused);
        return element ? VLUIElement::make(*element) : nullptr;
    }
    // The application did not complete the focus query, so its first listed window is asked
    // instead. If that knows no focused element either, the window itself stands in for it.
    if (focused.error == AccessibilityError::cannotComplete) {
        const auto windows = elementsAttribute(*app, QStringLiteral("AXWindows"));
        if (!windows || windows->empty())
            return nullptr;
        const AccessibleElementPtr& window = windows->front();
        if (const auto inWindow = elementAttribute(*window, QStringLiteral("AXFocusedUIElement")))
            return VLUIElement::make(inWindow);
        return VLUIElement::make(window);
    }
    logDebug("Could not get focused element: ", int(focused.error));
    return nullptr;
}

AccessibleElementPtr AxManager::focusedAXElement(std::optional<qint32> processIdentifier)
{
    // Goes through the injected reader, a different route from focusedElement(), which reads the
    // attribute from the application element and wraps the result in a snapshot.
    return m_focusedReader.focusedAXElement(processIdentifier);
}

// Tries four sources from the least to the most intrusive and stops at the first answer. The first
// two only read attributes; the last two work through the clipboard, so their order matters.
QCoro::Task<std::optional<QString>> AxManager::selectedText()
{
    // 1. The focused element's own selected text, even when empty.
    if (const AccessibleElementPtr focused = focusedAXElement(std::nullopt)) {
        const auto selected = focused->stringAttribute(QStringLiteral("AXSelectedText"));
        // An empty string is an answer: nothing is selected, and the clipboard copies must not
        // run. Only a failed or missing value moves on to the next source.
        if (!selected.failed() && selected.value)
            co_return selected.value;
    }
    // 2. The part of the focused element's value that its range covers.
    if (const VLUIElementPtr element = focusedElement()) {
        // The range is checked against the text before cutting. In "hello world", 11 characters
        // long, location 6 and length 5 end at 11 and give "world"; a range ending at 12 is
        // rejected and the copies follow.
        const VLUIElement::TextSelection selection = element->textSelection();
        if (selection.text && selection.range && selection.range->location >= 0 && selection.range->length >= 0 &&
            selection.range->end() <= selection.text->size())
            co_return selection.text->mid(selection.range->location, selection.range->length);
    }
    // 3. What the application's own Copy item puts on the clipboard; the
    // user's clipboard is put back right after.
    if (m_pasteboard) {
        // Passing true asks for an enabled item, as pressing a disabled Copy would put nothing on
        // the clipboard.
        const MenuItemSearch copyItem = findMenuItem(SystemMenuItem::copy, true);
        if (copyItem.element) {
            const AccessibleElementPtr item = copyItem.element;
            // Holds the element by value, so it stays alive while the pasteboard manager runs the
            // press. The lambda returns nothing, so a failed press is signalled by throwing.
            const auto press = [item] {
                if (const AccessibilityError error = item->performAction(QStringLiteral("AXPress"));
                    error != AccessibilityError::none)
                    throw std::runtime_error("AXPress failed: " + std::to_string(int(error)));
            };
            // Without new content the keyboard copy below still gets its turn.
            if (auto copied = co_await m_pasteboard->nextPasteboardContent(press))
                co_return copied;
        }
    }
    // 4. A keyboard copy with the alert muted; its answer is final.
    if (m_mutedAlertCopy)
        co_return co_await m_mutedAlertCopy();
    // Reached only when no muted copy was handed in.
    co_return std::nullopt;
}

AccessibleElementPtr AxManager::focusedWebArea()
{
    const AccessibleElementPtr app = frontmostApplicationElement();
    if (!app)
        return nullptr;
    // A focused element outside any web area does not end the search; the focused window is tried
    // next.
    if (const AccessibleElementPtr focused = elementAttribute(*app, QStringLiteral("AXFocusedUIElement")))
        if (AccessibleElementPtr area = webAreaAncestor(focused))
            return area;
    if (const AccessibleElementPtr window = elementAttribute(*app, QStringLiteral("AXFocusedWindow")))
        return firstWebArea(window);
    return nullptr;
}

// Reads the focused window of the application passed in and does not check that it is in front, so
// the caller must pass the right one.
VLUIElementPtr AxManager::frontmostWindowElement(const RunningApplication& application)
{
    const AccessibleElementPtr app = m_applications.applicationElement(application.processIdentifier);
    if (!app)
        return nullptr;
    const AccessibleElementPtr window = elementAttribute(*app, QStringLiteral("AXFocusedWindow"));
    return window ? VLUIElement::make(window) : nullptr;
}

} // namespace velm
