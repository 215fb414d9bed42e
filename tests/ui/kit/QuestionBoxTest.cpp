// The kit's question box: a dialog's frame without minimise or maximise,
// wide enough for its whole title, with its message wrapped, not cut.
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

TEST(QuestionBox, ADialogFrameWideEnoughForItsTitleWithTheTextWrapped)
{
    const QString savedName = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Velmorandine"));
    QWidget parent;
    parent.resize(800, 600);
    parent.show();
    for (const Case& c : kCases) {
        const QString title = QString::fromUtf8(c.title);
        QMessageBox* box = makeQuestionBox(&parent, QMessageBox::NoIcon, title, QString::fromUtf8(c.message));
        QPointer<QMessageBox> alive(box);
        box->addButton(QStringLiteral("End recording"), QMessageBox::AcceptRole);
        box->addButton(QMessageBox::Cancel);
        box->open();
        ASSERT_TRUE(test::waitUntil([&] { return box->isVisible(); }));

        const Qt::WindowFlags flags = box->windowFlags();
        // Without the customise hint X11 window managers add every button of their own.
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << c.title;
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint) << c.title;
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint) << c.title;
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint) << c.title;
        EXPECT_EQ(box->windowTitle(), title);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);

        EXPECT_GE(box->width(), questionBoxMinimumWidth(title)) << c.title;
        const int titleBar =
            QFontMetrics(QApplication::font()).horizontalAdvance(title + QStringLiteral(" — Velmorandine"));
        if (titleBar + 140 <= 560) {
            EXPECT_GE(box->width(), titleBar + 140) << c.title << ": the title bar shows the whole title";
        }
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
        box->reject();
        delete alive.data();
    }
    QGuiApplication::setApplicationDisplayName(savedName);
}
