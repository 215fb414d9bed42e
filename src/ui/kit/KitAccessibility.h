#pragma once

#include <QAccessible>
#include <QString>

class QAbstractButton;
class QAccessibleInterface;
class QObject;
class QWidget;

namespace velm {

/// The accessibility of the application's painted controls. Qt describes
/// its own widgets to assistive technologies; ours paint themselves, so each
/// family registers an interface here, and one QAccessible factory hands
/// them out by class name. Pieces marked decorative stay out of the tree.
/// Main thread only.
namespace KitAccessibility {

using Creator = QAccessibleInterface* (*)(QObject* object);

/// Installs the factory once (and registers the kit's own controls); every
/// painted control calls it when built, so its interface is there before
/// anyone asks for it. Areas register their controls' interfaces the same way.
void install();

/// The interface for objects whose most derived registered class is
/// `className` (as moc spells it, with the namespace: "velm::InfoButton").
void registerInterface(const char* className, Creator create);

/// Keeps `widget` (a shadow, a glow, a caption repeating a button's name)
/// out of the accessible tree. Call before the widget is first shown.
void setDecorative(QWidget* widget, bool decorative = true);
bool isDecorative(const QObject* object);

/// Leaves `widget` (and all in it) out of its container's accessible
/// children while a sheet or a modal covers it; unlike a decorative piece it
/// is back as it was once uncovered. Tells the container's readers.
void setCovered(QWidget* widget, bool covered);
bool isCovered(const QObject* object);

/// Shows `button`, a button without a class of its own (no Q_OBJECT), to
/// screen readers with `role`: the segments of a one-of-several choice as
/// radio buttons rather than check boxes.
void setButtonRole(QAbstractButton* button, QAccessible::Role role);
/// The role set for `object` that way; NoRole when none.
QAccessible::Role buttonRole(const QObject* object);

/// What a symbol means to someone who cannot see it ("xmark" → "Close"),
/// for icon-only buttons without a name of their own; empty when unknown.
QString symbolMeaning(const QString& symbolName);

/// Sets `widget`'s accessible name or description, telling readers only
/// when it differs: Qt announces every set, even of the same text, and a
/// reader answers each announcement by reading the widget again.
void setName(QWidget* widget, const QString& name);
void setDescription(QWidget* widget, const QString& description);

/// Tells assistive technologies that `object`'s `changed` states changed.
void notifyStateChanged(QObject* object, QAccessible::State changed);
/// Tells them that a value, a name or the selection of `object` (or of its
/// painted item `child`) changed.
void notify(QObject* object, QAccessible::Event event, int child = -1);

} // namespace KitAccessibility

} // namespace velm
