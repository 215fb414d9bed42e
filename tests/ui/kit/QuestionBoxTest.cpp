// The kit's question box: drawn by us, not by the window manager (no frame,
// so no minimise, maximise or stock icons), wide enough for its whole title
// with its message wrapped, the safe answer on the keyboard and on Escape.
#include "ui/kit/QuestionBox.h"

#include "support/EventLoop.h"
#include "support/GlyphContrast.h"
#include "ui/kit/KitColors.h"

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

/// The application's palettes, as the appearance service sets them.
QPalette appPalette(bool dark)
{
    QPalette palette(dark ? QColor(0x3A, 0x3A, 0x3C) : QColor(0xF6, 0xF6, 0xF6),
                     dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xEC, 0xEC, 0xEC));
    const QColor text = dark ? QColor(0xF2, 0xF2, 0xF7) : QColor(0x1D, 0x1D, 0x1F);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, text);
    palette.setColor(QPalette::Base, dark ? QColor(0x28, 0x28, 0x28) : QColor(Qt::white));
    return palette;
}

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

// The card stands apart from the window it asks over (the kit's raised
// surface, not the window's own grey), its text inset as far from the left
// edge as its buttons end from the right, and an answer that ends something
// in the destructive red, readable at 4.5:1 in both appearances.
TEST(QuestionBox, TheCardIsTheKitsRaisedSurfaceWithEvenMarginsAndAReadableRedAnswer)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(appPalette(dark));
        QWidget parent;
        parent.resize(800, 600);
        parent.show();
        QMessageBox* box = makeQuestionBox(&parent, QStringLiteral("End the recording?"),
                                           QStringLiteral("This stops the meeting and generates the summary."));
        QPointer<QMessageBox> alive(box);
        QPushButton* end = box->addButton(QStringLiteral("End recording"), QMessageBox::AcceptRole);
        markDestructive(end);
        QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box->setDefaultButton(cancel);
        box->open();
        ASSERT_TRUE(test::waitUntil([&] { return box->isVisible(); }));
        auto* question = static_cast<QuestionBox*>(box);
        const QRect card = question->cardRect().toRect();
        const QImage picture = box->grab().toImage();

        const QColor surface = picture.pixelColor(card.left() + 8, card.center().y());
        EXPECT_NE(surface.rgb(), parent.palette().color(QPalette::Window).rgb()) << "the window's own grey";

        const auto* heading = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(heading, nullptr);
        const QFontMetrics metrics(heading->font());
        const int textLeft =
            heading->geometry().left() + heading->contentsRect().left() + metrics.boundingRect(heading->text()).left();
        int buttonsRight = 0;
        for (QAbstractButton* button : box->buttons())
            buttonsRight = std::max(buttonsRight, button->mapTo(box, QPoint(button->width(), 0)).x());
        EXPECT_LE(std::abs((textLeft - card.left()) - (card.right() + 1 - buttonsRight)), 3)
            << "text " << textLeft - card.left() << " from the left, buttons " << card.right() + 1 - buttonsRight
            << " from the right";

        const ColorScheme scheme = dark ? ColorScheme::dark : ColorScheme::light;
        EXPECT_EQ(end->palette().color(QPalette::ButtonText).rgb(), destructiveRed(scheme).rgb());
        const QImage button = end->grab().toImage();
        const QRect label = button.rect().adjusted(6, 4, -6, -4);
        EXPECT_GE(test::glyphContrast(button, label), 4.5) << "\"End recording\" on its button";
        // The button's face is a gradient: the red reads on every shade the
        // text crosses, not only on the commonest.
        const QImage face = button.convertToFormat(QImage::Format_RGB32);
        for (int y = label.top(); y <= label.bottom(); ++y) {
            const QRgb shade = test::groundOf(face, QRect(label.left(), y, label.width(), 1));
            EXPECT_GE(test::contrastRatio(destructiveRed(scheme).rgb(), shade), 4.5)
                << "row " << y << " of the button, #" << QString::number(shade & 0xffffff, 16).toStdString();
        }
        box->reject();
        EXPECT_TRUE(test::waitUntil([&] { return alive.isNull() || !alive->isVisible(); }));
        delete alive.data();
    }
    QApplication::setPalette(QPalette());
}

// A palette may pair a dark window with light buttons: the red is the one
// that reads on the button's own face.
TEST(QuestionBox, TheDestructiveRedReadsOnLightButtonsUnderADarkWindow)
{
    QPalette mixed = appPalette(false);
    mixed.setColor(QPalette::Window, QColor(0x26, 0x26, 0x28));
    mixed.setColor(QPalette::WindowText, Qt::white);
    QWidget parent;
    parent.setPalette(mixed);
    parent.resize(800, 600);
    parent.show();
    QMessageBox* box = makeQuestionBox(&parent, QStringLiteral("End the recording?"),
                                       QStringLiteral("This stops the meeting and generates the summary."));
    QPointer<QMessageBox> alive(box);
    box->setPalette(mixed);
    QPushButton* end = box->addButton(QStringLiteral("End recording"), QMessageBox::AcceptRole);
    markDestructive(end);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->open();
    ASSERT_TRUE(test::waitUntil([&] { return box->isVisible(); }));
    const QImage button = end->grab().toImage();
    EXPECT_GE(test::glyphContrast(button, button.rect().adjusted(6, 4, -6, -4)), 4.5);
    box->reject();
    EXPECT_TRUE(test::waitUntil([&] { return alive.isNull() || !alive->isVisible(); }));
    delete alive.data();
}
