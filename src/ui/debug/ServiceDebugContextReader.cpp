#include "ui/debug/ServiceDebugContextReader.h"

#include "accessibility/AxManager.h"
#include "cloud/AppInfoManager.h"
#include "input/ClipboardManager.h"
#include "platform/AccessibilityStatus.h"
#include "platform/ApplicationIdentity.h"
#include "platform/FrontmostApplication.h"
#include "platform/Pasteboard.h"

namespace velm {

bool ServiceDebugContextReader::accessibilityEnabled()
{
    return m_dependencies.status.isEnabled().value_or(false);
}

std::optional<DebugFocusedElement> ServiceDebugContextReader::focusedElement()
{
    const VLUIElementPtr element = m_dependencies.accessibility.focusedElement();
    if (!element)
        return std::nullopt;
    DebugFocusedElement focused;
    focused.role = element->role;
    focused.title = element->title;
    focused.value = element->value;
    focused.description = element->description;
    focused.isTextInput = element->isTextInput();
    focused.frame = element->frame();
    const VLUIElement::TextSelection selection = element->textSelection();
    focused.text = selection.text;
    if (selection.range)
        focused.selectionLocation = selection.range->location;
    return focused;
}

QCoro::Task<std::optional<QString>> ServiceDebugContextReader::selectedText()
{
    auto reading = m_dependencies.accessibility.selectedText();
    const std::optional<QString> text = co_await std::move(reading);
    co_return text;
}

QCoro::Task<std::optional<WorkspaceApplication>> ServiceDebugContextReader::currentApplication()
{
    auto reading = m_dependencies.accessibility.currentApplication();
    const std::optional<WorkspaceApplication> application = co_await std::move(reading);
    co_return application;
}

QCoro::Task<std::optional<DebugApplicationRecord>>
ServiceDebugContextReader::applicationRecord(WorkspaceApplication application)
{
    if (!m_dependencies.appInfo)
        co_return std::nullopt;
    // On Linux the records are found through the application's desktop
    // entry and window class; only applications the identity table knows
    // are looked up.
    const std::optional<RunningApplication> front = m_dependencies.frontmost.frontmostApplication();
    if (!front || front->localizedName != application.name)
        co_return std::nullopt;
    std::optional<AppInfoManager::AppInfo> info;
    if (m_dependencies.productServiceAvailable && m_dependencies.productServiceAvailable()) {
        auto lookup = m_dependencies.appInfo->appInfoForApplication(front->desktopFileId, front->windowClass);
        info = co_await std::move(lookup);
    } else if (const auto identifier =
                   ApplicationIdentity::bundleIdentifier(front->desktopFileId, front->windowClass)) {
        // Without an account only the built-in list and the cache answer.
        const AppInfoManager::Apps known = m_dependencies.appInfo->loadMergedApps();
        if (const auto it = known.constFind(identifier->toLower()); it != known.constEnd())
            info = *it;
    }
    if (!info)
        co_return std::nullopt;
    co_return DebugApplicationRecord{info->category, info->shortDescription, info->textInputFormat};
}

std::optional<qint32> ServiceDebugContextReader::frontmostProcessIdentifier()
{
    const std::optional<RunningApplication> front = m_dependencies.frontmost.frontmostApplication();
    if (!front || front->processIdentifier <= 0)
        return std::nullopt;
    return front->processIdentifier;
}

std::optional<QString> ServiceDebugContextReader::clipboardText()
{
    return m_dependencies.clipboard.readString(true);
}

qint64 ServiceDebugContextReader::clipboardChangeCount()
{
    return m_dependencies.pasteboard.changeCount();
}

QString ServiceDebugContextReader::recentClipboardText(int seconds)
{
    return m_dependencies.clipboard.recentString(seconds);
}

} // namespace velm
