// The meeting window's content: its layers, the plain keys and their order,
// the notes frozen under the share card and given back when it goes, the
// organisation's lock, the templates card and the speaker-merge question.
#include "ui/meeting/window/MeetingWindowView.h"

#include "../MeetingViewModelFixture.h"
#include "cloud/Vault.h"
#include "platform/fake/InMemorySecureStore.h"
#include "shell/AppearanceService.h"
#include "support/AccessibilityAudit.h"
#include "support/ActiveWindow.h"
#include "support/TaskOutcome.h"
#include "ui/dialogs/WarningState.h"
#include "ui/kit/MeetingModalCloseButton.h"
#include "ui/kit/SecondaryButtonStyle.h"
#include "ui/kit/WindowDragArea.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/meeting/MeetingPlaybackPosition.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/notes/MeetingCoveredTexts.h"
#include "ui/meeting/notes/MeetingNotesEditor.h"
#include "ui/meeting/notes/MeetingPrivateNotesPane.h"
#include "ui/meeting/notes/MeetingSummaryPane.h"
#include "ui/meeting/notes/MeetingTitleField.h"
#include "ui/meeting/toolbar/MeetingShareButton.h"
#include "ui/meeting/toolbar/MeetingToolbar.h"
#include "ui/meeting/window/MeetingModalBackdrop.h"
#include "ui/meeting/window/MeetingOrganizationLock.h"
#include "ui/meeting/window/MeetingShareLaunch.h"
#include "ui/meeting/window/MeetingTemplatesLayer.h"
#include "ui/meeting/window/MeetingWarningBanner.h"
#include "ui/meeting/window/MeetingWindowDelegate.h"
#include "ui/meeting/window/MeetingWindowKeys.h"
#include "util/UserDefaults.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QGuiApplication>
#include <QProcess>
#include <QShortcut>
#include <QStandardPaths>
#include <QTextEdit>

#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "ui/kit/KitFocusRing.h"
#include "ui/kit/NativeWindowButtons.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::waitUntil;

// Answers yes to every request to close and ignores the other notices, so a close asked for by a
// key, a dot or the test itself meets no objection from the delegate.
class QuietDelegate final : public MeetingWindowDelegate {
public:
    bool windowShouldClose() override { return true; }
    void windowDidBecomeKey() override {}
    void windowDidResignKey() override {}
    void windowDidMiniaturize() override {}
    void windowDidDeminiaturize() override {}
    void windowWillClose() override {}
};

/// Takes every key press that reaches it.
class KeyProbe final : public QWidget {
public:
    // StrongFocus makes the probe a stop for Tab and for clicks, as a real control in the window
    // would be.
    explicit KeyProbe(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    /// Presses of other keys than the modifiers.
    int presses = 0;

protected:
    // A count of zero after a key click means the window's own key handling took the key before
    // the focused widget saw it. A count of one means the key was passed on. Accepting the event
    // keeps it from travelling on to the parent widgets, where it could be handled a second time.
    void keyPressEvent(QKeyEvent* event) override
    {
        // QTest presses the modifiers as keys of their own before the main key. Without this check
        // Ctrl+W would count as two presses, and Ctrl+Shift+W as three, while the tests expect
        // one.
        if (event->key() != Qt::Key_Shift && event->key() != Qt::Key_Control)
            ++presses;
        event->accept();
    }
};

// The model must already hold a review recording, because the result of reviewRecording() is
// dereferenced unchecked. Calling this on a live model that has none is undefined.
MeetingShareDraft draftFor(const MeetingViewModel& model)
{
    MeetingShareDraft draft;
    draft.recording = *model.reviewRecording();
    draft.title = QStringLiteral("Planning");
    return draft;
}

class MeetingWindowViewTest : public test::MeetingViewModelFixture {
protected:
    // The lambdas capture this fixture and write to its members, so a view made from the result
    // must not call them once the fixture is gone. A second view made from another call shares the
    // same counters and stored callbacks, and the later one overwrites the earlier.
    MeetingWindowView::Dependencies dependencies()
    {
        MeetingWindowView::Dependencies deps;
        deps.split.reduceMotion = true;
        // Records each report in the order it comes. The merge test relies on the order: a
        // question put and then answered has to read as true, false.
        deps.toolbar.setModalPresented = [this](bool presented) { m_modalFlags.append(presented); };
        // The card is a bare widget with no controls. Its close callback is kept in m_closeCard,
        // so a test can close the card from the inside, as a real card's own button would, rather
        // than by clearing the draft on the model.
        deps.makeShareCard = [this](QWidget* parent, MeetingViewModel&, std::function<void()> close) {
            auto* card = new QWidget(parent);
            m_closeCard = std::move(close);
            ++m_cardsMade;
            return card;
        };
        // Keeps the two flags and the apply callback that the templates card hands to its editor.
        // Calling m_apply later plays the part of a user who picks a template in the editor.
        deps.makeTemplatesEditor = [this](QWidget* parent, bool compact, bool createOnAppear,
                                          MeetingTemplatesModal::Apply apply) {
            m_editorCompact = compact;
            m_editorCreates = createOnAppear;
            m_apply = std::move(apply);
            return new QWidget(parent);
        };
        return deps;
    }
    /// The content in a real meeting window, shown and active.
    MeetingWindowView& showInWindow(MeetingViewModel& model, MeetingWindowView::Dependencies deps)
    {
        // A fixed screen of 1440 by 900 and a fixed pointer position take the place of the
        // machine's own, so where the window is put does not depend on the computer running the
        // tests.
        MeetingPanelWindow::Options options;
        options.screens = [] { return QList<ScreenArea>{{QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900)}}; };
        options.pointer = [] { return QPoint(100, 100); };
        // The builder captures deps by reference and moves them out, so it can serve for one view
        // only and has to run before this method returns.
        m_window = MeetingWindowView::makeWindow(model, m_delegate, options,
                                                 [&deps](MeetingPanelWindow&) { return std::move(deps); });
        m_window->show();
        // Key handling depends on the window being the active one, so a window that fails to
        // activate is reported here and not as a puzzling failure in a later key check.
        EXPECT_TRUE(test::activateWindow(*m_window));
        // The reference is good only as long as m_window holds this window. After
        // m_window.reset(), or another call of this method, it dangles.
        return *qobject_cast<MeetingWindowView*>(m_window->content());
    }
    // A review model whose audio counts as playable. Space and the arrow keys are passed on when
    // playback is unavailable, so the key tests that expect them to act start from here.
    MeetingViewModel& scrubbableReview()
    {
        MeetingViewModel& model = reviewModel();
        model.setPlaybackUnavailable(false);
        return model;
    }

    // Declared before m_window and so destroyed after it: the window is built with a reference to
    // this delegate.
    QuietDelegate m_delegate;
    std::unique_ptr<MeetingPanelWindow> m_window;
    // Every value given to the toolbar's setModalPresented, oldest first. Tests that reuse the
    // fixture in a loop clear it at the start of a round.
    QList<bool> m_modalFlags;
    // The close callback of the card made last; empty until dependencies()' share card factory has
    // run.
    std::function<void()> m_closeCard;
    int m_cardsMade = 0;
    bool m_editorCompact = false;
    bool m_editorCreates = false;
    MeetingTemplatesModal::Apply m_apply;
};

/// Whether a screen reader walking the window's content reaches `inside`.
bool readsInto(QWidget& view, const QWidget* inside)
{
    // Looks at the direct children of the view's accessible node. That is enough, because a child
    // counts when it is the wanted widget or any ancestor of it, so a layer taken out of the tree
    // takes everything inside it along. A view with no accessible node gives false.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&view);
    for (int i = 0; node && i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        // A child node may be missing or may stand for something other than a widget; both are
        // passed over. The comparison with `inside` itself is needed because QWidget::isAncestorOf
        // is false for the widget itself.
        auto* widget = child ? qobject_cast<QWidget*>(child->object()) : nullptr;
        if (widget && (widget == inside || widget->isAncestorOf(inside)))
            return true;
    }
    return false;
}

// The error line shown before the appearance changes reads in the new one.
TEST_F(MeetingWindowViewTest, TheErrorLineFollowsASwitchOfAppearance)
{
    // The error is set before the view exists, so the line must pick up a text that was there
    // first, and then change its colour twice without the text being set again.
    MeetingViewModel& model = makeModel(true);
    model.setStartError(QStringLiteral("Couldn't start the recording."));
    MeetingWindowView view(model, dependencies());
    view.resize(732, 640);
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        // Only the Window colour changes, not the text colours, so the line has to work out the
        // scheme and choose its own colour. The dark round comes first and the light round second,
        // which catches a line that switches once and then stays dark.
        QPalette palette = view.palette();
        palette.setColor(QPalette::Window, scheme == ColorScheme::dark ? QColor(0x26, 0x26, 0x28) : Qt::white);
        view.setPalette(palette);
        EXPECT_EQ(view.errorLine().palette().color(QPalette::WindowText),
                  MeetingStyle::color(MeetingStyle::Color::secondaryText, scheme))
            << (scheme == ColorScheme::dark ? "dark" : "light");
    }
}

