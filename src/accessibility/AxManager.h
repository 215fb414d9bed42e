#pragma once

#include "accessibility/SystemMenuItem.h"
#include "accessibility/TreeWalkBudget.h"
#include "accessibility/VLUIElement.h"
#include "platform/FrontmostApplication.h"
#include "platform/WorkspaceApplication.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

namespace velm {

class AccessibilityStatus;
class ApplicationElementProvider;
class FocusedElementReader;
class PasteboardManager;

/// Errors of the Edit-menu search, as accessibility error codes.
enum class MenuItemError {
    apiDisabled = -25211,     ///< accessibility is off or unreachable
    menuItemNotFound = 1001,  ///< no frontmost application or no such item
    menuItemNotEnabled = 1002 ///< found, but disabled
};

/// The outcome of `findMenuItem`: the item, or why there is none.
struct MenuItemSearch {
    AccessibleElementPtr element;
    std::optional<MenuItemError> error;
    /// A read that failed on the enabled check, passed on unchanged.
    AccessibilityError readError = AccessibilityError::none;
};

/// The application's one accessibility service: which application is in
/// front, its focused element and selection, its Edit menu, its web areas.
/// Every read is bounded (messages and walks); a hung application answers
/// nothing instead of stalling the caller. Main thread only.
class AxManager : public QObject {
    Q_OBJECT
public:
    /// Where the Edit menu usually sits among the top-level menus on Linux
    /// (File, Edit, ...); the search starts there and widens.
    static constexpr int kEditMenuIndex = 1;
    /// The page address read of a browser gives up after this long.
    static constexpr double kBrowserAddressSeconds = 5.0;

    /// A keyboard copy of the selection with the alert sound muted, restoring
    /// the clipboard; none when nothing was copied. The script runner that
    /// does it lives above this library, so its owner hands it in.
    using MutedAlertCopy = std::function<QCoro::Task<std::optional<QString>>()>;

    /// The collaborators must outlive the manager; `status` may be null.
    AxManager(FrontmostApplicationSource& frontmost, FocusedElementReader& focusedReader,
              ApplicationElementProvider& applications, AccessibilityStatus* status, QObject* parent = nullptr);

    /// Follows the frontmost application from now on and switches the
    /// desktop's accessibility on, so that applications started later
    /// (Chromium, Electron) expose their trees. Once only.
    void start();

    /// The copies `selectedText` falls back on when the attributes do not
    /// tell the selection: the clipboard read around a press of the Edit
    /// menu's Copy item, then the muted keyboard copy. Either may be absent;
    /// `pasteboard` must outlive the manager.
    void setSelectionCopies(PasteboardManager* pasteboard, MutedAlertCopy mutedAlertCopy);

    std::optional<RunningApplication> activeApplication() const { return m_activeApplication; }

    /// The frontmost application with, for a known browser, its page address
    /// and host; none when no application is in front.
    QCoro::Task<std::optional<WorkspaceApplication>> currentApplication();
    /// Whether the page address of the browser is read (exact identifiers).
    static bool readsBrowserAddress(const QString& bundleIdentifier);
    /// Browsers whose page text joins the context words.
    static const QSet<QString>& webTextBrowsers();

    /// Full snapshot of the frontmost application's focused element.
    VLUIElementPtr focusedElement();
    /// The raw focused element of a process (the frontmost's when none).
    AccessibleElementPtr focusedAXElement(std::optional<qint32> processIdentifier);
    /// The user's selection in the frontmost application: the focused
    /// element's selected text, else the part of its value its range covers,
    /// else what the Edit menu's Copy item copies, else a muted keyboard
    /// copy. The clipboard is restored after either copy.
    QCoro::Task<std::optional<QString>> selectedText();

    /// The frontmost application's menu item for `item`.
    MenuItemSearch findMenuItem(SystemMenuItem item, bool requireEnabled);
    /// The item in the application's menu bar; none on a failed read.
    AccessibleElementPtr searchMenuBar(AccessibleElement& application, SystemMenuItem item);
    /// Depth first below `element`; a failed children read sets `failed`.
    AccessibleElementPtr searchMenu(const AccessibleElementPtr& element, SystemMenuItem item, bool& failed,
                                    int& budget);
    /// The element is the item: by identifier, or by command letter and title.
    static bool matchesMenuItem(AccessibleElement& element, SystemMenuItem item);

    /// The web area that holds the focus in the frontmost application.
    AccessibleElementPtr focusedWebArea();
    /// Snapshot of the frontmost application's focused window.
    VLUIElementPtr frontmostWindowElement(const RunningApplication& application);

    /// Words of the frontmost window that serve as vocabulary hints:
    /// names, mentions and frequent words unknown to the word list.
    QStringList fetchUITrees(TreeWalkBudget budget = {});
    /// The words of `text` that begin with "@", punctuation kept.
    static QStringList mentions(const QString& text);
    /// Lower-cased words found at least 4 times and unknown to the word list.
    static QStringList frequentUnknownWords(const QString& text);

Q_SIGNALS:
    void activeApplicationChanged();

private:
    void refreshActiveApplication();
    AccessibleElementPtr frontmostApplicationElement();
    std::optional<QString> browserAddress(const RunningApplication& application);

    FrontmostApplicationSource& m_frontmost;
    FocusedElementReader& m_focusedReader;
    ApplicationElementProvider& m_applications;
    AccessibilityStatus* m_status;
    bool m_started = false;
    std::optional<RunningApplication> m_activeApplication;
    PasteboardManager* m_pasteboard = nullptr;
    MutedAlertCopy m_mutedAlertCopy;
};

} // namespace velm
