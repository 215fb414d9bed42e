// The kit's question box: drawn by us, not by the window manager (no frame,
// so no minimise, maximise or stock icons), wide enough for its whole title
// with its message wrapped, the safe answer on the keyboard and on Escape.
#include "ui/kit/QuestionBox.h"

#include "support/EventLoop.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace velm;

namespace {

struct Case {
    const char* title;
    const char* message;
};

const Case kCases[] = {
    {"End the recording?", "This stops the meeting and generates the summary."},
    {"Discard this recording?", "The audio and transcript are deleted. This can't be undone."},
    {"Delete the recording of the weekly planning meeting with the whole design team?",
     "The audio, the transcript, the notes and the summary of this meeting are deleted from this computer and "
     "every computer it syncs with. This can't be undone."},
};

} // namespace

TEST(QuestionBox, DrawnByUsWideEnoughForItsTitleWithTheTextWrapped)
{
    QWidget parent;
    parent.resize(800, 600);
    parent.show();
    for (const Case& c : kCases) {
        const QString title = QString::fromUtf8(c.title);
        QMessageBox* box = makeQuestionBox(&parent, title, QString::fromUtf8(c.message));
        QPointer<QMessageBox> alive(box);
        QPushButton* end = box->addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
        QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box->setDefaultButton(cancel);
        box->setEscapeButton(cancel);
        box->open();
        ASSERT_TRUE(test::waitUntil([&] { return box->isVisible(); }));

        // Framed, openbox adds minimise and maximise whatever the hints say.
        const Qt::WindowFlags flags = box->windowFlags();
        EXPECT_TRUE(flags & Qt::FramelessWindowHint) << c.title;
        EXPECT_EQ(box->windowType(), Qt::Dialog) << c.title;
        EXPECT_EQ(box->windowTitle(), title);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(box->iconPixmap().isNull()) << c.title;
        for (QAbstractButton* button : box->buttons())
            EXPECT_TRUE(button->icon().isNull()) << c.title << ": " << button->text().toStdString();
        EXPECT_NE(end->palette().color(QPalette::ButtonText), cancel->palette().color(QPalette::ButtonText))
            << c.title << ": the destructive answer reads as one";

        EXPECT_GE(box->width(), questionBoxMinimumWidth(title)) << c.title;
        // Every label shows its whole text: one line that fits, or wrapped lines.
        for (const QLabel* label : box->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            const QFontMetrics metrics(label->font());
            const QRect needed =
                metrics.boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, label->text());
            EXPECT_LE(needed.width(), label->width()) << c.title << ": " << label->text().toStdString();
            EXPECT_LE(needed.height(), label->height()) << c.title << ": " << label->text().toStdString();
        }
        const auto* heading = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(heading, nullptr);
        EXPECT_TRUE(heading->font().bold()) << c.title;

        // The safe answer has the keyboard; Escape gives it too.
        EXPECT_TRUE(test::waitUntil([&] { return box->focusWidget() == cancel; })) << c.title;
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_EQ(box->clickedButton(), cancel) << c.title;
        EXPECT_TRUE(test::waitUntil([&] { return alive.isNull() || !alive->isVisible(); })) << c.title;
        delete alive.data();
    }
}
