#pragma once

#include "ui/debug/DebugContextReader.h"

#include <functional>
#include <memory>

namespace velm {

class AccessibilityStatus;
class AccessibleElement;
class AppInfoManager;
class AxManager;
class ClipboardManager;
class FrontmostApplicationSource;
class Pasteboard;

/// The debug snapshot's reads through the running application's services:
/// the session's accessibility flag, the accessibility manager, the
/// application-information records, the window manager's active window and
/// the clipboard. Main thread only.
class ServiceDebugContextReader final : public DebugContextReader {
public:
    struct Dependencies {
        AccessibilityStatus& status;
        AxManager& accessibility;
        FrontmostApplicationSource& frontmost;
        ClipboardManager& clipboard;
        Pasteboard& pasteboard;
        /// Null: no application record is ever found.
        AppInfoManager* appInfo = nullptr;
        /// Whether the product's service may be asked about an application
        /// the local records do not know (only with an account); null: never.
        std::function<bool()> productServiceAvailable;
    };

    explicit ServiceDebugContextReader(Dependencies dependencies) : m_dependencies(std::move(dependencies)) {}

    bool accessibilityEnabled() override;
    QCoro::Task<std::optional<DebugFocusedElement>> focusedElement() override;
    QCoro::Task<std::optional<QString>> selectedText() override;
    QCoro::Task<std::optional<WorkspaceApplication>> currentApplication() override;
    QCoro::Task<std::optional<DebugApplicationRecord>> applicationRecord(WorkspaceApplication application) override;
    std::optional<qint32> frontmostProcessIdentifier() override;
    std::optional<QString> clipboardText() override;
    qint64 clipboardChangeCount() override;
    QString recentClipboardText(int seconds) override;

private:
    Dependencies m_dependencies;
    /// The element the last focusedElement() found, for the selection read
    /// that follows it: finding the focus walks the other program's tree.
    std::shared_ptr<AccessibleElement> m_focused;
};

} // namespace velm
