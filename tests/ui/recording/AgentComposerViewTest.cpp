#include "FakeAgentComposerPort.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/recording/AgentComposerField.h"
#include "ui/recording/AgentInlineDictation.h"
#include "ui/recording/AgentReplyComposer.h"
#include "ui/recording/AttachmentChipRow.h"
#include "ui/recording/ComposerPasteInterceptor.h"
#include "ui/recording/PastedImageFolder.h"
#include "ui/recording/RecordingViewAgentPendingSend.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

namespace velm {
namespace {

using test::FakeAgentComposerPort;

struct ViewFixture {
    test::TempDir runtime;
    FakeAgentComposerPort agent;
    test::CountingStreamControl engine;
    test::ManualScheduler scheduler;
    std::shared_ptr<PastedImageStore> folder;
    QWidget window;
    RecordingViewAgentPendingSend* view;

    /// `store` null: pasted images go to a real private folder.
    explicit ViewFixture(std::shared_ptr<PastedImageStore> store = nullptr)
        : folder(store ? std::move(store) : std::make_shared<PastedImageFolder>(runtime.path(), scheduler)),
          view(new RecordingViewAgentPendingSend(agent, &engine, folder, scheduler, nullptr, &window))
    {
        window.resize(429, 200);
        view->setFixedWidth(427);
    }
    void show()
    {
        window.show();
        window.activateWindow();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

TEST(AgentComposerView, PlaceholderFollowsTheRequestAndTheText)
{
    ViewFixture f;
    f.show();
    EXPECT_EQ(f.view->field().placeholder(), "Type or dictate what you want changed.");
    EXPECT_TRUE(f.view->field().placeholderShown());
    ElicitationData set;
    set.questions = {test::question({"A", "B"}, true)};
    f.agent.questions = set;
    emit f.agent.changed();
    EXPECT_EQ(f.view->field().placeholder(),
              "Reply with one or more numbers (e.g. 1,3) or type or dictate your answer.");
    QTest::keyClicks(&f.view->field(), "1");
    EXPECT_FALSE(f.view->field().placeholderShown());
}

TEST(AgentComposerView, TypingReachesTheDraftAndOwnWritesDoNotReanchor)
{
    ViewFixture f;
    f.agent.draft = QStringLiteral("hello");
    f.show();
    EXPECT_EQ(f.view->field().toPlainText(), "hello");
    EXPECT_EQ(f.view->field().caretPosition(), 5);
    f.view->field().setFocus();
    QTest::keyClicks(&f.view->field(), " you");
    EXPECT_EQ(f.agent.draft, "hello you");

    f.view->recordingInitialized(true, {});
    f.view->realtimeText(QStringLiteral("there"), QString());
    EXPECT_EQ(f.view->field().toPlainText(), "hello you there");
    EXPECT_EQ(f.engine.clears, 0);
    QTest::keyClick(&f.view->field(), Qt::Key_Exclam);
    EXPECT_EQ(f.engine.clears, 1);
    // The navigation keys re-anchor; other keys that do not edit do not.
    QTest::keyClick(&f.view->field(), Qt::Key_Home);
    EXPECT_EQ(f.engine.clears, 2);
    EXPECT_EQ(f.view->dictation().prefixText(), "");
    QTest::keyClick(&f.view->field(), Qt::Key_Shift);
    EXPECT_EQ(f.engine.clears, 2);
    for (int key :
         {Qt::Key_Right, Qt::Key_Left, Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown})
        QTest::keyClick(&f.view->field(), Qt::Key(key));
    EXPECT_EQ(f.engine.clears, 9);
}

TEST(AgentComposerView, ScrollsToTheCaretAfterALineBreakAtTheEnd)
{
    ViewFixture f;
    f.agent.draft = QStringLiteral("one\ntwo\nthree\nfour");
    f.show();
    f.view->field().setFocus();
    QTest::keyClick(&f.view->field(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&f.view->field(), Qt::Key_Return);
    QScrollBar* bar = f.view->field().verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(AgentComposerView, TakesTheFocusOnceAndOnlyWhileShown)
{
    ViewFixture f;
    f.agent.autoFocus = true;
    auto* other = new QLineEdit(&f.window);
    f.view->hide();
    f.show();
    EXPECT_FALSE(f.view->field().hasTakenFocus());
    f.view->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.view->field().hasTakenFocus());
    EXPECT_TRUE(f.view->field().hasFocus());
    other->setFocus();
    f.view->hide();
    f.view->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(other->hasFocus());
}

TEST(AgentComposerView, ChipsShowAttachmentsAndRemoveEqualPathsTogether)
{
    ViewFixture f;
    f.agent.attached = {"/tmp/a.png", "/tmp/b.txt", "/tmp/a.png"};
    f.show();
    emit f.agent.changed();
    EXPECT_TRUE(f.view->chips().isVisible());
    const QRectF close = f.view->chips().closeButtonRect(2);
    QTest::mouseClick(&f.view->chips(), Qt::LeftButton, {}, close.center().toPoint());
    EXPECT_EQ(f.agent.attached, QStringList{"/tmp/b.txt"});
}

TEST(AgentComposerView, ChipsWiderThanTheComposerScrollToTheLastAndBackWhenItGrows)
{
    ViewFixture f;
    for (int i = 0; i < 6; ++i)
        f.agent.attached << QStringLiteral("/tmp/a-rather-long-attachment-name-%1.txt").arg(i);
    f.show();
    emit f.agent.changed();
    AttachmentChipRow& row = f.view->chips();
    ASSERT_GT(row.sizeHint().width(), row.width()) << "the chips fit: nothing to scroll";
    const QRectF firstAtRest = row.closeButtonRect(0);
    EXPECT_FALSE(QRectF(row.rect()).contains(row.closeButtonRect(5))) << "the last chip is past the edge";

    for (int turn = 0; turn < 100 && !QRectF(row.rect()).contains(row.closeButtonRect(5)); ++turn) {
        QWheelEvent wheel(QPointF(20, 20), row.mapToGlobal(QPointF(20, 20)), {}, QPoint(0, -120), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&row, &wheel);
    }
    ASSERT_TRUE(QRectF(row.rect()).contains(row.closeButtonRect(5))) << "the wheel does not reach the last chip";
    QTest::mouseClick(&row, Qt::LeftButton, {}, row.closeButtonRect(5).center().toPoint());
    EXPECT_EQ(f.agent.attached.size(), 5);
    emit f.agent.changed();

    // Wide enough for every chip: none is left scrolled out at the start.
    f.window.resize(row.sizeHint().width() + 40, 200);
    f.view->setFixedWidth(row.sizeHint().width() + 20);
    QCoreApplication::processEvents();
    ASSERT_GE(row.width(), row.sizeHint().width());
    EXPECT_DOUBLE_EQ(row.closeButtonRect(0).left(), firstAtRest.left()) << "the first chip is still scrolled";
}

QImage pastedPicture()
{
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, (x ^ y) & 0xff));
    return image;
}

QByteArray encodedPicture(const char* format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pastedPicture().save(&buffer, format);
    return bytes;
}

QByteArray pngBytes()
{
    return encodedPicture();
}

/// A store whose every write fails, as on a full disk.
class FailingImageStore : public PastedImageStore {
public:
    std::optional<QString> save(const QByteArray&) override
    {
        ++writes;
        return std::nullopt;
    }
    void keepAttached(const QStringList&) override {}
    std::atomic<int> writes{0};
};

TEST(AgentComposerView, PasteAttachesOnlyWhileTheFieldHasTheFocus)
{
    ViewFixture f;
    auto* other = new QLineEdit(&f.window);
    f.show();
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile("/tmp/x/notes.txt"), QUrl::fromLocalFile("/tmp/x/shot.png")});
    clipboard->setMimeData(data);

