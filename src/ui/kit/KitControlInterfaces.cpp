/*
 * Ties the kit's painted controls to their accessible interfaces. registerKitControlInterfaces
 * stores one creator per class name, and the KitAccessibility factory later calls it with the
 * object being asked about. Apart from the segmented picker's, the creators build a
 * KitButtonAccessible and differ only in its options.
 */
#include "ui/kit/KitControlInterfaces.h"

#include "ui/kit/FavoriteStarButton.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/kit/InfoButton.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitButtonAccessible.h"
#include "ui/kit/MeetingModalCloseButton.h"
#include "ui/kit/SegmentedPickerAccessible.h"
#include "ui/kit/VelmoSegmentedPicker.h"
#include "ui/kit/VelmoToggleSwitch.h"

namespace velm {

namespace {

QAccessibleInterface* plainButton(QObject* object)
{
    // The unchecked cast relies on registration: a creator runs only for objects with the
    // registered name in their class chain.
    return new KitButtonAccessible(static_cast<QAbstractButton*>(object));
}

QAccessibleInterface* circleButton(QObject* object)
{
    auto* button = static_cast<GlassCircleButton*>(object);
    KitButtonAccessible::Options options;
    // The symbol is read at each query, so the name follows a changed icon: "xmark" gives "Close".
    options.fallbackName = [button] { return KitAccessibility::symbolMeaning(button->systemImage()); };
    return new KitButtonAccessible(button, std::move(options));
}

QAccessibleInterface* starButton(QObject* object)
{
    auto* button = static_cast<FavoriteStarButton*>(object);
    KitButtonAccessible::Options options;
    options.fallbackName = [] { return QObject::tr("Favorite"); };
    // Setting this callback alone makes the button a check box to readers, even while
    // isCheckable() is false.
    options.checked = [button] { return button->isFavorite(); };
    return new KitButtonAccessible(button, std::move(options));
}

QAccessibleInterface* segmentedPicker(QObject* object)
{
    return new SegmentedPickerAccessible(static_cast<VelmoSegmentedPicker*>(object));
}

/// A button without a class of its own keeps Qt's description unless a
/// role was set for it.
QAccessibleInterface* buttonWithRole(QObject* object)
{
    const QAccessible::Role role = KitAccessibility::buttonRole(object);
    if (role == QAccessible::NoRole)
        return nullptr;
    KitButtonAccessible::Options options;
    options.role = role;
    return new KitButtonAccessible(static_cast<QAbstractButton*>(object), std::move(options));
}

} // namespace

void registerKitControlInterfaces()
{
    // A subclass without Q_OBJECT reports its base's class name, so direct ones of QAbstractButton
    // land here. The classes below keep their own creators because the most derived name is asked
    // first, not because of the order here.
    KitAccessibility::registerInterface(QAbstractButton::staticMetaObject.className(), &buttonWithRole);
    KitAccessibility::registerInterface(GlassCircleButton::staticMetaObject.className(), &circleButton);
    KitAccessibility::registerInterface(InfoButton::staticMetaObject.className(), &plainButton);
    KitAccessibility::registerInterface(FavoriteStarButton::staticMetaObject.className(), &starButton);
    KitAccessibility::registerInterface(MeetingModalCloseButton::staticMetaObject.className(), &plainButton);
    KitAccessibility::registerInterface(VelmoToggleSwitch::staticMetaObject.className(), &plainButton);
    KitAccessibility::registerInterface(VelmoSegmentedPicker::staticMetaObject.className(), &segmentedPicker);
}

} // namespace velm