TEST_F(MeetingWindowViewTest, TheColumnCarriesTheToolbarTheErrorLineAndTheSplitWithTheMinimiseInItsSlot)
{
    // Starts from an idle live model with no error, so the line has to be hidden first and appear
    // only when an error is set.
    MeetingViewModel& model = makeModel(true);
    MeetingWindowView view(model, dependencies());
    view.resize(732, 640);
    view.show();
    EXPECT_TRUE(view.toolbar().minimiseSlot()->isAncestorOf(view.minimizeButton()));
    EXPECT_TRUE(view.dragArea().isAncestorOf(&view.toolbar()));
    EXPECT_FALSE(view.errorLine().isVisible());
    // Error texts are shown as they are, never read as markup.
    model.setStartError(QStringLiteral("<b>Microphone</b> busy"));
    EXPECT_TRUE(view.errorLine().isVisible());
    EXPECT_EQ(view.errorLine().textFormat(), Qt::PlainText);
    EXPECT_EQ(view.errorLine().text(), QStringLiteral("<b>Microphone</b> busy"));
    // The column from top to bottom is toolbar, error line, split view. These two checks fix the
    // line between its neighbours without naming any heights.
    EXPECT_LT(view.errorLine().geometry().top(), view.splitView().geometry().top());
    // The toolbar lies inside the drag area, so its own geometry() would be relative to that area.
    // Mapping its origin to the view gives a number that can be compared with the error line's
    // position.
    EXPECT_GT(view.errorLine().geometry().top(), view.toolbar().mapTo(&view, QPoint(0, 0)).y());
    // Idle: nothing to edit yet.
    EXPECT_TRUE(view.isReadOnly());
    EXPECT_FALSE(view.splitView().isEnabled());
    // The phase alone makes the window editable: the same view, still showing the error, goes from
    // read-only and disabled to editable and enabled.
    model.setPhase(MeetingPhase::recording);
    EXPECT_FALSE(view.isReadOnly());
    EXPECT_TRUE(view.splitView().isEnabled());
}

// The strip is as tall as its wrapped message, whatever the window's width,
// and its buttons are the kit's; a second button shows only when the warning has one.
TEST_F(MeetingWindowViewTest, TheWarningStripShowsItsWholeWrappedMessageAndTheKitsButtons)
{
    MeetingViewModel& model = reviewModel();
    WarningState warnings(nullptr);
    MeetingWindowView::Dependencies deps = dependencies();
    deps.warnings = &warnings;
    MeetingWindowView& view = showInWindow(model, std::move(deps));
    MeetingWarningBanner* banner = view.warningBanner();
    ASSERT_NE(banner, nullptr);
    // 54 characters repeated six times make 324, far more than fits on one line of the narrow
    // window, so the height has to come from wrapping.
    const QString longMessage = QStringLiteral("Its title, notes and transcript could not be written. ").repeated(6);
    // Width and height vary apart from each other: a narrow window makes the message wrap into
    // more lines, a low one leaves less room for them. An empty `second` means a warning with one
    // button.
    struct Case {
        const char* name;
        std::optional<QString> second;
        int width;
        int height;
    };
    const Case cases[] = {{"one button, wide", std::nullopt, 1200, 700},
                          {"two buttons, wide", QStringLiteral("OK"), 1200, 700},
                          {"two buttons, narrow", QStringLiteral("OK"), 560, 700},
                          {"two buttons, low", QStringLiteral("OK"), 900, 480}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window takes its new size while the strip is hidden, so each case also checks that
        // the strip is laid out for the current size when it comes up and not for the size of the
        // case before.
        m_window->resize(c.width, c.height);
        WarningConfig config;
        config.title = QStringLiteral("The meeting could not be saved");
        config.message = longMessage;
        config.primaryButtonText = QStringLiteral("Retry");
        config.secondaryButtonText = c.second;
        warnings.present(config, false, {}, {});
        ASSERT_TRUE(
            test::waitUntil([&] { return banner->isVisible() && banner->messageLabel()->text() == longMessage; }));
        QLabel* message = banner->messageLabel();
        // Laid out by the column: every line of the message inside the strip.
        ASSERT_TRUE(test::waitUntil([&] {
            // The message is placed in the strip's coordinates so that its whole rectangle can be
            // checked. Three things must hold together: the label is at least as high as its text
            // needs at its present width, it lies wholly within the strip, and the strip spans the
            // view. A label that needs 80 and gets 60 fails the first even if it sits inside the
            // strip.
            const QRect inBanner(message->mapTo(banner, QPoint(0, 0)), message->size());
            return message->height() >= message->heightForWidth(message->width()) &&
                   banner->rect().contains(inBanner) && banner->width() == view.width();
        })) << "strip "
            << banner->height() << ", message " << message->height() << " of "
            << message->heightForWidth(message->width());
        // The button's own style object is the sign that it is drawn by the kit. A plain button
        // would return the application's style, and the cast would give null.
        EXPECT_NE(qobject_cast<SecondaryButtonStyle*>(banner->okButton()->style()), nullptr);
        EXPECT_EQ(banner->secondaryButton()->isVisible(), c.second.has_value());
        if (c.second) {
            EXPECT_EQ(banner->secondaryButton()->text(), *c.second);
        }
        warnings.dismiss();
        // The strip must be gone before the next round. All cases use the same message, so a strip
        // still up from the last case would meet the next wait at once, with the old buttons and
        // the old layout.
        ASSERT_TRUE(test::waitUntil([&] { return !banner->isVisible(); }));
    }
}

// Under a compositor the window is translucent: the strip hides what lies
// behind it, light and dark.
TEST_F(MeetingWindowViewTest, TheWarningStripIsOpaque)
{
    MeetingViewModel& model = reviewModel();
    WarningState warnings(nullptr);
    MeetingWindowView::Dependencies deps = dependencies();
    deps.warnings = &warnings;
    MeetingWindowView& view = showInWindow(model, std::move(deps));
    MeetingWarningBanner* banner = view.warningBanner();
    ASSERT_NE(banner, nullptr);
    WarningConfig config;
    config.title = QStringLiteral("Your computer may sleep during this meeting");
    config.primaryButtonText = QStringLiteral("OK");
    warnings.present(config, false, {}, {});
    // A strip just made visible may not have been laid out yet, and an image of zero height has no
    // pixels to check.
    ASSERT_TRUE(test::waitUntil([&] { return banner->isVisible() && banner->height() > 0; }));
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QPalette palette = banner->palette();
        palette.setColor(QPalette::Window, dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xEC, 0xEC, 0xEC));
        banner->setPalette(palette);
        // The picture starts fully transparent, so any pixel the strip leaves unpainted keeps an
        // alpha below 255 and shows up in the check.
        QImage picture(banner->size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        // The flags leave out DrawWindowBackground, which is on by default. With it,
        // QWidget::render would fill the background itself and the test would pass for a strip
        // that paints none.
        banner->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        // Opposite corners are the first places to stay bare if the fill is too small or has
        // rounded ends.
        for (const QPoint corner : {QPoint(0, 0), QPoint(picture.width() - 1, picture.height() - 1)})
            EXPECT_EQ(qAlpha(picture.pixel(corner)), 255) << corner.x() << "," << corner.y();
    }
}

// Two views over one model in the same state, one without factories and one with them, so a
// difference between them can come only from the factories.
TEST_F(MeetingWindowViewTest, WithoutTheirFactoriesTheShareButtonAndTheTemplatesRowsAreNotOffered)
{
    MeetingViewModel& model = reviewModel();
    model.setSummaryStatus(SummaryStatus::ready);
    // Empty dependencies: no share card, no templates editor, no vault and no warnings. The view
    // has to cope with all of them left out.
    MeetingWindowView bare(model, {});
    bare.resize(900, 640);
    bare.show();
    EXPECT_FALSE(bare.toolbar().shareButton()->isVisible());
    // Asked for anyway: no empty card comes up.
    model.setShowingTemplatesEditor(true);
    EXPECT_FALSE(bare.templatesLayer().isVisible());
    // The flag lives in the model, which both views share. It is lowered here so that the second
    // view starts with its templates card closed and has to open it itself.
    model.setShowingTemplatesEditor(false);
    bare.hide();

    MeetingWindowView full(model, dependencies());
    full.resize(900, 640);
    full.show();
    EXPECT_TRUE(full.toolbar().shareButton()->isVisible());
    model.setShowingTemplatesEditor(true);
    EXPECT_TRUE(full.templatesLayer().isVisible());
}

