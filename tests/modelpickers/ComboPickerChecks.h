#pragma once

// What every picker with its own panel shows assistive technologies: a
// named combo box with the chosen option as its value, its options as
// items, a press that opens the panel and items that choose directly.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QStringList>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

namespace velm::test {

struct ComboPickerExpectation {
    QString name;
    QString value;
    QStringList options;
    int selected = 0;
    /// The option chosen through its item, and the value it leaves.
    int choose = 0;
    QString valueAfterChoosing;
    std::function<bool()> isOpen;
};

inline void expectComboPicker(QWidget* picker, const ComboPickerExpectation& expected)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(picker);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::ComboBox);
    EXPECT_EQ(accessible->text(QAccessible::Name), expected.name);
    EXPECT_EQ(accessible->text(QAccessible::Value), expected.value);
    QStringList items;
    for (int i = 0; i < accessible->childCount(); ++i) {
        QAccessibleInterface* item = accessible->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->parent(), accessible);
        EXPECT_EQ(accessible->indexOfChild(item), i);
        EXPECT_EQ(item->state().selected, i == expected.selected) << i;
        items << item->text(QAccessible::Name);
    }
    EXPECT_EQ(items, expected.options);

    ASSERT_LT(expected.choose, accessible->childCount());
    QAccessibleActionInterface* choose = accessible->child(expected.choose)->actionInterface();
    ASSERT_NE(choose, nullptr);
    choose->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(accessible->text(QAccessible::Value), expected.valueAfterChoosing);

    ASSERT_NE(accessible->actionInterface(), nullptr);
    EXPECT_FALSE(accessible->state().expanded);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(expected.isOpen());
    EXPECT_TRUE(accessible->state().expanded);
}

} // namespace velm::test
