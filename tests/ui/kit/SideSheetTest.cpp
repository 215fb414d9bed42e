/*
 * Opens and closes SideSheets over an 800 by 500 page and checks their geometry, shadow, content
 * lifetime, dismissal and keyboard focus. Two clocks are at work: the slide runs in the real event
 * loop and is waited for with waitUntil, while the removal of the content after closing runs on
 * the ManualScheduler and happens only when a test advances it. The content comes from a builder
 * function given to the sheet, and the fixture counts how often its own builder runs.
 */
#include "ManualScheduler.h"

#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SideSheet.h"

#include "support/EventLoop.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::waitUntil;

namespace {

// The scheduler is declared before the page, so it outlives the page and the sheets parented to
// it, which hold its address.
class SideSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        page.resize(800, 500);
        sheet = new SideSheet(
            &page,
            [this] {
                ++built;
                auto* content = new QLabel("Applications");
                content->setFixedWidth(400);
                return content;
            },
            false, &time);
        page.show();
        page.activateWindow();
        // The focus tests need an active window, as focusWidget() names nothing in an inactive
        // one.
        ASSERT_TRUE(waitUntil([&] { return page.isActiveWindow(); }, 3000));
    }

    test::ManualScheduler time;
    QWidget page;
    SideSheet* sheet = nullptr;
    int built = 0;
};

} // namespace

TEST_F(SideSheetTest, OpensAtTheTrailingEdgeAndSlides)
{
    sheet->setPresented(true);
    ASSERT_TRUE(sheet->content());
    EXPECT_EQ(sheet->geometry(), page.rect()) << "covers exactly the page";
    EXPECT_TRUE(waitUntil([&] { return sheet->presentedAmount() == 1.0; }, 2000));
    // The panel takes the content's fixed width of 400 and the page's full height, so it starts at
    // 800 - 400 = 400.
    EXPECT_EQ(sheet->panel()->geometry(), QRect(400, 0, 400, 500));
}

// The shadow beside the panel fades all the way to the panel's edge: no
// even strip of shadow runs along it.
TEST_F(SideSheetTest, TheShadowBesideThePanelFadesToItsEdge)
{
    // On an even white page any darker grey left of the panel can only be the shadow.
    page.setAutoFillBackground(true);
    QPalette white = page.palette();
    white.setColor(QPalette::Window, Qt::white);
    page.setPalette(white);
    sheet->setPresented(true, false);
    ASSERT_TRUE(waitUntil([&] { return sheet->presentedAmount() == 1.0; }, 2000));
    const QImage image = page.grab().toImage();
    const int edge = sheet->panel()->geometry().left();
    const int y = image.height() / 2;
    std::vector<int> shade;
    for (int x = edge - 30; x < edge; ++x)
        shade.push_back(qGray(image.pixel(x, y)));
    ASSERT_LT(shade.back(), shade.front()) << "no shadow beside the panel";
    // Counts the run of equal shades that ends at the panel; a change of shade, or one as light as
    // the first sample, starts it again. Shades ending 240, 238, 238, 238 give 2 and pass, and a
    // fourth 238 would give 3 and fail.
    int flat = 0;
    for (std::size_t i = 1; i < shade.size(); ++i)
        flat = shade[i] == shade[i - 1] && shade[i] < shade.front() ? flat + 1 : 0;
    EXPECT_LE(flat, 2) << "an even strip of shadow runs along the panel";
}

TEST_F(SideSheetTest, ReopeningWithinTheDelayKeepsTheContent)
{
    sheet->setPresented(true, false);
    // A QPointer turns null if the content is deleted, so content built anew at the same address
    // could not pass for the first.
    QPointer<QWidget> first = sheet->content();
    sheet->setPresented(false, false);
    time.advance(0.1);
    sheet->setPresented(true, false);
    // Runs well past the moment when the first closing would have removed the content; reopening
    // must have cancelled that removal.
    time.advance(0.5);
    EXPECT_EQ(sheet->content(), first.data());
    EXPECT_EQ(built, 1);

    sheet->setPresented(false, false);
    // The delay counts from this second closing: the content is there at 0.24 s and gone at 0.25
    // s.
    time.advance(0.24);
    EXPECT_TRUE(sheet->content()) << "still mounted while sliding out";
    time.advance(0.01);
    EXPECT_FALSE(sheet->content());
}