TEST_F(MeetingWindowViewTest, KeysActOnlyWhereThePartsSayAndPassOnOtherwise)
{
    // One row of the key table. `arrange` runs once the window is up and may be empty. `consumed`
    // says whether the window keeps the key or lets the focused widget have it, and `effect` is
    // what must become true in the model or the window.
    struct Case {
        const char* name;
        std::function<void(MeetingViewModel&)> arrange;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool consumed;
        std::function<bool(MeetingViewModel&)> effect; ///< Awaited when consumed.
    };
    const auto none = Qt::NoModifier;
    // The arrow rows give the step: Right from 0 leads to 5, and Left after a seek to 20 leads to
    // 15, so one press moves five seconds. The Escape rows give the order of closing: transcript
    // search, templates editor, speakers panel, and last the window itself.
    const Case cases[] = {
        {"space plays a saved meeting",
         {},
         Qt::Key_Space,
         none,
         true,
         [](MeetingViewModel& m) { return m.isPlaying(); }},
        {"right scrubs 5 s on",
         {},
         Qt::Key_Right,
         none,
         true,
         [](MeetingViewModel& m) { return m.playbackPosition().playhead() == 5; }},
        {"left stays at the start", [](MeetingViewModel& m) { m.playback().commitSeek(20); }, Qt::Key_Left, none, true,
         [](MeetingViewModel& m) { return m.playbackPosition().playhead() == 15; }},
        {"shift-space passes", {}, Qt::Key_Space, Qt::ShiftModifier, false, {}},
        {"control-left passes", {}, Qt::Key_Left, Qt::ControlModifier, false, {}},
        {"space while recording passes",
         [](MeetingViewModel& m) { m.setPhase(MeetingPhase::recording); },
         Qt::Key_Space,
         none,
         false,
         {}},
        {"space without audio passes",
         [](MeetingViewModel& m) { m.setPlaybackUnavailable(true); },
         Qt::Key_Space,
         none,
         false,
         {}},
        {"right with no length passes",
         [](MeetingViewModel& m) {
             // The session is copied, changed and set again as a whole. With a duration of 0 there
             // is nowhere to scrub to, so the key belongs to the focused widget even though audio
             // is available.
             MeetingSession session = m.session();
             session.duration = 0;
             m.setSession(session);
         },
         Qt::Key_Right,
         none,
         false,
         {}},
        {"any key under a share card passes",
         [](MeetingViewModel& m) { m.setShareDraft(draftFor(m)); },
         Qt::Key_Space,
         none,
         false,
         {}},
        {"escape closes the transcript search first",
         [](MeetingViewModel& m) {
             // All three are open at once, and a single Escape may close only the foremost. The
             // effect therefore asks for exactly one request to close the search and for the
             // templates editor to be still up.
             m.setShowingTemplatesEditor(true);
             m.setShowSpeakers(true);
             m.setTranscriptSearchOpen(true);
             ASSERT_TRUE(m.transcriptSearchOpen());
         },
         Qt::Key_Escape, none, true,
         [](MeetingViewModel& m) { return m.transcriptSearchCloseRequest() == 1 && m.showingTemplatesEditor(); }},
        {"escape then closes the templates editor",
         [](MeetingViewModel& m) {
             // With the search closed the templates editor is next in line. The speakers panel
             // beneath it has to survive this Escape.
             m.setShowingTemplatesEditor(true);
             m.setShowSpeakers(true);
         },
         Qt::Key_Escape, none, true,
         [](MeetingViewModel& m) { return !m.showingTemplatesEditor() && m.showSpeakers(); }},
        {"escape then closes the speakers panel", [](MeetingViewModel& m) { m.setShowSpeakers(true); }, Qt::Key_Escape,
         none, true, [](MeetingViewModel& m) { return !m.showSpeakers(); }},
        {"escape with nothing open closes the review window",
         {},
         Qt::Key_Escape,
         none,
         true,
         [this](MeetingViewModel&) { return !m_window->isVisible(); }},
        {"control-w closes the review window",
         {},
         Qt::Key_W,
         Qt::ControlModifier,
         true,
         [this](MeetingViewModel&) { return !m_window->isVisible(); }},
        {"control-shift-w passes", {}, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, false, {}},
    };
    // Each row gets a fresh review model, window and probe, since several rows close the window or
    // leave playback running.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeetingViewModel& model = scrubbableReview();
        MeetingWindowView& view = showInWindow(model, dependencies());
        // The probe is a child of the view and is deleted with it when m_window is reset.
        auto* probe = new KeyProbe(&view);
        probe->show();
        probe->setFocus();
        ASSERT_TRUE(waitUntil([&] { return probe->hasFocus(); }));
        if (c.arrange)
            c.arrange(model);
        // QTest delivers the key to the probe itself, wherever the focus has gone since. This
        // matters for the share card row, where the arrangement may move the focus into the card.
        QTest::keyClick(probe, Qt::Key(c.key), c.modifiers);
        // Zero presses when the window kept the key, exactly one when it passed it on. The count
        // is read at once, because the key has been delivered by the time keyClick returns.
        EXPECT_EQ(probe->presses, c.consumed ? 0 : 1);
        if (c.effect) {
            // Waited for, since what a key sets off, such as closing the window, need not be
            // finished when the key click returns.
            EXPECT_TRUE(waitUntil([&] { return c.effect(model); }));
        }
        // Takes this row's window down before the next one is built, so two windows are never up
        // together to compete for activation and keys.
        m_window.reset();
    }
}

// The live window is not closed by a stray Escape or Ctrl+W: a meeting may
// be recording in it.
TEST_F(MeetingWindowViewTest, EscapeAndControlWLeaveTheLiveWindowOpen)
{
    MeetingViewModel& model = makeModel(true);
    MeetingWindowView& view = showInWindow(model, dependencies());
    auto* probe = new KeyProbe(&view);
    probe->show();
    probe->setFocus();
    ASSERT_TRUE(waitUntil([&] { return probe->hasFocus(); }));
    QTest::keyClick(probe, Qt::Key_Escape);
    QTest::keyClick(probe, Qt::Key_W, Qt::ControlModifier);
    // There is nothing to wait for when the expected result is that nothing happens. Running the
    // pending events gives a close that was merely queued the chance to show itself before the
    // check.
    QApplication::processEvents();
    EXPECT_TRUE(m_window->isVisible());
}

// The review window's close and minimise dots are named Tab stops that show
// a focus ring, and Space on the close dot closes the window.
TEST_F(MeetingWindowViewTest, TheReviewWindowsDotsAreNamedTabStopsWithAFocusRing)
{
    MeetingViewModel& model = scrubbableReview();
    MeetingWindowView& view = showInWindow(model, dependencies());
    auto* dots = view.findChild<NativeWindowButtons*>();
    ASSERT_NE(dots, nullptr);
    ASSERT_TRUE(waitUntil([&] { return dots->isVisible(); }));
    QStringList names;
    for (QAbstractButton* dot : dots->buttons()) {
        // Both Tab focus and a focus ring are required: a stop without a ring would leave a
        // keyboard user unable to see where they are.
        EXPECT_NE(dot->focusPolicy() & Qt::TabFocus, 0);
        EXPECT_NE(KitFocusRing::of(dot), nullptr);
        names << QAccessible::queryAccessibleInterface(dot)->text(QAccessible::Name);
    }
    // The order matters as well as the names, because the code below takes the first button to be
    // the close dot.
    EXPECT_EQ(names.join(u", ").toStdString(), "Close, Minimize");
    QAbstractButton* close = dots->buttons().first();
    // setFocus does nothing on a widget that already has the focus. Clearing it first makes sure
    // the dot gets a focus event with the Tab reason, the case in which the ring is expected.
    close->clearFocus();
    close->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return close->hasFocus(); }));
    EXPECT_TRUE(waitUntil([&] { return KitFocusRing::of(close)->isShown(); }));
    // Space presses the focused button; it plays the meeting only elsewhere.
    QTest::keyClick(close, Qt::Key_Space);
    // Space has two possible meanings in this window. On a focused button it must press the button
    // and leave playback alone, so both halves are checked: nothing plays, and the window closes.
    EXPECT_FALSE(model.isPlaying());
    EXPECT_TRUE(waitUntil([&] { return !m_window->isVisible(); }));
}

TEST_F(MeetingWindowViewTest, KeysOfAnotherWindowOrUnderTheLockAreNotTheWindows)
{
    MeetingViewModel& model = scrubbableReview();
    MeetingWindowView& view = showInWindow(model, dependencies());
    QWidget other;
    other.show();
    ASSERT_TRUE(test::activateWindow(other));
    // The event goes straight to the key handler, so the answer does not depend on how Qt would
    // have routed it. With another window active the handler has to refuse a key it would
    // otherwise take.
    EXPECT_FALSE(view.keys().handle(QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier)));
    ASSERT_TRUE(test::activateWindow(*m_window));
    // With the window active again the same model can be scrubbed, so the refusal above came from
    // the inactive window and not from the state of the recording.
    EXPECT_TRUE(view.keys().canScrub());
    // The tour's window has no keys at all.
    MeetingViewModel tour(true, true, manualTiming());
    MeetingWindowView tourView(tour, {});
    tourView.show();
    EXPECT_FALSE(tourView.keys().isWatching());
}

