#include "ui/debug/ServiceDebugContextReader.h"

#include "accessibility/AccessibilityValues.h"
#include "accessibility/AxManager.h"
#include "cloud/AppInfoManager.h"
#include "input/ClipboardManager.h"
#include "platform/AccessibilityStatus.h"
#include "platform/ApplicationIdentity.h"
#include "platform/FrontmostApplication.h"
#include "platform/Pasteboard.h"
#include "ui/debug/EventLoopTurn.h"

#include <utility>

namespace velm {

bool ServiceDebugContextReader::accessibilityEnabled()
{
    return m_dependencies.status.isEnabled().value_or(false);
}

namespace {

const QStringList kElementAttributes{QStringLiteral("AXRole"),     QStringLiteral("AXTitle"),
                                     QStringLiteral("AXValue"),    QStringLiteral("AXDescription"),
                                     QStringLiteral("AXPosition"), QStringLiteral("AXSize")};

std::optional<QString> textOf(const AccessibilityRead<AccessibilityValue>& read)
{
    const QString* text = valueAs<QString>(read);
    return text ? std::optional<QString>(*text) : std::nullopt;
}

} // namespace

QCoro::Task<std::optional<DebugFocusedElement>> ServiceDebugContextReader::focusedElement()
{
    // Only what the Inspector shows, asked in one batch on a later turn than
    // the search for the focus: a snapshot at the fastest rate must not stall
    // the window with the full element record.
    m_focused = m_dependencies.accessibility.focusedAXElement(std::nullopt);
    if (!m_focused)
        co_return std::nullopt;
    const AccessibleElementPtr element = m_focused;
    auto turn = nextEventLoopTurn();
    co_await std::move(turn);
    const auto values = element->attributeValues(kElementAttributes);
    const std::optional<QString> role = textOf(values[0]);
    if (!role)
        co_return std::nullopt;
    DebugFocusedElement focused;
    focused.role = *role;
    focused.title = textOf(values[1]);
    focused.value = textOf(values[2]);
    focused.description = textOf(values[3]);
    // The roles the accessibility layer counts as text inputs.
    focused.isTextInput = QStringList{QStringLiteral("AXTextField"), QStringLiteral("AXTextArea"),
                                      QStringLiteral("AXComboBox"), QStringLiteral("AXWebArea")}
                              .contains(focused.role);
    const QPointF* position = valueAs<QPointF>(values[4]);
    const QSizeF* size = valueAs<QSizeF>(values[5]);
    focused.frame = QRectF(position ? *position : QPointF(), size ? *size : QSizeF());
    focused.text = focused.value;
    if (const std::optional<TextRange> range = element->selectedTextRange())
        focused.selectionLocation = range->location;
    co_return focused;
}

QCoro::Task<std::optional<QString>> ServiceDebugContextReader::selectedText()
{
    // The element's selected text, else the part of its value its range
    // covers. Never a copy in the other program: at ten snapshots a second
    // that would press its Copy item over and over.
    const AccessibleElementPtr element =
        m_focused ? std::exchange(m_focused, nullptr) : m_dependencies.accessibility.focusedAXElement(std::nullopt);
    if (!element)
        co_return std::nullopt;
    const auto selected = element->stringAttribute(QStringLiteral("AXSelectedText"));
    if (!selected.failed() && selected.value)
        co_return selected.value;
    const std::optional<TextRange> range = element->selectedTextRange();
    const auto value = element->stringAttribute(QStringLiteral("AXValue"));
    if (range && value.value && range->location >= 0 && range->length >= 0 && range->end() <= value.value->size())
        co_return value.value->mid(range->location, range->length);
    co_return std::nullopt;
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
