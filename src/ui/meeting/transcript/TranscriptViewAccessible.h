#pragma once

#include "ui/kit/KitItemAccessible.h"

#include <QAccessibleWidget>

namespace velm {

class TranscriptView;

/// The transcript as assistive technologies see it: a list with one list
/// item per listed block, named by its speaker and text, selected while it
/// is the block being played; pressing an item in review does what a click
/// on the block does. The list's own widgets (tools, selection text, naming
/// field, scroll-to-end button) follow the items. The items are the rows
/// as assistive technologies were last told of them (TranscriptAccessibleRows).
class TranscriptViewAccessible : public QAccessibleWidget, public KitItemSource {
public:
    explicit TranscriptViewAccessible(TranscriptView* view);

    /// Makes the transcript list use this interface; called by the list.
    static void registerInterface();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    int itemCount() const override;
    QString itemName(int index) const override;
    QAccessible::State itemState(int index) const override;
    QRect itemRect(int index) const override;
    QStringList itemActions(int index) const override;
    void doItemAction(int index, const QString& action) override;

private:
    TranscriptView* view() const;
    qint64 idAt(int index) const;
    int indexOfID(qint64 id) const;

    KitItemList m_items;
};

} // namespace velm