// Escape in the notes or the title never leaves the keyboard nowhere: one
// Escape closes the review window, as from a button; the live window, which
// Escape does not close, gets the focus on a control a user sees.
TEST_F(MeetingWindowViewTest, EscapeInTheNotesOrTheTitleLeavesNothingWithoutFocus)
{
    // All four combinations of live or review window and title or body text. The two windows must
    // react differently to the same Escape, while the two texts within a window must behave alike.
    struct Case {
        const char* name;
        bool live;
        bool title;
    };
    const Case cases[] = {{"review, notes", false, false},
                          {"review, title", false, true},
                          {"live, notes", true, false},
                          {"live, title", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeetingViewModel& model = c.live ? makeModel(true) : scrubbableReview();
        // Unlocked, so that the texts can be edited and Space is really typed into them.
        model.setLocked(false);
        if (c.live)
            model.setPhase(MeetingPhase::recording);
        if (!c.live) {
            model.setContentMode(MeetingContentMode::summary);
            model.setSummaryStatus(SummaryStatus::ready);
        }
        MeetingWindowView& view = showInWindow(model, dependencies());
        // The live window writes private notes; the review window its summary.
        QWidget* text = nullptr;
        if (c.live) {
            ASSERT_TRUE(view.splitView().privateNotesPane());
            MeetingPrivateNotesPane& pane = *view.splitView().privateNotesPane();
            // The title is a QPlainTextEdit and the notes are another kind of text widget, so one
            // side is cast to QWidget to give the conditional expression a common type.
            text =
                c.title ? static_cast<QWidget*>(pane.titleField().editor()) : &pane.notesEditor().editor().textEdit();
        } else {
            ASSERT_TRUE(view.splitView().summaryPane());
            MeetingSummaryPane& pane = *view.splitView().summaryPane();
            text =
                c.title ? static_cast<QWidget*>(pane.titleField().editor()) : &pane.summaryEditor().editor().textEdit();
        }
        ASSERT_TRUE(waitUntil([&] { return text->isVisible(); }));
        text->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return text->hasFocus(); }));
        // Space types into the text rather than playing.
        QTest::keyClick(text, Qt::Key_Space);
        // The same key plays the meeting when a button or a plain widget has the focus, as the key
        // table shows, so this guards text entry in the review window.
        EXPECT_FALSE(model.isPlaying());
        // Sent to whatever holds the focus after the Space, as a real key would be, rather than to
        // the text the test remembers.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        if (!c.live) {
            EXPECT_TRUE(waitUntil([&] { return !m_window->isVisible(); })) << "one Escape left the window open";
        } else {
            ASSERT_TRUE(waitUntil([&] { return !text->hasFocus(); }));
            // In the live window Escape has to leave the text and land on something useful. The
            // checks that follow ask for a visible widget in this same window that is not itself a
            // text editor.
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus) << "Escape left nothing focused";
            EXPECT_EQ(focus->window(), m_window.get());
            EXPECT_TRUE(focus->isVisible());
            EXPECT_FALSE(qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus))
                << focus->metaObject()->className();
            // Not every control has a ring of this kind, so having none is accepted. One that has
            // a ring must be showing it.
            const KitFocusRing* ring = KitFocusRing::of(focus);
            EXPECT_TRUE(!ring || ring->isShown()) << "the control reached shows no ring";
            EXPECT_TRUE(m_window->isVisible());
        }
        m_window.reset();
    }
}

TEST_F(MeetingWindowViewTest, TheNotesFreezeUnderTheShareCardAndComeBackAtOnceWhenItGoes)
{
    MeetingViewModel& model = reviewModel();
    model.setContentMode(MeetingContentMode::summary);
    model.setSummaryStatus(SummaryStatus::ready);
    model.setLocked(false);
    MeetingWindowView view(model, dependencies());
    view.resize(900, 640);
    view.show();
    ASSERT_TRUE(view.splitView().summaryPane());
    MeetingSummaryPane& pane = *view.splitView().summaryPane();
    MarkdownTextEdit& body = pane.summaryEditor().editor().textEdit();
    QPlainTextEdit& title = *pane.titleField().editor();
    // Texts enrol themselves with the registry, and freezing reaches only those enrolled. Waiting
    // for at least two, the body and the title, makes sure the share card finds both.
    ASSERT_TRUE(waitUntil([&] { return view.coveredTexts().count() >= 2; }));
    // Both must be editable beforehand, or being read-only under the card would prove nothing.
    ASSERT_FALSE(body.isReadOnly());
    ASSERT_FALSE(title.isReadOnly());

    ASSERT_TRUE(readsInto(view, &body));
    model.setShareDraft(draftFor(model));
    EXPECT_TRUE(view.shareLayer().isShowingCard());
    EXPECT_TRUE(view.isReadOnlyForModal());
    EXPECT_FALSE(readsInto(view, &body)) << "the meeting under the share card is still read";
    // The rich and the plain text editor share no base class that offers isReadOnly(), so each is
    // cast both ways and whichever cast succeeds is asked.
    for (QWidget* text : {static_cast<QWidget*>(&body), static_cast<QWidget*>(&title)}) {
        const auto* edit = qobject_cast<QTextEdit*>(text);
        const auto* plain = qobject_cast<QPlainTextEdit*>(text);
        EXPECT_TRUE(edit ? edit->isReadOnly() : plain->isReadOnly());
        // Read-only alone would still allow text to be selected with the mouse. Under the card
        // even that has to be off, hence no interaction flags at all.
        EXPECT_EQ(edit ? edit->textInteractionFlags() : plain->textInteractionFlags(), Qt::NoTextInteraction);
    }

    // Closed by the card itself: every text is editable and selectable again
    // with no other update of the editors.
    m_closeCard();
    // Checked directly after the callback with no waiting in between: the texts must be given back
    // in the same call that closes the card.
    EXPECT_FALSE(view.shareLayer().isShowingCard());
    EXPECT_TRUE(readsInto(view, &body));
    EXPECT_FALSE(body.isReadOnly());
    EXPECT_TRUE(body.textInteractionFlags() & Qt::TextEditable);
    EXPECT_FALSE(title.isReadOnly());
    EXPECT_TRUE(title.textInteractionFlags() & Qt::TextSelectableByMouse);

    // A text read-only by its own state stays so after the card.
    model.setLocked(true);
    // From here the body is read-only for a reason of its own, and the card comes and goes on top
    // of that. Giving everything back as editable would lose this state.
    ASSERT_TRUE(waitUntil([&] { return body.isReadOnly(); }));
    model.setShareDraft(draftFor(model));
    model.setShareDraft(std::nullopt);
    EXPECT_TRUE(body.isReadOnly());
    // Selectable by mouse tells the two kinds of read-only apart: a locked text can still be
    // selected, a frozen one cannot. So the freeze was lifted and the lock was kept.
    EXPECT_TRUE(body.textInteractionFlags() & Qt::TextSelectableByMouse);
}

// Works the registry without a window. `text` is a grandchild of the host and finds the registry
// through its ancestors; `stray` has no parent and finds none.
TEST(MeetingCoveredTexts, ATextThatComesWhileCoveredIsFrozenAndOneOutsideFindsNoRegistry)
{
    QWidget host;
    MeetingCoveredTexts covers(host);
    // These children live on the stack and are declared after their parents, so they are destroyed
    // first and Qt does not try to delete them as owned children.
    QWidget inner(&host);
    QWidget text(&inner);
    QWidget stray;
    QList<bool> calls;
    // Covered before any text has enrolled, so the one that comes next has to be told at once and
    // not at the next change.
    covers.setCovered(true);
    EXPECT_TRUE(MeetingCoveredTexts::enrol(text, [&](bool covered) { calls << covered; }));
    // Once only, however often it is shown.
    EXPECT_TRUE(MeetingCoveredTexts::enrol(text, [&](bool covered) { calls << covered; }));
    // A widget outside the host gets false, and its callback must not run at all.
    EXPECT_FALSE(MeetingCoveredTexts::enrol(stray, [&](bool) { ADD_FAILURE(); }));
    // One entry after two enrolments: the second was answered with true but its callback was not
    // added. Uncovering then brings the list to true, false; had both been kept, it would hold
    // four entries.
    EXPECT_EQ(calls, QList<bool>{true});
    covers.setCovered(false);
    EXPECT_EQ(calls, (QList<bool>{true, false}));
    EXPECT_EQ(covers.count(), 1);
}

