#pragma once

// Walks a window's accessible tree the way a screen reader does and lists
// what would leave its user stuck: an actionable or focusable node without
// a name, a control of ours that takes the focus or acts on a pointer press
// but tells no role or no action, and two siblings that cannot be told
// apart; and, for the application's windows, one that a screen reader's
// list of windows would not show by its name; an editable text a screen
// reader cannot type into; and a label whose text reads below 4.5:1 (3:1
// for large text) against what it is drawn on. Header only: the support
// library does not link the widgets.

#include "ui/kit/WidgetBase.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QFontInfo>
#include <QHash>
#include <QLabel>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cmath>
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
    case QAccessible::PopupMenu: // its items act
    case QAccessible::MenuBar:
    case QAccessible::Pane:    // a scrolling pane, moved inside with the keyboard
    case QAccessible::Window:  // a frameless window dragged by its background, as by a title bar
    case QAccessible::Dialog:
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
    // The program's widget bases only call Qt's handlers.
    struct PlainButton : ButtonBase {
        void paintEvent(QPaintEvent*) override {}
    };
    WidgetBase plainWidget;
    PlainButton plainButton;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
#pragma GCC diagnostic ignored "-Wpedantic"
    // GCC's bound member functions: the handler the object's class runs.
    const auto handler = [](QWidget* object, decltype(&Probe::mousePressEvent) member) {
        return reinterpret_cast<Handler>(object->*member);
    };
#pragma GCC diagnostic pop
    const auto ownHandler = [&](decltype(&Probe::mousePressEvent) member) {
        const Handler runs = handler(widget, member);
        return !inQt(runs) && runs != handler(&plainWidget, member) && runs != handler(&plainButton, member);
    };
    return ownHandler(&Probe::mousePressEvent) || ownHandler(&Probe::mouseReleaseEvent);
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
    if (state.editable && !state.readOnly && !state.disabled && !node->editableTextInterface())
        findings << here + QStringLiteral(": editable without an editable text");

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

inline double channel(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

inline double luminance(const QColor& c)
{
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace audit_detail

/// `over` painted with its own alpha on `under` (itself made opaque).
inline QColor composedColor(const QColor& over, const QColor& under)
{
    const double a = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * a + under.redF() * (1 - a)),
                            float(over.greenF() * a + under.greenF() * (1 - a)),
                            float(over.blueF() * a + under.blueF() * (1 - a)));
}

/// WCAG's contrast ratio of `text` (with its alpha) drawn on `background`.
inline double contrastRatio(const QColor& text, const QColor& background)
{
    const QColor ground = composedColor(background, Qt::white);
    const double a = audit_detail::luminance(composedColor(text, ground)) + 0.05;
    const double b = audit_detail::luminance(ground) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

/// The labels under `root` whose text reads below 4.5:1 (3:1 for large
/// text: 24 pixels, or 18.66 bold) against the nearest ancestor that fills
/// its background (else the window's colour), each "path: ratio", less
/// those whose path contains one of `allowed`. Labels in their disabled
/// state, empty, hidden or drawn in no ink (text for screen readers that
/// another view draws) are not read and not checked.
inline QStringList auditLabelContrast(QWidget* root, const QStringList& allowed = {})
{
    QStringList findings;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || !label->isEnabled() || label->text().trimmed().isEmpty())
            continue;
        QColor ground = root->window()->palette().color(QPalette::Window);
        for (QWidget* up = label; up; up = up->parentWidget()) {
            if (up->autoFillBackground() && up != label) {
                ground = up->palette().color(up->backgroundRole());
                break;
            }
            if (up->isWindow())
                break;
        }
        if (label->autoFillBackground())
            ground = label->palette().color(label->backgroundRole());
        const QColor ink = label->palette().color(label->foregroundRole());
        if (ink.alpha() == 0)
            continue; // a text node for screen readers, drawn by another view
        const QFontInfo font(label->font());
        const bool large = font.pixelSize() >= 24 || (font.pixelSize() >= 19 && font.bold());
        const double ratio = contrastRatio(ink, ground);
        if (ratio + 1e-6 >= (large ? 3.0 : 4.5))
            continue;
        QString path = label->objectName().isEmpty() ? QStringLiteral("QLabel") : label->objectName();
        for (QWidget* up = label->parentWidget(); up && up != root; up = up->parentWidget())
            path.prepend((up->objectName().isEmpty() ? QString::fromLatin1(up->metaObject()->className())
                                                     : up->objectName()) +
                         QLatin1Char('/'));
        const QString finding = QStringLiteral("%1 \"%2\": %3:1 (%4 on %5)")
                                    .arg(path, label->text().left(40))
                                    .arg(ratio, 0, 'f', 2)
                                    .arg(ink.name(QColor::HexArgb), ground.name());
        if (std::none_of(allowed.begin(), allowed.end(), [&](const QString& entry) { return finding.contains(entry); }))
            findings << finding;
    }
    return findings;
}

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
