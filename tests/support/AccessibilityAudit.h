#pragma once

// Walks a window's accessible tree the way a screen reader does and lists
// what would leave its user stuck: an actionable or focusable node without
// a name, a control of ours that takes the focus or acts on a pointer press
// but tells no role or no action, and two siblings that cannot be told
// apart; and, for the application's windows, one that a screen reader's
// list of windows would not show by its name. Header only: the support library does not link the widgets.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <cstdlib>
#include <typeinfo>

#include <cxxabi.h>
#include <dlfcn.h>

namespace velm::test {

namespace audit_detail {

inline QString describe(QAccessibleInterface* node)
{
    QObject* object = node->object();
    const QString kind = object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("item");
    const QString objectName = object ? object->objectName() : QString();
    return objectName.isEmpty() ? kind : kind + QLatin1Char('#') + objectName;
}

/// Roles a user works with by typing, reading or moving inside, not by an action.
inline bool needsNoAction(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::EditableText:
    case QAccessible::StaticText: // read (and selected), never pressed
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::ScrollBar:
    case QAccessible::Slider:
    case QAccessible::Document:
    case QAccessible::PageTabList:
    case QAccessible::ToolBar: // its buttons act, the bar holds them
    case QAccessible::Pane:    // a scrolling pane, moved inside with the keyboard
    case QAccessible::Grouping: return true;
    default: return false;
    }
}

/// Whether `widget`'s class handles pointer presses or releases in code of
/// its own rather than in Qt's: a painted control that acts on a click.
/// Read from where the virtual handlers resolve to, so nothing is pressed.
inline bool handlesPressesItself(QWidget* widget)
{
#if defined(__GNUC__) && !defined(__clang__)
    struct Probe : QWidget {
        using QWidget::mousePressEvent;
        using QWidget::mouseReleaseEvent;
    };
    using Handler = void (*)(QWidget*, QMouseEvent*);
    const auto inQt = [](Handler handler) {
        Dl_info where{};
        return dladdr(reinterpret_cast<void*>(handler), &where) && where.dli_fname &&
               QString::fromLocal8Bit(where.dli_fname).contains(QLatin1String("libQt6"));
    };
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
#pragma GCC diagnostic ignored "-Wpedantic"
    // GCC's bound member functions: the handler the object's class runs.
    const auto press = reinterpret_cast<Handler>(widget->*(&Probe::mousePressEvent));
    const auto release = reinterpret_cast<Handler>(widget->*(&Probe::mouseReleaseEvent));
#pragma GCC diagnostic pop
    return !inQt(press) || !inQt(release);
#else
    Q_UNUSED(widget);
    return false;
#endif
}

/// The widget's own class, as C++ names it.
inline QString typeName(QWidget* widget)
{
#if defined(__GNUC__)
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(*widget).name(), nullptr, nullptr, &status);
    const QString name = status == 0 && demangled ? QString::fromLatin1(demangled) : QString();
    std::free(demangled);
    if (!name.isEmpty())
        return name;
#endif
    return QString::fromLatin1(widget->metaObject()->className());
}

inline void walk(QAccessibleInterface* node, const QString& path, int depth, QStringList& findings)
{
    if (!node || !node->isValid() || depth > 64)
        return;
    const QAccessible::State state = node->state();
    if (state.invisible)
        return;
    const QString here = path + QLatin1Char('/') + describe(node);
    const QString name = node->text(QAccessible::Name).trimmed();
    QAccessibleActionInterface* actions = node->actionInterface();
    const bool actionable = actions && !actions->actionNames().isEmpty();
    if ((state.focusable || actionable) && name.isEmpty() && !state.disabled)
        findings << here + QStringLiteral(": no name");

    auto* widget = qobject_cast<QWidget*>(node->object());
    const bool ours = widget && !QString::fromLatin1(widget->metaObject()->className()).startsWith(QLatin1Char('Q'));
    if (ours && widget->focusPolicy() != Qt::NoFocus && widget->isEnabled()) {
        const QAccessible::Role role = node->role();
        if (role == QAccessible::Client || role == QAccessible::NoRole)
            findings << here + QStringLiteral(": takes the focus without a role");
        else if (!actionable && !needsNoAction(role))
            findings << here + QStringLiteral(": takes the focus without an action");
    } else if (widget && widget->isEnabled() && !widget->testAttribute(Qt::WA_TransparentForMouseEvents) &&
               handlesPressesItself(widget)) {
        // Not in the Tab order, but a click does something: a screen
        // reader's user must be able to do it too. Named by its C++ class
        // (moc knows only the nearest with Q_OBJECT), so that a table of
        // known gaps can excuse exactly this finding of one kind of control.
        const QString kind = typeName(widget);
        const QAccessible::Role role = node->role();
        if (role == QAccessible::Client || role == QAccessible::NoRole)
            findings << here + QStringLiteral(": acts on a click without a role (%1)").arg(kind);
        else if (!actionable && !needsNoAction(role))
            findings << here + QStringLiteral(": acts on a click without an action (%1)").arg(kind);
    }

    QSet<QString> seen;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child || !child->isValid() || child->state().invisible)
            continue;
        const QString childName = child->text(QAccessible::Name).trimmed();
        if (!childName.isEmpty()) {
            const QString key = QString::number(int(child->role())) + QLatin1Char('|') + childName;
            if (seen.contains(key))
                findings << here + QStringLiteral(": two children named \"%1\" with one role").arg(childName);
            seen.insert(key);
        }
        walk(child, here, depth + 1, findings);
    }
}

} // namespace audit_detail

/// What keeps `window` out of a screen reader's list of windows or names it
/// wrongly: the role must be a frame or a dialog, the name its title, or
/// where the title is only the window's identifier (its object name, kept
/// for window rules) any name but that.
inline QStringList auditTopLevelWindow(QWidget* window)
{
    QStringList findings;
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(window);
    const QString here = QStringLiteral("window ") + (node ? audit_detail::describe(node) : window->objectName());
    if (!node) {
        findings << here + QStringLiteral(": not on the bus");
        return findings;
    }
    const QAccessible::Role role = node->role();
    if (role != QAccessible::Window && role != QAccessible::Dialog)
        findings << here + QStringLiteral(": role %1, not a frame or a dialog").arg(int(role));
    const QString name = node->text(QAccessible::Name).trimmed();
    QString title = window->windowTitle();
    title.remove(QLatin1String("[*]"));
    title = title.trimmed();
    const bool titleIsIdentifier = title == window->objectName();
    if (name.isEmpty())
        findings << here + QStringLiteral(": no name");
    else if (!window->objectName().isEmpty() && name == window->objectName())
        findings << here + QStringLiteral(": named by its object name");
    else if (!title.isEmpty() && !titleIsIdentifier && window->accessibleName().isEmpty() && name != title)
        findings << here + QStringLiteral(": named \"%1\", not by its title \"%2\"").arg(name, title);
    return findings;
}

/// The findings under `root`, each "path: problem", less those whose path
/// contains one of `allowed`.
inline QStringList auditAccessibleTree(QWidget* root, const QStringList& allowed = {})
{
    QStringList findings;
    audit_detail::walk(QAccessible::queryAccessibleInterface(root), QString(), 0, findings);
    QStringList kept;
    for (const QString& finding : findings) {
        const bool excused =
            std::any_of(allowed.begin(), allowed.end(), [&](const QString& entry) { return finding.contains(entry); });
        if (!excused)
            kept << finding;
    }
    return kept;
}

} // namespace velm::test