TEST_F(MeetingWindowViewTest, TheShareCardIsFreshPerDraftAndTheBackdropRespectsTheCardsGuard)
{
    MeetingViewModel& model = reviewModel();
    MeetingWindowView view(model, dependencies());
    view.resize(732, 640);
    view.show();
    model.setShareDraft(draftFor(model));
    ASSERT_EQ(m_cardsMade, 1);
    QWidget* card = view.shareLayer().card();
    // 732 less 20 on either side leaves 692 at most, the same inset that
    // MeetingShareLaunch::availableSize takes off.
    EXPECT_LE(card->width(), 732 - 40);
    // A card can ask, through this property on itself, not to be closed by a click beside it. The
    // backdrop has to read it at the time of the click, since the test switches it on and off on
    // the same card.
    card->setProperty(MeetingShareLayer::kOutsideDismissalSuspended, true);
    // (5, 5) falls within the 20-point margin around the card, so the click meets the backdrop and
    // not the card.
    QTest::mouseClick(view.shareLayer().backdrop(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(model.shareDraft());
    card->setProperty(MeetingShareLayer::kOutsideDismissalSuspended, false);
    QTest::mouseClick(view.shareLayer().backdrop(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(model.shareDraft());
    // A new draft, a new card with its own state.
    model.setShareDraft(draftFor(model));
    model.setShareDraft(draftFor(model));
    // One card from before and two more now. The second draft arrives while a card is still up and
    // equals the first in content, yet it gets a card of its own, so nothing typed into an old
    // card can carry over.
    EXPECT_EQ(m_cardsMade, 3);
}

TEST_F(MeetingWindowViewTest, TheShareButtonOpensTheCardFromWhereItIs)
{
    MeetingViewModel& model = reviewModel();
    model.setSummaryStatus(SummaryStatus::ready);
    MeetingWindowView& view = showInWindow(model, dependencies());
    m_window->resize(900, 640);
    MeetingShareButton* share = view.toolbar().shareButton();
    // click() does nothing on a disabled button, so the test waits until the button can be used.
    ASSERT_TRUE(waitUntil([&] { return share->isVisible() && share->isEnabled(); }));
    share->click();
    ASSERT_TRUE(model.shareDraft());
    ASSERT_TRUE(view.shareLayer().isShowingCard());
    // The button sits top right, above and right of the card's middle.
    EXPECT_GT(view.shareLayer().launchAnchor().x(), 0.5);
    // The anchor is measured in fractions of the card, with (0, 0) at its top left and (1, 1) at
    // its bottom right. A negative y therefore means a control above the card, where the toolbar
    // is.
    EXPECT_LT(view.shareLayer().launchAnchor().y(), 0);
    // A draft made elsewhere grows from the top centre.
    model.setShareDraft(std::nullopt);
    model.setShareDraft(draftFor(model));
    // The launch position belongs to one opening. A draft set directly on the model names no
    // control, so the anchor must fall back to the default and not keep the place of the Share
    // button used before.
    EXPECT_EQ(view.shareLayer().launchAnchor(), QPointF(0.5, 0));
}

// Pure geometry, with no window. `layer` and `launch` share one coordinate system, `available` is
// the layer less 40 each way and never below zero, and `anchor` is the middle of the launch
// control as a fraction of the card.
TEST(MeetingShareLaunch, TheCardGrowsFromTheControlThatOpenedIt)
{
    struct Case {
        const char* name;
        QRectF layer;
        QRectF launch;
        QSizeF available;
        QPointF anchor;
    };
    // In the second row the control's middle is (100, 70). The card begins at x = 100 + 20 = 120
    // and is 260 wide, so x is -20 / 260. It is 572 high and centred in 640, which puts its top at
    // 50 + 34 = 84 and y at -14 / 572. In the last row the card has no size, so the distances from
    // its middle (15, 10) are expected undivided: (0, 5).
    const Case cases[] = {
        {"no launch frame: the top centre", {0, 0, 732, 640}, {}, {692, 600}, {0.5, 0}},
        // A 300-point window: the card is 260 wide at (20, 20); a control at
        // x = 0 lies left of it.
        {"left of a narrow card",
         {100, 50, 300, 640},
         {90, 60, 20, 20},
         {260, 600},
         {(100 - 120.0) / 260, (70 - (50 + 34.0)) / 572}},
        {"a layer smaller than the inset", {0, 0, 30, 20}, {10, 10, 10, 10}, {0, 0}, {15.0 - 15, 15.0 - 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MeetingShareLaunch::availableSize(c.layer.size()), c.available);
        const QPointF anchor = MeetingShareLaunch::anchor(c.layer, c.launch);
        // The anchors come from divisions, so they are compared with a tiny tolerance, while the
        // available sizes are compared exactly.
        EXPECT_NEAR(anchor.x(), c.anchor.x(), 1e-9);
        EXPECT_NEAR(anchor.y(), c.anchor.y(), 1e-9);
    }
    // The offset points towards the control: leftwards for one left of the card, and straight up
    // by 12 for the default anchor at the top centre.
    EXPECT_LT(MeetingShareLaunch::offset(MeetingShareLaunch::anchor({100, 50, 300, 640}, {90, 60, 20, 20})).x(), 0);
    EXPECT_EQ(MeetingShareLaunch::offset({0.5, 0}), QPointF(0, -12));
}

TEST(MeetingOrganizationLock, APolicyKeptButUnreadableAllowsNothing)
{
    // One switch turned off is enough to forbid meetings. The allowing policy is left as
    // constructed, so the test also fixes that a policy that says nothing about this switch allows
    // them.
    OrganizationVaultData forbidding;
    forbidding.recordSystemAudioEnabled = false;
    OrganizationVaultData allowing;
    struct Case {
        const char* name;
        std::optional<OrganizationVaultData> policy;
        bool unreadable;
        bool allowed;
    };
    // The first and the last row both come without a policy and differ only in the unreadable
    // flag. Having no policy allows meetings; having one that cannot be read forbids them, because
    // it might be a forbidding one.
    const Case cases[] = {
        {"no policy", std::nullopt, false, true},
        {"allowing", allowing, false, true},
        {"forbidding", forbidding, false, false},
        {"kept but unreadable", std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MeetingOrganizationLock::allowsMeetings(c.policy, c.unreadable), c.allowed);
    }
}

TEST_F(MeetingWindowViewTest, TheLockFollowsTheVaultsPolicyWhenTheAccountChanges)
{
    // The vault works on memory only, so the test leaves nothing in the user's settings or secure
    // store, and the store can later be told to fail.
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    InMemorySecureStore store;
    Vault vault{store, defaults};
    MeetingViewModel& model = scrubbableReview();
    MeetingWindowView::Dependencies deps = dependencies();
    deps.vault = &vault;
    MeetingWindowView& view = showInWindow(model, std::move(deps));
    EXPECT_TRUE(view.meetingsAllowed());
    EXPECT_FALSE(view.organizationLock().isVisible());

    // Opens a templates card and a share draft and starts playback, so the lock has something of
    // each kind to put away. All of it is checked further down.
    model.setShowingTemplatesEditor(true);
    model.setShareDraft(draftFor(model));
    model.playback().startPlayback();
    OrganizationVaultData policy;
    policy.organization = {QStringLiteral("org"), QStringLiteral("Acme"), QStringLiteral("acme"), {}};
    policy.recordSystemAudioEnabled = false;
    ASSERT_TRUE(test::waitForValue(vault.setOrganizationPolicy(policy)));
    // Read from the cache only when the account says it changed.
    EXPECT_TRUE(view.meetingsAllowed());
    // Saving the policy changed nothing in the view. This call stands for the moment the account
    // reports a change, and the lock has to follow within it.
    view.refreshOrganizationPolicy();
    EXPECT_FALSE(view.meetingsAllowed());
    EXPECT_TRUE(view.organizationLock().isVisible());
    EXPECT_FALSE(view.splitView().isEnabled());
    EXPECT_FALSE(readsInto(view, &view.splitView())) << "the meeting under the lock is still read";
    // The window can still be closed: the lock leaves the toolbar's strip.
    EXPECT_GE(view.organizationLock().geometry().top(), view.dragArea().geometry().bottom());
    EXPECT_TRUE(view.toolbar().isEnabled());
    EXPECT_FALSE(model.isPlaying());
    EXPECT_FALSE(model.showingTemplatesEditor());
    EXPECT_FALSE(model.shareDraft());
    EXPECT_TRUE(view.isReadOnly());
    // The window is still active and the recording still playable, so the refusal comes from the
    // lock.
    EXPECT_FALSE(view.keys().handle(QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier)));

    policy.recordSystemAudioEnabled = true;
    ASSERT_TRUE(test::waitForValue(vault.setOrganizationPolicy(policy)));
    view.refreshOrganizationPolicy();
    EXPECT_TRUE(view.meetingsAllowed());
    // The lock is not final: an allowing policy and another refresh bring the meeting back, for
    // the eye and for a screen reader.
    EXPECT_FALSE(view.organizationLock().isVisible());
    EXPECT_TRUE(readsInto(view, &view.splitView()));

    // After a restart, a kept policy that cannot be read keeps the lock on
    // from the first look.
    store.setFailing(true);
    Vault restarted{store, defaults};
    // load() is called once, when the lambda is made, and the task is then polled until it is
    // ready. Holding it in a shared pointer keeps the coroutine alive for the whole wait and lets
    // the lambda be copied although the task itself cannot be.
    ASSERT_TRUE(
        waitUntil([&, loading = std::make_shared<QCoro::Task<void>>(restarted.load())] { return loading->isReady(); }));
    // The policy saved last allows meetings, so a lock on the view below can come only from the
    // failure to read it. This check makes sure that this is the state being tested.
    ASSERT_TRUE(restarted.organizationPolicyUnreadable());
    MeetingWindowView::Dependencies locked = dependencies();
    locked.vault = &restarted;
    MeetingWindowView lockedView(model, std::move(locked));
    lockedView.show();
    EXPECT_FALSE(lockedView.meetingsAllowed());
    EXPECT_TRUE(lockedView.organizationLock().isVisible());
}

TEST(MeetingTemplatesModal, TheCardIsSizedFromTheContent)
{
    struct Case {
        QSizeF content;
        QSizeF card;
        bool compact;
    };
    // The card is the content less 24 each way, held between 320 by 300 and 900 by 660. So 500 by
    // 400 gives 476 by 376; 1200 by 900 would give 1176 by 876 and is cut to the maximum; 300 by
    // 280 would give 276 by 256 and is raised to the minimum, which is larger than the content
    // itself.
    const Case cases[] = {
        {{500, 400}, {476, 376}, true},
        {{1200, 900}, {900, 660}, false},
        {{300, 280}, {320, 300}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MeetingTemplatesModal::cardSize(c.content), c.card);
        EXPECT_EQ(MeetingTemplatesModal::isCompactIn(c.content), c.compact);
    }
}

TEST(MeetingTemplatesModal, ApplyingClosesAlsoWithoutAnApplyActionAndCompactChangesTheTexts)
{
    MeetingTemplatesModal::Apply editorApply;
    int closes = 0;
    // Catches the callback the modal gives its editor. Building the second modal further down
    // overwrites it, so it has to be used before that.
    const auto factory = [&](QWidget* parent, bool, bool, MeetingTemplatesModal::Apply apply) {
        editorApply = std::move(apply);
        return new QWidget(parent);
    };
    // The empty braces leave out the apply action. Picking a template must still close the card
    // instead of failing on a function that is not there.
    MeetingTemplatesModal modal(factory, false, false, {}, [&] { ++closes; });
    editorApply(QStringLiteral("standup"));
    EXPECT_EQ(closes, 1);
    modal.closeButton()->click();
    EXPECT_EQ(closes, 2);
    MeetingTemplatesModal compact(factory, true, false, {}, [] {});
    // The compact card differs in its texts as well as in its size: a smaller title and another
    // description.
    EXPECT_LT(compact.title()->font().pixelSize(), modal.title()->font().pixelSize());
    EXPECT_EQ(compact.description()->text(), MeetingTemplatesModal::descriptionText(true));
    EXPECT_NE(modal.description()->text(), compact.description()->text());
}

TEST_F(MeetingWindowViewTest, TheTemplatesCardRegeneratesUnlessTheSummaryIsBusyAndClosesEitherWay)
{
    MeetingViewModel& model = reviewModel();
    // A summary in progress is the busy state in which a chosen template must not start another
    // run.
    model.setSummaryStatus(SummaryStatus::processing);
    MeetingWindowView view(model, dependencies());
    view.resize(500, 420);
    view.show();
    // Set before the card is opened, because the flag is handed to the editor while it is being
    // built.
    model.setTemplatesEditorCreatesNew(true);
    model.setShowingTemplatesEditor(true);
    ASSERT_TRUE(view.templatesLayer().modal());
    EXPECT_TRUE(m_editorCompact);
    EXPECT_TRUE(m_editorCreates);
    // The view is 500 by 420, so the card is 24 smaller each way: 476 by 396.
    EXPECT_EQ(view.templatesLayer().modal()->size(), QSize(476, 396));
    const auto before = model.regenerationID();
    m_apply(QStringLiteral("standup"));
    EXPECT_FALSE(model.showingTemplatesEditor());
    // The same ID as before means no new run was asked for, and yet the card has closed. Choosing
    // a template while the summary is busy simply ends the dialogue.
    EXPECT_EQ(model.regenerationID(), before);
    EXPECT_FALSE(view.templatesLayer().isVisible());
    // The backdrop closes it too.
    model.setShowingTemplatesEditor(true);
    QTest::mouseClick(view.templatesLayer().backdrop(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(model.showingTemplatesEditor());
}

TEST_F(MeetingWindowViewTest, TheMergeQuestionRaisesTheModalFlagAndMergesOnlyWhenConfirmed)
{
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "merge" : "cancel");
        MeetingViewModel& model = reviewModel();
        MeetingWindowView& view = showInWindow(model, dependencies());
        // Building the window may have reported flags, and the round before left its own. Clearing
        // here means the lists compared below hold nothing but this question's reports.
        m_modalFlags.clear();
        MeetingSession session = model.session();
        // Two speakers with one segment each. Giving the second the first one's name is what turns
        // a plain rename into a question of merging.
        session.segments = {{1, {0, "Ann", {}, 0}, 0, "hello", {}}, {2, {1, "Bob", {}, 1}, 5, "hi", {}}};
        model.setSession(session);
        // A copy and not a reference, because renaming may change the session the speaker was
        // taken from.
        const Speaker bob = model.session().segments.back().speaker;
        model.speakers().renameSpeaker(bob, QStringLiteral("Ann"));
        ASSERT_TRUE(model.pendingSpeakerMerge());
        QMessageBox* box = view.mergeDialogue();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), QStringLiteral("Merge with Ann?"));
        EXPECT_EQ(box->informativeText(), QStringLiteral("Bob and Ann will become one speaker. This can't be undone."));
        // Window modality blocks the meeting window alone; the rest of the application stays
        // usable while the question is open.
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(m_modalFlags, QList<bool>{true});
        QAbstractButton* button = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            // Found by its visible text, so the test also fixes the wording of the two buttons.
            if (b->text() == (confirm ? QStringLiteral("Merge") : QStringLiteral("Cancel"))) {
                button = b;
            }
        }
        ASSERT_TRUE(button);
        button->click();
        // The answer must clear both the pending merge in the model and the box in the view,
        // whichever button was pressed.
        EXPECT_TRUE(waitUntil([&] { return !model.pendingSpeakerMerge() && !view.mergeDialogue(); }));
        EXPECT_EQ(m_modalFlags, (QList<bool>{true, false}));
        // Cancelling must also drop the rename: Bob keeps his own name and does not end up as a
        // second Ann.
        EXPECT_EQ(model.speakers().displayName(model.session().segments.back().speaker),
                  confirm ? QStringLiteral("Ann") : QStringLiteral("Bob"));
        m_window.reset();
        // Waits for the writes of this round, so they cannot run into the meeting the next round
        // sets up.
        ASSERT_TRUE(writesDone());
    }
}

// Writing the title of a saved meeting, Escape or Ctrl+W closes the window
// from inside the title at once.
TEST_F(MeetingWindowViewTest, FromTheTitleEscapeOrControlWClosesTheReviewWindow)
{
    for (const bool controlW : {false, true}) {
        SCOPED_TRACE(controlW ? "Ctrl+W" : "Escape");
        MeetingViewModel& model = scrubbableReview();
        model.setContentMode(MeetingContentMode::summary);
        model.setSummaryStatus(SummaryStatus::ready);
        MeetingWindowView& view = showInWindow(model, dependencies());
        ASSERT_TRUE(view.splitView().summaryPane());
        QPlainTextEdit& title = *view.splitView().summaryPane()->titleField().editor();
        // The title field shows no label of its own, so its accessible name is fixed here as well.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&title)->text(QAccessible::Name),
                  QStringLiteral("Meeting title"));
        title.setFocus();
        ASSERT_TRUE(waitUntil([&] { return title.hasFocus(); }));
        if (controlW) {
            QTest::keyClick(&title, Qt::Key_W, Qt::ControlModifier);
        } else {
            // One key press from inside the text has to do. A first Escape that merely left the
            // field would keep the window open and fail the wait below.
            QTest::keyClick(&title, Qt::Key_Escape);
        }
        EXPECT_TRUE(waitUntil([&] { return !m_window->isVisible(); })) << "the review window stayed open";
        m_window.reset();
    }
}
// Up over the meeting, the share card keeps the keyboard: Tab goes round its
// named stops and never leaves the focus nowhere or on the meeting behind;
// closed, the focus is back in the window.
TEST_F(MeetingWindowViewTest, TabGoesRoundTheShareCardAndNeverLeavesTheFocusNowhere)
{
    MeetingViewModel& model = reviewModel();
    model.setContentMode(MeetingContentMode::summary);
    model.setSummaryStatus(SummaryStatus::ready);
    MeetingWindowView::Dependencies deps = dependencies();
    // A card with two real buttons, since the fixture's bare widget has nothing for Tab to stop
    // at.
    deps.makeShareCard = [](QWidget* parent, MeetingViewModel&, std::function<void()>) {
        auto* card = new QWidget(parent);
        auto* column = new QVBoxLayout(card);
        for (const char* name : {"Copy link", "Share"})
            column->addWidget(new QPushButton(QString::fromLatin1(name), card));
        // Focus given to the card as a whole goes on to its first button, so the layer can focus
        // the card without knowing what is in it.
        card->setFocusProxy(card->findChild<QPushButton*>());
        return card;
    };
    MeetingWindowView& view = showInWindow(model, deps);
    ASSERT_TRUE(view.splitView().summaryPane());
    QPlainTextEdit& title = *view.splitView().summaryPane()->titleField().editor();
    title.setFocus();
    ASSERT_TRUE(waitUntil([&] { return title.hasFocus(); }));
    model.setShareDraft(draftFor(model));
    ASSERT_TRUE(view.shareLayer().isShowingCard());
    QWidget* card = view.shareLayer().card();
    // Either the card or something inside it may hold the focus. It has to have left the title
    // field behind the card, where typing would otherwise go on.
    ASSERT_TRUE(waitUntil([&] { return card->isAncestorOf(QApplication::focusWidget()) || card->hasFocus(); }))
        << "the card did not take the keyboard";
    QStringList walk;
    // 24 presses go round a card with so few stops many times over, so a way out at the wrap from
    // the last stop back to the first would be found.
    for (int press = 0; press < 24; ++press) {
        QWidget* from = QApplication::focusWidget();
        ASSERT_NE(from, nullptr) << "nothing focused after " << walk.join(", ").toStdString();
        QTest::keyClick(from, Qt::Key_Tab);
        QWidget* to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr) << "Tab left nothing focused after " << walk.join(", ").toStdString();
        EXPECT_TRUE(to == card || card->isAncestorOf(to)) << "Tab left the card for a " << to->metaObject()->className()
                                                          << " after " << walk.join(", ").toStdString();
        const QString name = QAccessible::queryAccessibleInterface(to)->text(QAccessible::Name);
        EXPECT_FALSE(name.trimmed().isEmpty()) << "an unnamed stop, a " << to->metaObject()->className();
        walk << name;
    }
    model.setShareDraft(std::nullopt);
    // With the card gone the focus has to be on some widget inside the window. Which one is left
    // open here.
    EXPECT_TRUE(waitUntil([&] {
        return QApplication::focusWidget() && m_window->isAncestorOf(QApplication::focusWidget());
    })) << "closed, the card left the focus nowhere";
}

