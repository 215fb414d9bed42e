// Every card and dialog of ours answers the keyboard the same way: Return and
// Space press the button that has the focus, Escape cancels, and Return with
// no button focused gives the safe default.
#include "ui/dialogs/SpeakerEditorModal.h"
#include "ui/dialogs/WarningCardButton.h"
#include "ui/dialogs/WarningModalView.h"
#include "ui/history/DeleteConfirmation.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/ReturnKeyActivation.h"
#include "ui/meeting/toolbar/MeetingToolbar.h"
#include "ui/meeting/window/MeetingQuitConfirmation.h"

#include "../MeetingViewModelFixture.h"
#include "support/ActiveWindow.h"
#include "support/DifferingPixels.h"
#include "support/EventLoop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace velm {
namespace {

/// One opening of a card: its window, its buttons by the answer each gives,
/// and the answer given so far ("" while none).
struct OpenCard {
    // Becomes null when the card deletes itself on closing, which the waits below count as closed.
    QPointer<QWidget> window;
    // Plain pointers, valid only while the card exists. Their order has to be the same at each
    // opening, since the test picks a button by its index in a fresh card.
    std::vector<std::pair<QString, QAbstractButton*>> buttons;
    // Shared with the signal handlers, which outlive the function that opens the card: the
    // handlers and each copy of this struct see the same answer.
    std::shared_ptr<QString> answer = std::make_shared<QString>();
};

/// Records a question box's answer as the text of the button chosen.
void recordAnswers(QMessageBox* box, OpenCard& card)
{
    // Escape in a message box clicks its escape button, so it too arrives here and is recorded by
    // that button's text.
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [answer = card.answer](QAbstractButton* button) { *answer = button->text(); });
    for (QAbstractButton* button : box->buttons())
        card.buttons.emplace_back(button->text(), button);
}

// One row of the table: how to open the card and what it should answer.
struct Card {
    const char* name;
    // Called anew for each key, so it has to build a fresh card with no answer yet.
    std::function<OpenCard()> open;
    QString onEscape;
    // Empty means that Return must give no answer at all.
    QString onReturnWithNothingFocused;
};

class CardKeysTest : public test::MeetingViewModelFixture {
protected:
    void SetUp() override
    {
        // Installed on the application and not on one window, since the cards are windows of their
        // own.
        ReturnKeyActivation::install(qApp);
        m_parent.resize(900, 640);
        m_parent.show();
        // Key tests need window activation; failing here keeps the test body from running without
        // it.
        ASSERT_TRUE(test::activateWindow(m_parent));
    }
    void TearDown() override
    {
        m_toolbar.reset();
        m_warningWindow.reset();
    }

    /// A fresh recording toolbar for each opening, so an answer that ends the
    /// meeting leaves nothing behind for the next.
    MeetingToolbar& recordingToolbar()
    {
        // The earlier toolbar goes before a new model is made, so none built on the old model is
        // alive by then.
        m_toolbar.reset();
        auto& model = makeModel(false);
        model.setPhase(MeetingPhase::recording);
        MeetingToolbarPorts ports;
        ports.setModalPresented = [](bool) {};
        ports.now = [] { return QDateTime::currentDateTimeUtc(); };
        ports.hasSummaryMode = [] { return true; };
        m_toolbar = std::make_unique<MeetingToolbar>(model, ports);
        m_toolbar->setParent(&m_parent);
        m_toolbar->resize(900, 47);
        m_toolbar->show();
        return *m_toolbar;
    }

    // Takes the toolbar's request method as a parameter, so that ending and discarding share one
    // path. If no box opens, the card comes back without window or buttons, and the caller's
    // checks on those stop the test.
    OpenCard openToolbarQuestion(void (MeetingToolbar::*request)())
    {
        MeetingToolbar& toolbar = recordingToolbar();
        (toolbar.*request)();
        OpenCard card;
        QMessageBox* box = toolbar.openDialogue();
        // An ASSERT can't be used in a function that returns a value, hence the expectation
        // followed by a return.
        EXPECT_NE(box, nullptr);
        if (!box)
            return card;
        card.window = box;
        recordAnswers(box, card);
        return card;
    }