TEST_F(SideSheetTest, EscapeAndOutsideClicksClose)
{
    sheet->setPresented(true, false);
    // The key goes to the page and not to the sheet, so the sheet must react to keys its page
    // receives.
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isPresented());
    QTest::keyClick(&page, Qt::Key_Escape); // closed: nothing happens
    EXPECT_FALSE(sheet->isPresented());

    sheet->setPresented(true, false);
    QTest::mouseClick(sheet->panel(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(sheet->isPresented()) << "a click on the panel keeps it";
    // The point is in the sheet's coordinates, left of the panel that starts at 400.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_FALSE(sheet->isPresented());
}

TEST_F(SideSheetTest, ContentDismissesItsOwnSheetOnly)
{
    sheet->setPresented(true, false);
    QWidget* content = sheet->content();
    // The inner sheet lives inside the outer sheet's content, so a widget in it has two enclosing
    // sheets, and only the nearer one may close.
    auto* inner = new SideSheet(
        content,
        [] {
            auto* w = new QLabel("Inner");
            w->setFixedWidth(100);
            return w;
        },
        false, &time);
    inner->setPresented(true, false);
    SideSheet::dismissEnclosing(inner->content());
    EXPECT_FALSE(inner->isPresented());
    EXPECT_TRUE(sheet->isPresented());
    SideSheet::dismissEnclosing(content);
    EXPECT_FALSE(sheet->isPresented());

    QWidget outside;
    SideSheet::dismissEnclosing(&outside); // no sheet: nothing
}

TEST_F(SideSheetTest, FrostedSheetLetsThePageBeClicked)
{
    QWidget frostedPage;
    frostedPage.resize(600, 400);
    // Declared after its page, so it is destroyed first and leaves the page's children; otherwise
    // the page would delete an object on the stack.
    SideSheet frosted(
        &frostedPage,
        [] {
            auto* w = new QLabel("Frosted");
            w->setFixedWidth(300);
            return w;
        },
        true, &time);
    frosted.setPresented(true, false);
    EXPECT_TRUE(frosted.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(frosted.panel()->testAttribute(Qt::WA_TransparentForMouseEvents));
    frosted.setPresented(false, false);
    time.advance(0.2);
    EXPECT_FALSE(frosted.content()) << "frosted content goes after 0.2 s";
}

// A keyboard user opens a plain sheet from a page button: the focus goes
// into the sheet (its ring shown, as the opening was by keyboard), Tab goes
// round the sheet's buttons and never behind it, and closing gives the focus
// back to the page button.
TEST_F(SideSheetTest, PlainSheetTakesTheKeyboardAndGivesItBack)
{
    auto* opener = new QPushButton("Settings", &page);
    auto* behind = new QPushButton("Behind", &page);
    KitFocusRing::attach(opener);
    // Filled by the builder, which runs when the sheet is presented, so they are null until then.
    QPointer<QPushButton> first, second;
    auto* keyed = new SideSheet(
        &page,
        [&] {
            auto* content = new QWidget;
            content->setFixedWidth(300);
            auto* column = new QVBoxLayout(content);
            column->addWidget(first = new QPushButton("Back"));
            column->addWidget(second = new QPushButton("Language"));
            for (QPushButton* button : {first.data(), second.data()})
                button->setFocusPolicy(Qt::TabFocus);
            return content;
        },
        false, &time);
    // Children added to a page already on screen stay hidden until shown, and a hidden button
    // cannot take the focus.
    opener->show();
    behind->show();
    opener->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(KitFocusRing::of(opener)->isShown());

    keyed->setPresented(true, false);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(QApplication::focusWidget(), first.data());
    QList<QWidget*> visited;
    // Starting on the first button, four steps go round the two buttons twice; Shift+Tab from the
    // first then wraps back to the second.
    for (int step = 0; step < 4; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    EXPECT_EQ(visited, (QList<QWidget*>{second, first, second, first})) << "Tab left the sheet";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), second.data());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(keyed->isPresented());
    EXPECT_EQ(QApplication::focusWidget(), opener);
    EXPECT_TRUE(KitFocusRing::of(opener)->isShown()) << "the ring comes back with the keyboard focus";
    // Until this delay has passed the sheet's buttons still exist; the page's own Tab order is
    // checked only after they are gone.
    time.advance(SideSheet::kPlainDuration); // the content slid out and went
    QTest::keyClick(opener, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), behind) << "the page's own order again once closed";
}