/// The name a screen reader gives the focused widget.
QString stopName(QWidget* widget)
{
    // Accepts null and gives an empty name for it, so failure messages can pass the current focus
    // widget without checking it first.
    QAccessibleInterface* node = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return node ? node->text(QAccessible::Name) : QString();
}

/// Whether the focused widget shows in every scrolling area it sits in: its
/// caret for a text field, else some of its rectangle.
bool shownInItsScrollAreas(QWidget* widget)
{
    // The part that must be visible, in the widget's own coordinates. For a long text the whole
    // rectangle would say little, so the caret is taken instead. cursorRect() is relative to the
    // viewport and has to be shifted by the viewport's position within the widget.
    QRect area(QPoint(), widget->size());
    if (auto* text = qobject_cast<QTextEdit*>(widget))
        area = text->cursorRect().translated(text->viewport()->pos());
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        area = plain->cursorRect().translated(plain->viewport()->pos());
    // Every scroll area on the way up is checked, because a widget in view within an inner area
    // can still be scrolled out of an outer one.
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        auto* scroll = qobject_cast<QAbstractScrollArea*>(up);
        if (!scroll || scroll == widget)
            continue;
        const QRect inViewport(widget->mapTo(scroll->viewport(), area.topLeft()), area.size());
        // An overlap is enough. A stop that is larger than the viewport could never lie in it
        // whole.
        if (!scroll->viewport()->rect().intersects(inViewport))
            return false;
    }
    return true;
}