    // The openers capture this fixture, so the list must not outlive the test.
    std::vector<Card> cards()
    {
        return {
            {"End the recording?", [this] { return openToolbarQuestion(&MeetingToolbar::requestStopConfirmation); },
             "Cancel", "Cancel"},
            {"Discard this recording?",
             [this] { return openToolbarQuestion(&MeetingToolbar::requestDiscardConfirmation); }, "Cancel", "Cancel"},
            {"End the recording? (quitting)",
             [this] {
                 // Kept in a member because the box is used long after this opener returns.
                 // Assigning a new one destroys the confirmation of the opening before.
                 m_quit = std::make_unique<MeetingQuitConfirmation>();
                 m_quit->ask(&m_parent, [] {});
                 OpenCard card;
                 card.window = m_quit->box();
                 recordAnswers(m_quit->box(), card);
                 return card;
             },
             "Cancel", "Cancel"},
            {"Delete the recording?",
             [this] {
                 OpenCard card;
                 // The callback is empty: choosing Delete records an answer and deletes nothing.
                 QMessageBox* box = confirmRecordingDeletion(&m_parent, [] {});
                 card.window = box;
                 recordAnswers(box, card);
                 return card;
             },
             "Cancel", "Cancel"},
            {"Update Speaker Names",
             [this] {
                 auto* sheet = new SpeakerEditorModal({}, {0, 1}, {0, 1}, &m_parent);
                 // The sheet frees itself when closed, which also clears the window pointer of the
                 // card.
                 sheet->setAttribute(Qt::WA_DeleteOnClose);
                 OpenCard card;
                 card.window = sheet;
                 card.buttons = {{"Save", sheet->saveButton()}, {"Close", sheet->closeButton()}};
                 // The sheet is not a message box, so its answers are read from its signals:
                 // saving gives "Save", and any rejection, by Escape as well, gives "Close".
                 QObject::connect(sheet, &SpeakerEditorModal::saved, sheet,
                                  [answer = card.answer] { *answer = QStringLiteral("Save"); });
                 QObject::connect(sheet, &QDialog::rejected, sheet,
                                  [answer = card.answer] { *answer = QStringLiteral("Close"); });
                 // Returns at once, unlike exec(), so the test can go on to send keys.
                 sheet->open();
                 return card;
             },
             "Close", ""},
            {"Delete model card",
             [this] {
                 m_warningWindow = std::make_unique<QWidget>();
                 auto* view = new WarningModalView(WarningConfig::deleteModelConfirmation(QStringLiteral("Base")),
                                                   false, m_warningWindow.get());
                 // The card is a plain widget, not a dialog, so it gets a window of its own size,
                 // which then has to be activated by hand.
                 m_warningWindow->resize(view->size());
                 m_warningWindow->show();
                 EXPECT_TRUE(test::activateWindow(*m_warningWindow));
                 OpenCard card;
                 card.window = m_warningWindow.get();
                 // The primary button comes first, then the secondary.
                 const auto buttons = view->findChildren<WarningCardButton*>();
                 EXPECT_EQ(buttons.size(), 2);
                 for (QAbstractButton* button : buttons)
                     card.buttons.emplace_back(button->text(), button);
                 // A missing button gives an empty text here instead of an access out of range.
                 // The handlers copy the texts and don't touch the buttons.
                 const QString primary = buttons.value(0) ? buttons.value(0)->text() : QString();
                 const QString secondary = buttons.value(1) ? buttons.value(1)->text() : QString();
                 QObject::connect(view, &WarningModalView::primaryPressed, view,
                                  [answer = card.answer, primary] { *answer = primary; });
                 QObject::connect(view, &WarningModalView::secondaryPressed, view,
                                  [answer = card.answer, secondary] { *answer = secondary; });
                 return card;
             },
             "Cancel", ""},
        };
    }

