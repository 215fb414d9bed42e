#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QHash>

namespace velm {

/// What a control that paints its own items (segments, rows, messages)
/// tells about them; the control's interface implements it.
class KitItemSource {
public:
    virtual ~KitItemSource() = default;
    virtual int itemCount() const = 0;
    virtual QString itemName(int index) const = 0;
    virtual QAccessible::State itemState(int index) const = 0;
    /// The item's rectangle in global coordinates.
    virtual QRect itemRect(int index) const = 0;
    virtual QAccessible::Role itemRole() const { return QAccessible::ListItem; }
    /// The item's action names (none: it only reads).
    virtual QStringList itemActions(int index) const;
    virtual void doItemAction(int index, const QString& action);
    /// The keys that do the item's action (none by default).
    virtual QStringList itemKeyBindings(int index) const;
};

/// One painted item: a child of the control's interface without a widget
/// of its own, described by the control.
class KitItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    KitItemAccessible(QAccessibleInterface* parent, KitItemSource* source, int index);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_parent; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

    int index() const { return m_index; }

private:
    QAccessibleInterface* m_parent;
    KitItemSource* m_source;
    int m_index;
};

/// The item interfaces of one control, made on first request and kept
/// registered with Qt until the control's interface goes.
class KitItemList {
public:
    KitItemList() = default;
    KitItemList(const KitItemList&) = delete;
    KitItemList& operator=(const KitItemList&) = delete;
    ~KitItemList();

    QAccessibleInterface* item(QAccessibleInterface* parent, KitItemSource* source, int index) const;
    int indexOf(const QAccessibleInterface* child) const;

private:
    mutable QHash<int, QAccessible::Id> m_ids;
};

} // namespace velm
