// A large document laid out in steps while a peer on another thread asks
// the GUI thread one question at a time, as the accessibility bus does when
// it walks a window that has just opened.
#include "ui/markdown/DocumentLayoutPacer.h"
#include "support/EventLoop.h"
#include "ui/markdown/SoftParagraphBreaks.h"

#include <QAbstractTextDocumentLayout>
#include <QEventLoop>
#include <QFont>
#include <QTextDocument>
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
