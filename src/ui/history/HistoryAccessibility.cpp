#include "ui/history/HistoryAccessibility.h"

#include "ui/history/AnimatedCopyButton.h"
#include "ui/history/HistoryListView.h"
#include "ui/history/HistoryListViewItem.h"
#include "ui/history/ScrollableContent.h"
#include "ui/kit/KitAccessibility.h"

#include <QAccessibleWidget>

namespace velm {

namespace {

QAccessibleInterface* makePage(QObject* object)
{
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Pane);
}

QAccessibleInterface* makeList(QObject* object)
{
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::List);
}

/// A recording's row is a list item, selected while it is open; pressing
/// it does what a click on its text does: it opens a closed row (or ticks
/// it while rows are being picked), and acts on the open one's text.
class HistoryRowAccessible final : public QAccessibleWidget {
public:
    explicit HistoryRowAccessible(HistoryListViewItem* row) : QAccessibleWidget(row, QAccessible::ListItem) {}
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = row()->isSelected() || row()->isMultiSelected();
        return s;
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override
    {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        row()->press();
    }

private:
    HistoryListViewItem* row() const { return static_cast<HistoryListViewItem*>(widget()); }
};

QAccessibleInterface* makeRow(QObject* object)
{
    return new HistoryRowAccessible(static_cast<HistoryListViewItem*>(object));
}

/// The painted copy button is a push button named by its help text;
/// pressing it copies as a click does.
class AnimatedCopyButtonAccessible final : public QAccessibleWidget {
public:
    explicit AnimatedCopyButtonAccessible(AnimatedCopyButton* button) : QAccessibleWidget(button, QAccessible::Button)
    {
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override
    {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (widget()->isEnabled())
            static_cast<AnimatedCopyButton*>(widget())->copy();
    }
};

QAccessibleInterface* makeCopyButton(QObject* object)
{
    return new AnimatedCopyButtonAccessible(static_cast<AnimatedCopyButton*>(object));
}

} // namespace

void registerHistoryAccessibility()
{
    static const bool registered = [] {
        KitAccessibility::registerInterface(HistoryListView::staticMetaObject.className(), &makePage);
        KitAccessibility::registerInterface(ScrollableContent::staticMetaObject.className(), &makeList);
        KitAccessibility::registerInterface(HistoryListViewItem::staticMetaObject.className(), &makeRow);
        KitAccessibility::registerInterface(AnimatedCopyButton::staticMetaObject.className(), &makeCopyButton);
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace velm
