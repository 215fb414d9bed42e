// A large document laid out in steps while a peer on another thread asks
// the GUI thread one question at a time, as the accessibility bus does when
// it walks a window that has just opened.
#include "ui/markdown/DocumentLayoutPacer.h"
#include "support/EventLoop.h"
#include "ui/markdown/SoftParagraphBreaks.h"

#include <QAbstractTextDocumentLayout>
#include <QEventLoop>
#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

using namespace velm;

TEST(DocumentLayoutPacer, APeerAskingOneQuestionAtATimeIsAnsweredBetweenSteps)
{
    // Each question waits for the GUI thread's next turn: laid out in steps
    // back to back, the document gave one answer a step.
    constexpr int kQuestions = 300;
    QTextDocument document;
    document.setDefaultFont(QFont(u"DejaVu Sans"_s, 13));
    SoftParagraphBreaks::setText(document, u"word "_s.repeated(400'000));
    document.setTextWidth(400);
    QObject answerer;
    QEventLoop asking;
    int answered = 0;
    std::unique_ptr<QThread> peer(QThread::create([&] {
        for (int i = 0; i < kQuestions; ++i)
            QMetaObject::invokeMethod(
                &answerer,
                [&] {
                    if (++answered == kQuestions)
                        asking.quit();
                },
                Qt::BlockingQueuedConnection);
    }));

    DocumentLayoutPacer pacer;
    bool finished = false;
    QObject::connect(&pacer, &DocumentLayoutPacer::finished, &pacer, [&] { finished = true; });
    pacer.start(&document);
    ASSERT_TRUE(test::waitUntil([&] { return pacer.laidOutHeight() > 0; }, 60'000)) << "no step was taken";
    peer->start();
    QTimer::singleShot(60'000, &asking, &QEventLoop::quit);
    asking.exec();
    ASSERT_EQ(answered, kQuestions);
    EXPECT_FALSE(finished) << "the peer's questions waited for the whole layout";
    ASSERT_TRUE(test::waitUntil([&] { return finished; }, 120'000));
    EXPECT_TRUE(peer->wait(10'000));
    EXPECT_GT(document.documentLayout()->documentSize().height(), 0);
}

namespace {

/// Counts the timer events sent to an object, before any other filter sees them.
class TimerEventCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TEST(DocumentLayoutPacer, QtsOwnLayoutTimersRestWhileThePacerLaysOut)
{
    // Held back, Qt's background step and size report came due again at
    // once, over and over: the GUI thread spun through them for as long as
    // the layout took instead of resting between steps.
    QTextDocument document;
    document.setDefaultFont(QFont(u"DejaVu Sans"_s, 13));
    SoftParagraphBreaks::setText(document, u"a short line of notes\n"_s.repeated(60'000));
    document.setTextWidth(400);
    DocumentLayoutPacer pacer;
    bool finished = false;
    int progressed = 0;
    QObject::connect(&pacer, &DocumentLayoutPacer::finished, &pacer, [&] { finished = true; });
    QObject::connect(&pacer, &DocumentLayoutPacer::progressed, &pacer, [&] { ++progressed; });
    pacer.start(&document);
    // Installed after the pacer's own filter, so it is asked first.
    TimerEventCounter counter;
    document.documentLayout()->installEventFilter(&counter);
    ASSERT_TRUE(test::waitUntil([&] { return finished; }, 120'000));
    // A few of Qt's timers a step, and a few steps a report, on any machine;
    // spinning, hundreds of thousands a second.
    EXPECT_LE(counter.count, 20 * (progressed + 1)) << progressed << " reports";
    EXPECT_GT(document.documentLayout()->documentSize().height(), 0);
}

TEST(DocumentLayoutPacer, QtLaysOutTheRestItselfOnceThePacerStops)
{
    QTextDocument document;
    document.setDefaultFont(QFont(u"DejaVu Sans"_s, 13));
    SoftParagraphBreaks::setText(document, u"a short line of notes\n"_s.repeated(60'000));
    document.setTextWidth(400);
    DocumentLayoutPacer pacer;
    bool progressed = false;
    QObject::connect(&pacer, &DocumentLayoutPacer::progressed, &pacer, [&] { progressed = true; });
    pacer.start(&document);
    ASSERT_TRUE(test::waitUntil([&] { return progressed; }, 60'000));
    // A step more of Qt's own held back meanwhile.
    test::spinFor(50);
    pacer.stop();
    const QTextBlock last = document.lastBlock();
    ASSERT_EQ(last.layout()->lineCount(), 0) << "laid out before the pacer stopped";
    EXPECT_TRUE(test::waitUntil([&] { return last.layout()->lineCount() > 0; }, 30'000))
        << "Qt's background layout never went on";
}