    other->setFocus();
    QTest::keyClick(other, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(f.agent.attached.isEmpty());

    f.view->field().setFocus();
    QTest::keyClick(&f.view->field(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(f.agent.attached.isEmpty());
    QTest::keyClick(&f.view->field(), Qt::Key_V);
    EXPECT_TRUE(f.agent.attached.isEmpty());
    QTest::keyClick(&f.view->field(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.agent.attached, (QStringList{"/tmp/x/shot.png", "/tmp/x/notes.txt"}));
    EXPECT_EQ(f.view->field().toPlainText(), "v");

    // Two images within one second get two files.
    f.agent.attached.clear();
    for (int i = 0; i < 2; ++i) {
        auto* image = new QMimeData;
        image->setData("image/png", pngBytes());
        clipboard->setMimeData(image);
        QTest::keyClick(&f.view->field(), Qt::Key_V, Qt::ControlModifier);
    }
    ASSERT_TRUE(velm::test::waitUntil([&] { return f.agent.attached.size() == 2; }, 10000));
    EXPECT_NE(f.agent.attached.at(0), f.agent.attached.at(1));

    // Plain text pastes into the field as usual.
    clipboard->setText(QStringLiteral("plain"));
    QTest::keyClick(&f.view->field(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(f.view->field().toPlainText().endsWith("plain"));
    EXPECT_EQ(f.agent.attached.size(), 2);
}

TEST(AgentComposerView, APastedTiffBecomesAPngFileOfTheSamePicture)
{
    ViewFixture f;
    f.show();
    f.view->field().setFocus();
    auto* data = new QMimeData;
    data->setData("image/tiff", encodedPicture("TIFF"));
    QGuiApplication::clipboard()->setMimeData(data);
    QTest::keyClick(&f.view->field(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(velm::test::waitUntil([&] { return f.agent.attached.size() == 1; }, 10000));
    const QString path = f.agent.attached.first();
    EXPECT_TRUE(path.endsWith(".png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_RGB32), pastedPicture());
    EXPECT_TRUE(f.view->pasteFailure().isHidden());
}

TEST(AgentComposerView, AnImageThatGivesNoFileIsToldAndNothingIsAttached)
{
    struct Case {
        const char* name;
        const char* type;
        QByteArray data;
        const char* told;
        int writes;
    };
    const Case cases[] = {
        {"write fails", "image/tiff", encodedPicture("TIFF"), "could not be saved", 1},
        {"PNG write fails", "image/png", encodedPicture("PNG"), "could not be saved", 1},
        {"not an image", "image/png", "not a picture", "could not be read", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = std::make_shared<FailingImageStore>();
        ViewFixture f(store);
        f.show();
        f.view->field().setFocus();
        auto* data = new QMimeData;
        data->setData(c.type, c.data);
        QGuiApplication::clipboard()->setMimeData(data);
        QTest::keyClick(&f.view->field(), Qt::Key_V, Qt::ControlModifier);
        QLabel& failure = f.view->pasteFailure();
        ASSERT_TRUE(velm::test::waitUntil([&] { return failure.isVisible(); }, 10000));
        EXPECT_TRUE(failure.text().contains(c.told)) << failure.text().toStdString();
        EXPECT_TRUE(f.agent.attached.isEmpty());
        EXPECT_EQ(store->writes, c.writes);
        // Nor does the field take the image's bytes as text.
        EXPECT_TRUE(f.view->field().toPlainText().isEmpty());

        // A paste that does attach takes the line away.
        auto* files = new QMimeData;
        files->setUrls({QUrl::fromLocalFile("/tmp/x/notes.txt")});
        QGuiApplication::clipboard()->setMimeData(files);
        QTest::keyClick(&f.view->field(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(f.agent.attached, QStringList{"/tmp/x/notes.txt"});
        EXPECT_TRUE(failure.isHidden());
    }
}

} // namespace
} // namespace velm

namespace velm {
namespace {

TEST(X11AgentComposerFocus, TheRequestTakesNoKeysFromTheUserOnlyTheirClickOrShortcutDoes)
{
    // The recording window declines the focus: a request that appears while
    // the user types elsewhere leaves their keys where they go. On a real X
    // server only: the off-screen platform activates every window it shows.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    test::TempDir runtime;
    FakeAgentComposerPort agent;
    test::ManualScheduler scheduler;
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.resize(429, 200);
    auto folder = std::make_shared<PastedImageFolder>(runtime.path(), scheduler);
    auto* view = new RecordingViewAgentPendingSend(agent, nullptr, folder, scheduler, nullptr, &window);
    view->setFixedWidth(427);
    QLineEdit elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    window.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    AgentComposerField& field = view->field();
    EXPECT_FALSE(field.hasFocus());
    EXPECT_TRUE(window.windowHandle()->flags() & Qt::WindowDoesNotAcceptFocus);

    // The user's click into the field lets the window in, and only for now.
    QTest::mouseClick(field.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(field.hasFocus());
    EXPECT_FALSE(window.windowHandle()->flags() & Qt::WindowDoesNotAcceptFocus);
    view->hide();
    EXPECT_TRUE(window.windowHandle()->flags() & Qt::WindowDoesNotAcceptFocus)
        << "the window kept accepting the focus after the reply field left";
    EXPECT_TRUE(window.windowFlags() & Qt::WindowDoesNotAcceptFocus);

    // The companion's ask (the user's shortcut) takes the keyboard too.
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    agent.autoFocus = true;
    view->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(field.hasFocus());
}

TEST(AgentComposerFieldFocus, TabMovesOnAndTypesNoTab)
{
    QWidget window;
    auto* field = new AgentComposerField(&window);
    auto* next = new QLineEdit(&window);
    next->move(0, 200);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return field->hasFocus(); }));
    QTest::keyClicks(field, QStringLiteral("Yes"));
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Yes"));
    EXPECT_TRUE(next->hasFocus()) << "Tab stayed in the reply field";
    QTest::keyClick(next, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Yes"));
}

TEST(AgentComposerFieldFocus, AFieldShownInAnInactiveWindowTakesTheFocusWhenTheWindowIsActivated)
{
    QWidget window;
    auto* button = new QWidget(&window);
    button->setFocusPolicy(Qt::StrongFocus);
    auto* field = new AgentComposerField(&window);
    field->move(0, 30);
    window.show();
    button->setFocus();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    field->takeFocusOnActivation();
    EXPECT_FALSE(field->hasFocus());
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(field->hasFocus()) << "the activated window left the reply field without the keyboard";
    // Only once: a later activation leaves the focus where the user put it.
    button->setFocus();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_FALSE(field->hasFocus());
}

/// A field streamed into word by word paints and places its caret as a
/// field given the final text at once: the shaped paragraph kept between
/// updates is remade when the text, the width or the font changes.
TEST(AgentComposerFieldPaint, StreamedWordsPaintAsTheTextGivenAtOnce)
{
    QString paragraph;
    while (paragraph.size() < 700)
        paragraph += QStringLiteral("The parser keeps its state. ");
    const QString head = paragraph + QStringLiteral("\n") + paragraph;
    const auto fieldWith = [](QWidget& window) {
        auto* field = new AgentComposerField(&window);
        field->resize(300, 400);
        // Neither takes the keyboard: no blinking caret in the pictures.
        field->setFocusPolicy(Qt::NoFocus);
        return field;
    };
    const auto picture = [](AgentComposerField& field) {
        return field.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    };
    struct Case {
        const char* name;
        std::function<void(AgentComposerField&)> after;
    };
    const std::vector<Case> cases{
        {"as streamed", [](AgentComposerField&) {}},
        {"narrowed", [](AgentComposerField& field) { field.resize(220, 400); }},
        {"a larger font", [](AgentComposerField& field) {
             QFont font = field.font();
             font.setPixelSize(17);
             field.setFont(font);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(320, 420);
        AgentComposerField* streamed = fieldWith(window);
        window.show();
        QString text = head;
        const qsizetype caret = paragraph.size() / 2;
        streamed->showText(text, caret);
        QCoreApplication::processEvents();
        QString inserted;
        for (int word = 0; word < 12; ++word) {
            inserted += QStringLiteral(" word%1").arg(word);
            text = head.left(caret) + inserted + head.mid(caret);
            streamed->showText(text, caret + inserted.size());
            picture(*streamed); // painted between updates, as on screen
        }
        c.after(*streamed);
        QWidget freshWindow;
        freshWindow.resize(320, 420);
        AgentComposerField* fresh = fieldWith(freshWindow);
        c.after(*fresh);
        freshWindow.show();
        fresh->showText(text, caret + inserted.size());
        QCoreApplication::processEvents();
        EXPECT_EQ(streamed->cursorRect(), fresh->cursorRect());
        EXPECT_EQ(streamed->verticalScrollBar()->value(), fresh->verticalScrollBar()->value());
        EXPECT_TRUE(picture(*streamed) == picture(*fresh)) << "the streamed text paints differently";
    }
}

} // namespace
} // namespace velm