    /// Waits for the card to come up with the keyboard.
    static bool shown(const OpenCard& card)
    {
        // Checked once before waiting, so a card without a window fails at once, and again on each
        // poll, because the window may vanish while events run.
        return card.window && test::waitUntil([&] {
                   return card.window && card.window->isVisible() && QApplication::activeWindow() == card.window;
               });
    }

    /// Sends `key` where a real key press goes: to the focused widget.
    static void press(const OpenCard& card, Qt::Key key)
    {
        // With no widget focused the key goes to the card's window, which therefore has to be
        // alive.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : card.window.data();
        QTest::keyClick(target, key);
    }

    // An answer may already have hidden or deleted the card; both count as closed. Waiting keeps
    // this card from holding the keyboard when the next one opens.
    static void close(OpenCard& card)
    {
        if (card.window && card.window->isVisible())
            card.window->close();
        EXPECT_TRUE(test::waitUntil([&] { return !card.window || !card.window->isVisible(); }));
    }

    // Declared before the toolbar so that it is destroyed after it. The other way round the parent
    // would delete its child and the unique_ptr would delete it again.
    QWidget m_parent;
    std::unique_ptr<MeetingToolbar> m_toolbar;
    std::unique_ptr<MeetingQuitConfirmation> m_quit;
    std::unique_ptr<QWidget> m_warningWindow;
};

TEST_F(CardKeysTest, ReturnAndSpacePressTheFocusedButtonEscapeCancelsAndReturnAloneTakesTheDefault)
{
    for (const Card& c : cards()) {
        SCOPED_TRACE(c.name);
        // Each button, focused as Tab would, pressed by Return, keypad Enter and Space.
        const size_t buttonCount = c.open().buttons.size();
        // Also stops the test for an opener that came back without buttons.
        ASSERT_GE(buttonCount, 2u);
        for (size_t i = 0; i < buttonCount; ++i) {
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
                OpenCard card = c.open();
                ASSERT_TRUE(shown(card));
                const auto& [expected, button] = card.buttons.at(i);
                SCOPED_TRACE(expected.toStdString() + (key == Qt::Key_Space ? " / Space" : " / Return"));
                button->setFocus(Qt::TabFocusReason);
                // Focus arrives only in an active window, so this relies on the wait for the card
                // above.
                ASSERT_TRUE(test::waitUntil([&] { return button->hasFocus(); }));
                press(card, key);
                // The answer may need a turn of the event loop. Waiting for any answer and then
                // comparing tells a wrong button from a key that did nothing.
                EXPECT_TRUE(test::waitUntil([&] { return !card.answer->isEmpty(); }));
                EXPECT_EQ(*card.answer, expected);
                close(card);
            }
        }
        {
            OpenCard card = c.open();
            ASSERT_TRUE(shown(card));
            // Nothing is focused by hand here: Escape goes to whatever the card focused on
            // opening.
            press(card, Qt::Key_Escape);
            EXPECT_TRUE(test::waitUntil([&] { return !card.answer->isEmpty(); }));
            EXPECT_EQ(*card.answer, c.onEscape) << "Escape";
            close(card);
        }
        {
            OpenCard card = c.open();
            ASSERT_TRUE(shown(card));
            if (QWidget* focused = QApplication::focusWidget())
                focused->clearFocus();
            // A widget still focused would take Return and press itself, and the default would go
            // untested.
            ASSERT_TRUE(test::waitUntil([] { return QApplication::focusWidget() == nullptr; }));
            QTest::keyClick(card.window.data(), Qt::Key_Return);
            // There is no event to wait for when nothing should happen, so pending events are run
            // once and the answer must still be empty.
            if (c.onReturnWithNothingFocused.isEmpty()) {
                QCoreApplication::processEvents();
                EXPECT_EQ(*card.answer, QString()) << "Return with nothing focused";
            } else {
                EXPECT_TRUE(test::waitUntil([&] { return !card.answer->isEmpty(); }));
                EXPECT_EQ(*card.answer, c.onReturnWithNothingFocused) << "Return with nothing focused";
            }
            close(card);
        }
    }
}

