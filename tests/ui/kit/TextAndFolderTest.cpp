#include "ui/kit/FolderSelectionView.h"
#include "ui/kit/InlineTextField.h"

#include "support/EventLoop.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::waitUntil;

TEST(FolderSelectionView, ReportsTheChosenFolderOnceAndNothingOnCancel)
{
    FolderSelectionView button("/home/user/Documents");
    EXPECT_EQ(button.text(), "Change folder...");
    std::optional<QString> answer = QString("/data/velm");
    QString askedTitle, askedStart;
    button.setChooser([&](QWidget*, const QString& title, const QString& start) {
        askedTitle = title;
        askedStart = start;
        return answer;
    });
    QSignalSpy selected(&button, &FolderSelectionView::folderSelected);
    button.click();
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toString(), "/data/velm");
    EXPECT_EQ(askedTitle, "Select a Folder");
    EXPECT_EQ(askedStart, "/home/user/Documents");
    answer.reset();
    button.click();
    EXPECT_EQ(selected.count(), 1);
}

TEST(SelectableTextView, SelectableButNotEditableUnlessAsked)
{
    SelectableTextView label("Recording saved");
    auto* text = qobject_cast<QLabel*>(label.textWidget());
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(text->font().pixelSize(), 18);
    label.setText("New text");
    EXPECT_EQ(label.text(), "New text");
    SelectableTextView editable("x", true);
    EXPECT_TRUE(qobject_cast<QLineEdit*>(editable.textWidget()));
}

class InlineTextFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        field = new InlineTextField("Standup notes");
        other = new QPushButton("Other");
        layout->addWidget(field);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }, 3000));
    }
    void edit(const QString& typed)
    {
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(field->isEditing());
        ASSERT_TRUE(waitUntil([&] { return field->editor()->hasFocus(); }, 2000));
        field->editor()->selectAll();
        QTest::keyClicks(field->editor(), typed);
    }

    QWidget window;
    InlineTextField* field = nullptr;
    QPushButton* other = nullptr;
};

TEST_F(InlineTextFieldTest, ReturnStoresExactlyWhatWasTyped)
{
    edit("  Weekly sync  ");
    QTest::keyClick(field->editor(), Qt::Key_Return);
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(field->text(), "  Weekly sync  ");
}

TEST_F(InlineTextFieldTest, BlankEditRestoresTheOriginal)
{
    edit("   ");
    QTest::keyClick(field->editor(), Qt::Key_Return);
    EXPECT_EQ(field->text(), "Standup notes");
}

TEST_F(InlineTextFieldTest, EscapeAndCrossCancel)
{
    edit("Changed");
    QTest::keyClick(field->editor(), Qt::Key_Escape);
    EXPECT_EQ(field->text(), "Standup notes");
    edit("Changed again");
    field->cancelButton()->click();
    EXPECT_EQ(field->text(), "Standup notes");
    EXPECT_FALSE(field->isEditing());
}

TEST_F(InlineTextFieldTest, LosingFocusOrBeingDisabledKeepsTheEdit)
{
    edit("Kept");
    other->setFocus();
    EXPECT_EQ(field->text(), "Kept");
    EXPECT_FALSE(field->isEditing());
    edit("Kept too");
    field->setDisabled(true);
    EXPECT_EQ(field->text(), "Kept too");
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(field->isEditing()) << "disabled fields do not edit";
    EXPECT_EQ(field->highlight(), 0.0);
}
