#include "ui/kit/KitAccessibility.h"

#include "ui/kit/KitContainerAccessible.h"
#include "ui/kit/KitControlInterfaces.h"
#include "ui/kit/KitDecorativeAccessible.h"
#include "ui/kit/KitWindowAccessible.h"

#include <QAbstractButton>
#include <QAccessibleInterface>
#include <QHash>
#include <QWidget>

namespace velm::KitAccessibility {

namespace {

constexpr const char* kDecorativeProperty = "velmAccessibleDecorative";
constexpr const char* kCoveredProperty = "velmAccessibleCovered";
constexpr const char* kButtonRoleProperty = "velmAccessibleButtonRole";

QHash<QString, Creator>& registry()
{
    static QHash<QString, Creator> creators;
    return creators;
}

bool registeredBase(const QWidget* widget)
{
    for (const QMetaObject* meta = widget->metaObject(); meta; meta = meta->superClass())
        if (registry().contains(QString::fromLatin1(meta->className())))
            return true;
    return false;
}

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    // Asked once per class of the chain, most derived first: a decorative
    // mark wins over whatever the widget's class would get.
    if (isDecorative(widget))
        return new KitDecorativeAccessible(widget);
    if (const auto it = registry().constFind(className); it != registry().constEnd())
        return (*it)(object);
    // Our windows are listed as frames and dialogs, by their titles, unless
    // a class they derive from has an interface of its own.
    if (KitWindowAccessible::describes(widget, className) && !registeredBase(widget))
        return new KitWindowAccessible(widget);
    // Plain containers leave decorative children out of their list.
    if (className == QLatin1String("QWidget"))
        return new KitContainerAccessible(widget);
    return nullptr;
}

} // namespace

void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true; // before registering: registering installs too
    QAccessible::installFactory(&factory);
    registerKitControlInterfaces();
}

void registerInterface(const char* className, Creator create)
{
    install();
    registry().insert(QString::fromLatin1(className), create);
}

void setDecorative(QWidget* widget, bool decorative)
{
    install();
    widget->setProperty(kDecorativeProperty, decorative);
}

namespace {

/// A flag set with `setProperty`: asked of every child each time a reader
/// lists a container's children, so the dynamic properties are looked at
/// first (asking `property` searches the class's own properties by name).
bool flagOf(const QObject* object, const char* name)
{
    return object && object->dynamicPropertyNames().contains(name) && object->property(name).toBool();
}

} // namespace

bool isDecorative(const QObject* object)
{
    return flagOf(object, kDecorativeProperty);
}

void setCovered(QWidget* widget, bool covered)
{
    install();
    if (isCovered(widget) == covered)
        return;
    widget->setProperty(kCoveredProperty, covered);
    if (QWidget* parent = widget->parentWidget())
        notify(parent, QAccessible::ObjectReorder);
}

bool isCovered(const QObject* object)
{
    return flagOf(object, kCoveredProperty);
}

void setButtonRole(QAbstractButton* button, QAccessible::Role role)
{
    install();
    button->setProperty(kButtonRoleProperty, int(role));
}

QAccessible::Role buttonRole(const QObject* object)
{
    const QVariant role = object ? object->property(kButtonRoleProperty) : QVariant();
    return role.isValid() ? QAccessible::Role(role.toInt()) : QAccessible::NoRole;
}

QString symbolMeaning(const QString& symbolName)
{
    // The views' symbols by what pressing them does.
    static const QHash<QString, QString> meanings = {
        {QStringLiteral("xmark"), QStringLiteral("Close")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("Clear")},
        {QStringLiteral("chevron.left"), QStringLiteral("Back")},
        {QStringLiteral("chevron.right"), QStringLiteral("Forward")},
        {QStringLiteral("chevron.down"), QStringLiteral("More")},
        {QStringLiteral("info"), QStringLiteral("Info")},
        {QStringLiteral("info.circle"), QStringLiteral("Info")},
        {QStringLiteral("headphones"), QStringLiteral("Microphone")},
        {QStringLiteral("mic"), QStringLiteral("Microphone")},
        {QStringLiteral("mic.fill"), QStringLiteral("Microphone")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("Copy")},
        {QStringLiteral("checkmark"), QStringLiteral("Done")},
        {QStringLiteral("trash"), QStringLiteral("Delete")},
        {QStringLiteral("trash.fill"), QStringLiteral("Delete")},
        {QStringLiteral("checklist"), QStringLiteral("Select all")},
        {QStringLiteral("sparkle"), QStringLiteral("Create mode")},
        {QStringLiteral("arrow.down.doc.fill"), QStringLiteral("Import")},
        {QStringLiteral("arrow.up"), QStringLiteral("Send")},
        {QStringLiteral("line.3.horizontal.decrease"), QStringLiteral("Filters")},
        {QStringLiteral("key.horizontal.fill"), QStringLiteral("Bring your own key")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("Search")},
        {QStringLiteral("play.fill"), QStringLiteral("Play")},
        {QStringLiteral("pause.fill"), QStringLiteral("Pause")},
        {QStringLiteral("star"), QStringLiteral("Favorite")},
        {QStringLiteral("star.fill"), QStringLiteral("Favorite")},
        {QStringLiteral("gearshape"), QStringLiteral("Settings")},
        {QStringLiteral("ellipsis"), QStringLiteral("More")},
        {QStringLiteral("plus"), QStringLiteral("Add")},
        {QStringLiteral("stop.fill"), QStringLiteral("Stop")},
    };
    return meanings.value(symbolName);
}

void setName(QWidget* widget, const QString& name)
{
    if (widget->accessibleName() != name)
        widget->setAccessibleName(name);
}

void setDescription(QWidget* widget, const QString& description)
{
    if (widget->accessibleDescription() != description)
        widget->setAccessibleDescription(description);
}

void notifyStateChanged(QObject* object, QAccessible::State changed)
{
    QAccessibleStateChangeEvent event(object, changed);
    QAccessible::updateAccessibility(&event);
}

void notify(QObject* object, QAccessible::Event type, int child)
{
    if (type == QAccessible::ValueChanged) {
        // Qt reads a value change as its own event class, which carries the
        // new value; a plain event of that type would be misread.
        QVariant value;
        if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object)) {
            QAccessibleValueInterface* values = accessible->valueInterface();
            value = values ? values->currentValue() : QVariant(accessible->text(QAccessible::Value));
        }
        QAccessibleValueChangeEvent event(object, value);
        QAccessible::updateAccessibility(&event);
        return;
    }
    QAccessibleEvent event(object, type);
    if (child >= 0)
        event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

} // namespace velm::KitAccessibility