TEST_F(CardKeysTest, EveryQuestionOpensOnItsSafeAnswerAndWhatAKeyPressesIsTheOneButtonDrawnSo)
{
    for (const Card& c : cards()) {
        OpenCard card = c.open();
        auto* box = qobject_cast<QMessageBox*>(card.window.data());
        // Only message boxes have an escape and a default button to compare; the other cards are
        // closed and passed over.
        if (!box) {
            close(card);
            continue;
        }
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(shown(card));
        ASSERT_NE(box->escapeButton(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), box->escapeButton()) << "opens with the keyboard on Cancel";
        EXPECT_EQ(box->defaultButton(), box->escapeButton()) << "Return on opening answers Cancel";
        QAbstractButton* cancel = box->escapeButton();
        // One picture of the whole box for each answer, taken while that answer has the focus.
        QHash<QAbstractButton*, QImage> pictures;
        // Tab goes round the answers: at each, a ring round the focused one
        // and no other drawn as the default that Return would press.
        const qsizetype answers = box->buttons().size();
        // As many Tabs as there are answers. Starting on Cancel with two answers, the stops are
        // the other button and then Cancel again, so each gets its picture.
        for (qsizetype stop = 0; stop < answers; ++stop) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            ASSERT_NE(focused, nullptr) << "Tab stays on the answers";
            ASSERT_TRUE(box->buttons().contains(focused));
            SCOPED_TRACE(focused->text().toStdString());
            const KitFocusRing* ring = KitFocusRing::of(focused);
            EXPECT_TRUE(ring && ring->isShown()) << "a ring at the focused answer";
            for (QAbstractButton* other : box->buttons()) {
                // Only push buttons can be drawn as the default, so other kinds are left out of
                // the check.
                auto* push = qobject_cast<QPushButton*>(other);
                if (other != focused && push) {
                    EXPECT_FALSE(push->isDefault()) << other->text().toStdString() << " drawn as the default too";
                }
            }
            // Both pictures get the same pixel format, so that a difference comes from the drawing
            // alone.
            pictures.insert(focused, box->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
        }
        // Cancel does not look the same whether it has the keyboard or not.
        QAbstractButton* other = nullptr;
        for (QAbstractButton* button : box->buttons())
            if (button != cancel)
                other = button;
        ASSERT_NE(other, nullptr);
        ASSERT_TRUE(pictures.contains(cancel) && pictures.contains(other));
        const QImage cancelFocused = pictures.value(cancel);
        const QImage otherFocused = pictures.value(other);
        // The button's place in the box, widened by the outset of the ring, which would otherwise
        // be cut off.
        const QRect around =
            QRect(cancel->mapTo(box, QPoint()), cancel->size())
                .adjusted(-KitFocusRing::kOutset, -KitFocusRing::kOutset, KitFocusRing::kOutset, KitFocusRing::kOutset);
        const qreal ratio = cancelFocused.devicePixelRatio();
        // The picture is in device pixels while widget geometry is not. At a ratio of 2, a 100 by
        // 30 area at (10, 20) becomes 200 by 60 at (20, 40).
        const QRect pixels((QPointF(around.topLeft()) * ratio).toPoint(), (QSizeF(around.size()) * ratio).toSize());
        // No differing pixel would mean that Cancel doesn't show whether it has the keyboard.
        EXPECT_GT(test::differingPixels(cancelFocused.copy(pixels), otherFocused.copy(pixels)), 0);
        close(card);
    }
}

} // namespace
} // namespace velm