// The live and the review window open with a named control focused, so
// the first key pressed lands somewhere the user can hear and see.
TEST_F(MeetingWindowViewTest, TheLiveAndTheReviewWindowOpenWithANamedControlFocused)
{
    for (const bool live : {true, false}) {
        SCOPED_TRACE(live ? "live" : "review");
        MeetingViewModel& model = live ? makeModel(true) : reviewModel();
        showInWindow(model, dependencies());
        // A focus widget alone will not do: it must lie inside this window and have a name that is
        // more than blanks.
        EXPECT_TRUE(waitUntil([&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && m_window->isAncestorOf(focus) && !stopName(focus).trimmed().isEmpty();
        })) << "nothing focused";
        m_window.reset();
    }
}

// Opened from the toolbar by the keyboard and closed by Escape, the share
// card gives the focus back to the Share button that opened it, wherever
// the focus went while the card was going away.
TEST_F(MeetingWindowViewTest, EscapeOnTheShareCardGivesTheFocusBackToShare)
{
    MeetingViewModel& model = reviewModel();
    model.setContentMode(MeetingContentMode::summary);
    model.setSummaryStatus(SummaryStatus::ready);
    MeetingWindowView::Dependencies deps = dependencies();
    deps.makeShareCard = [](QWidget* parent, MeetingViewModel& shared, std::function<void()>) {
        auto* card = new QWidget(parent);
        auto* column = new QVBoxLayout(card);
        auto* copy = new QPushButton(QStringLiteral("Copy link"), card);
        column->addWidget(copy);
        // As the real card does: Escape hides it, then the draft goes.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), card);
        // With this context the shortcut works while the focus is on the card or anything inside
        // it, here the Copy link button.
        escape->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(escape, &QShortcut::activated, card, [card, &shared] {
            // Hiding comes first, so Qt moves the focus off the vanishing button while the draft
            // still exists. The window must therefore remember the opener and not rely on where
            // the focus is when the draft goes.
            card->hide();
            shared.setShareDraft(std::nullopt);
        });
        return card;
    };
    MeetingWindowView& view = showInWindow(model, deps);
    QAbstractButton* share = nullptr;
    // Looked up by its accessible name across the whole window, which ties the test to what a
    // screen reader user would find.
    for (QAbstractButton* button : m_window->findChildren<QAbstractButton*>())
        if (stopName(button) == QStringLiteral("Share summary"))
            share = button;
    ASSERT_NE(share, nullptr);
    ASSERT_TRUE(waitUntil([&] { return share->isEnabled() && share->isVisible(); }));
    share->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return share->hasFocus(); }));
    // Opened with Space rather than click(), because giving the focus back matters to someone
    // working from the keyboard.
    QTest::keyClick(share, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return view.shareLayer().isShowingCard(); }));
    QWidget* card = view.shareLayer().card();
    ASSERT_TRUE(waitUntil([&] { return card->isAncestorOf(QApplication::focusWidget()); }));
    // Sent to the focused widget inside the card, where the card's own shortcut applies.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !view.shareLayer().isShowingCard(); }));
    EXPECT_TRUE(waitUntil([&] { return share->hasFocus(); }))
        << "the focus went to " << stopName(QApplication::focusWidget()).toStdString();
}

// Walked by Tab, the live and the review window stop only at controls a
// screen reader can name: no scroll area or frame is a stop of its own.
TEST_F(MeetingWindowViewTest, EveryTabStopOfTheLiveAndTheReviewWindowHasAName)
{
    for (const bool live : {true, false}) {
        SCOPED_TRACE(live ? "live" : "review");
        MeetingViewModel& model = live ? makeModel(true) : reviewModel();
        if (!live) {
            model.setContentMode(MeetingContentMode::summary);
            model.setSummaryStatus(SummaryStatus::ready);
        }
        showInWindow(model, dependencies());
        m_window->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        QStringList unnamed;
        QList<QWidget*> seen;
        for (int press = 0; press < 60; ++press) {
            // With nothing focused the key goes to the window itself, so the walk can still get
            // started.
            QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get();
            QTest::keyClick(from, Qt::Key_Tab);
            QWidget* to = QApplication::focusWidget();
            // The walk ends once a stop comes round again or nothing has the focus. The limit of
            // 60 only guards against a walk that finds new stops without end.
            if (!to || seen.contains(to))
                break;
            seen << to;
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(to);
            if (!node || node->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << QString::fromLatin1(to->metaObject()->className()) + QLatin1Char('#') + to->objectName();
        }
        // An empty walk would have no unnamed stops and pass for nothing. Two stops show that Tab
        // really moved.
        EXPECT_GE(seen.size(), 2);
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
        m_window.reset();
    }
}

// The live and the review window (and the merge question over it) as a
// screen reader and a reader of low contrast meet them, light and dark:
// every control named and acting, every label readable on its ground.
TEST_F(MeetingWindowViewTest, TheLiveAndTheReviewWindowPassTheAuditInBothThemes)
{
    const QStringList allowed = {
        // The toolbar's empty stretch drags the window, as a title bar does.
        "acts on a click without a role (velm::(anonymous namespace)::ToolbarDragArea)",
    };
    for (const bool dark : {false, true}) {
        // Set on the application before the window is built, so each window starts in its theme
        // and no switch is involved.
        QApplication::setPalette(dark ? AppearanceService::darkPalette() : AppearanceService::lightPalette());
        for (const bool live : {true, false}) {
            SCOPED_TRACE(std::string(live ? "live" : "review") + (dark ? ", dark" : ", light"));
            MeetingViewModel& model = live ? makeModel(true) : reviewModel();
            if (!live) {
                model.setContentMode(MeetingContentMode::summary);
                model.setSummaryStatus(SummaryStatus::ready);
            }
            MeetingWindowView& view = showInWindow(model, dependencies());
            QApplication::processEvents();
            QStringList findings = test::auditTopLevelWindow(m_window.get());
            // The exception is granted only to the accessibility check of the meeting window. The
            // merge question below is checked without any.
            findings << test::auditAccessibleTree(m_window.get(), allowed) << test::auditLabelContrast(m_window.get());
            EXPECT_TRUE(findings.isEmpty()) << findings.join(u'\n').toStdString();
            if (!live) {
                MeetingSession session = model.session();
                // Renaming Bob to Ann while Ann exists brings up the merge question, so the box is
                // audited over a real review window and in the current theme.
                session.segments = {{1, {0, "Ann", {}, 0}, 0, "hello", {}}, {2, {1, "Bob", {}, 1}, 5, "hi", {}}};
                model.setSession(session);
                model.speakers().renameSpeaker(model.session().segments.back().speaker, QStringLiteral("Ann"));
                QMessageBox* box = view.mergeDialogue();
                ASSERT_TRUE(box);
                ASSERT_TRUE(waitUntil([&] { return box->isVisible(); }));
                QStringList question = test::auditAccessibleTree(box) + test::auditLabelContrast(box);
                EXPECT_TRUE(question.isEmpty()) << question.join(u'\n').toStdString();
                // Rejecting cancels the merge. The box has to be gone before its window is
                // destroyed a few lines on.
                box->reject();
                EXPECT_TRUE(waitUntil([&] { return !view.mergeDialogue(); }));
            }
            m_window.reset();
            ASSERT_TRUE(writesDone());
        }
    }
    // The palette belongs to the whole process, so it is put back to light for the tests that run
    // afterwards.
    QApplication::setPalette(AppearanceService::lightPalette());
}

// Tab and Shift+Tab go round the review window through the same named stops,
// each brought into view as it takes the focus, and reach every field that
// edits the meeting.
TEST_F(MeetingWindowViewTest, TabAndShiftTabVisitTheSameNamedStopsEachInView)
{
    RecordingMetadata metadata = meetingMetadata();
    QString longSummary;
    // Eighty lines are far more than a window 520 high can show, so the stops below the summary
    // have to be scrolled into view when they take the focus.
    for (int line = 0; line < 80; ++line)
        longSummary += QStringLiteral("- point %1 of the plan\n").arg(line);
    metadata.llmResult = longSummary;
    // Private notes are filled in as well, because their heading and their text are two of the
    // four fields the walk must reach.
    metadata.privateNotes = QStringLiteral("ask about the venue");
    MeetingViewModel& model = makeModel();
    model.loadReviewRecording(saveMeeting(metadata));
    model.setContentMode(MeetingContentMode::summary);
    model.setSummaryStatus(SummaryStatus::ready);
    showInWindow(model, dependencies());
    m_window->resize(760, 520);
    QApplication::processEvents();
    // Presses the key until the first stop comes round again and returns the stops in order.
    // Coming back to any other stop means a loop that leaves some out: A, B, C, B is reported as a
    // failure, while A, B, C, A is a full round.
    const auto walk = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QList<QWidget*> stops;
        for (int press = 0; press < 60; ++press) {
            QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get();
            QTest::keyClick(from, key, modifiers);
            QWidget* to = QApplication::focusWidget();
            if (!to || (!stops.isEmpty() && to == stops.front()))
                break;
            if (stops.contains(to)) {
                ADD_FAILURE() << "the walk came back to " << stopName(to).toStdString() << " without going round";
                break;
            }
            stops << to;
            EXPECT_FALSE(stopName(to).trimmed().isEmpty())
                << "an unnamed stop, a " << to->metaObject()->className() << "#" << to->objectName().toStdString();
            // Scrolling may follow the focus a little later, so being in view is waited for.
            EXPECT_TRUE(waitUntil([&] { return shownInItsScrollAreas(to); }))
                << "\"" << stopName(to).toStdString() << "\" took the focus out of view";
        }
        return stops;
    };
    const QList<QWidget*> forward = walk(Qt::Key_Tab, Qt::NoModifier);
    QStringList forwardNames, backwardNames;
    for (QWidget* stop : forward)
        forwardNames << stopName(stop);
    // Fewer than three stops would read the same in both directions, and the comparison below
    // would say nothing.
    ASSERT_GE(forward.size(), 3) << forwardNames.join(" → ").toStdString();
    for (const QString& field : {QStringLiteral("Meeting title"), QStringLiteral("Summary"),
                                 QStringLiteral("Private notes heading"), QStringLiteral("Notes")})
        EXPECT_TRUE(forwardNames.contains(field))
            << field.toStdString() << " is no Tab stop: " << forwardNames.join(" → ").toStdString();
    // From the same start backwards: the same stops in the reverse order.
    forward.front()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return forward.front()->hasFocus(); }));
    // Starting on A of A, B, C, the backward walk collects C, B, A and ends when C comes round
    // again. Reversed, that is A, B, C, the list of the forward walk. Shift+Tab reaches Qt as the
    // key Backtab with Shift held.
    QList<QWidget*> backward = walk(Qt::Key_Backtab, Qt::ShiftModifier);
    std::reverse(backward.begin(), backward.end());
    for (QWidget* stop : backward)
        backwardNames << stopName(stop);
    EXPECT_EQ(backwardNames.join(" → ").toStdString(), forwardNames.join(" → ").toStdString());
}

