/*
 * Answers the prompt context's questions about the screen by passing them to the accessibility
 * manager, keeping no result between calls. Only the focused element is reshaped on the way, so
 * that a password field's text stays out.
 */
#include "app/AccessibilityScreenContext.h"

#include "accessibility/AxManager.h"

namespace velm {

AccessibilityScreenContext::AccessibilityScreenContext(AxManager& accessibility) : m_accessibility(accessibility) {}

QCoro::Task<std::optional<WorkspaceApplication>> AccessibilityScreenContext::currentApplication()
{
    auto reading = m_accessibility.currentApplication();
    const std::optional<WorkspaceApplication> application = co_await std::move(reading);
    co_return application;
}

std::optional<FocusedElementInfo> AccessibilityScreenContext::focusedElement()
{
    const VLUIElementPtr element = m_accessibility.focusedElement();
    if (!element)
        return std::nullopt;
    FocusedElementInfo info;
    info.promptDescription = element->promptDescription();
    // The reader marks password fields with this subrole and never reads their text.
    info.isSecureText = element->subrole == QStringLiteral("AXSecureTextField");
    // For a password field the value keeps its default, while the description is still passed on.
    if (!info.isSecureText)
        info.value = element->value;
    return info;
}

QCoro::Task<QStringList> AccessibilityScreenContext::fetchUITrees()
{
    // Nothing is awaited here: the trees are read in the calling thread.
    co_return m_accessibility.fetchUITrees();
}

} // namespace velm