// A title hands the focus on to the notes below it with Tab: the notes were
// walked into, so the next Tab goes on even on a list line, which it would
// otherwise indent; the text stays as it was.
TEST_F(MeetingWindowViewTest, TabFromATitleIntoNotesGoesOnAtTheNextTabLeavingTheirListAsItIs)
{
    const QString list = QStringLiteral("- ask about the venue\n- and the budget");
    // The fields are given as functions because the panes exist only once the window has been
    // built. A row names the title to start from and the editor that Tab must reach next.
    struct Case {
        const char* name;
        bool live;
        std::function<QWidget*(MeetingWindowView&)> title;
        std::function<MeetingNotesEditor*(MeetingWindowView&)> notes;
    };
    const Case cases[] = {
        {"the meeting title into the summary", false,
         [](MeetingWindowView& view) { return view.splitView().summaryPane()->titleField().editor(); },
         [](MeetingWindowView& view) { return &view.splitView().summaryPane()->summaryEditor(); }},
        {"the notes heading into the notes", false,
         [](MeetingWindowView& view) { return view.splitView().summaryPane()->privateNotesTitle().editor(); },
         [](MeetingWindowView& view) { return &view.splitView().summaryPane()->privateNotesEditor(); }},
        {"the live title into the private notes", true,
         [](MeetingWindowView& view) { return view.splitView().privateNotesPane()->titleField().editor(); },
         [](MeetingWindowView& view) { return &view.splitView().privateNotesPane()->notesEditor(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMetadata metadata = meetingMetadata();
        metadata.llmResult = list;
        metadata.privateNotes = list;
        MeetingViewModel& model = c.live ? makeModel(true) : makeModel();
        // A live meeting gets its notes through the session in the model, while a saved one is
        // written out and loaded, so both texts arrive the way their window normally gets them.
        if (c.live) {
            MeetingSession session = model.session();
            session.privateNotes = list;
            model.setSession(session);
            model.setPhase(MeetingPhase::recording);
        } else {
            model.loadReviewRecording(saveMeeting(metadata));
            model.setContentMode(MeetingContentMode::summary);
            model.setSummaryStatus(SummaryStatus::ready);
        }
        MeetingWindowView& view = showInWindow(model, dependencies());
        QApplication::processEvents();
        MeetingNotesEditor* notes = c.notes(view);
        QTextEdit& edit = notes->editor().textEdit();
        // The list must have reached the editor unchanged, or the comparison at the end would be
        // against the wrong text.
        ASSERT_TRUE(waitUntil([&] { return edit.toPlainText() == list && edit.isVisible(); }));
        // The caret was left on the list's second line.
        QTextCursor end = edit.textCursor();
        // The end of the text lies on a list item, where Tab would indent if the user had put the
        // caret there. Arriving by Tab must leave the caret's line out of it.
        end.movePosition(QTextCursor::End);
        edit.setTextCursor(end);
        QWidget* title = c.title(view);
        title->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return title->hasFocus(); }));
        QTest::keyClick(title, Qt::Key_Tab);
        ASSERT_TRUE(waitUntil([&] { return edit.hasFocus(); }))
            << "Tab went to " << stopName(QApplication::focusWidget()).toStdString();
        // The second Tab is the one in question: it has to move the focus on and leave no indent
        // behind, so both the focus and the text are checked.
        QTest::keyClick(&edit, Qt::Key_Tab);
        EXPECT_TRUE(waitUntil([&] { return !edit.hasFocus(); })) << "the next Tab stayed in the notes";
        EXPECT_EQ(edit.toPlainText(), list);
        m_window.reset();
        ASSERT_TRUE(writesDone());
    }
}

// On a real X server with a window manager, keys typed as a user types them
// (through the server, to the focused window) close the review window:
// Escape with nothing open, and Ctrl+W.
class X11MeetingWindowKeys : public MeetingWindowViewTest {
protected:
    void SetUp() override
    {
        // xdotool can type only through an X server. GTEST_SKIP returns from SetUp, so on other
        // platforms neither the base set-up nor the test body runs.
        if (QGuiApplication::platformName() != QLatin1String("xcb") ||
            QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "needs an X server and xdotool";
        MeetingWindowViewTest::SetUp();
    }
    // Types one key or combination in xdotool's own notation, such as ctrl+w. False if the tool
    // cannot start, takes longer than five seconds or reports an error.
    static bool type(const QString& keys)
    {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
        return xdotool.waitForFinished(5000) && xdotool.exitCode() == 0;
    }
};

TEST_F(X11MeetingWindowKeys, EscapeAndControlWTypedToTheReviewWindowCloseIt)
{
    for (const char* keys : {"Escape", "ctrl+w"}) {
        SCOPED_TRACE(keys);
        MeetingViewModel& model = scrubbableReview();
        model.setContentMode(MeetingContentMode::summary);
        model.setSummaryStatus(SummaryStatus::ready);
        showInWindow(model, dependencies());
        // The server sends the keys to whatever window has the input focus, not to a widget of the
        // test's choosing. Typing before this window is active could send them to some other
        // program.
        ASSERT_TRUE(waitUntil([&] { return m_window->isActiveWindow() && QApplication::focusWidget(); }));
        // The walk of a keyboard user: a few stops on, then the key.
        for (int press = 0; press < 3; ++press)
            ASSERT_TRUE(type(QStringLiteral("Tab")));
        ASSERT_TRUE(type(QString::fromLatin1(keys)));
        // The tool may return before Qt has received the key, so closing is waited for. On failure
        // the message names the stop that held the focus, which is the likely one to have
        // swallowed the key.
        EXPECT_TRUE(waitUntil([&] { return !m_window->isVisible(); }))
            << "still open, the focus on " << stopName(QApplication::focusWidget()).toStdString();
        m_window.reset();
    }
}

} // namespace
} // namespace velm
