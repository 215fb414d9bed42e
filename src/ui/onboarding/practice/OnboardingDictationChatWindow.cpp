/*
 * Runs a chat card in which typed or dictated text is sent and answered from a script. Text set by
 * the caller and text typed by the user meet in onEditorTextChanged, which keeps the draft; send
 * moves it into the thread and queues a reply that startReplyTask delivers later. Delayed steps
 * hold a weak pointer to m_alive, and those that a newer request can replace also compare a
 * generation number or a reply id, so stale ones do nothing. Scroll bar changes feed
 * onScrollMetrics, which drives the painted scroller. Landed text must arrive through setDraft
 * before setDictationBeat, because the beat records the current draft.
 */
#include "ui/onboarding/practice/OnboardingDictationChatWindow.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/TimingCurves.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/kit/OnboardingSurfaces.h"
#include "ui/onboarding/practice/PracticeChatComposer.h"
#include "ui/onboarding/practice/PracticeChatThread.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

constexpr qreal kScrollerTopOffset = 18;
constexpr qreal kScrollerWidth = 3;
constexpr qreal kScrollerTrailing = 3;

/// The thin scroller drawn over the thread while it moves.
class ThreadScroller final : public WidgetBase {
public:
    // Holds the window's opacity by reference, so the fade only has to change that value and call
    // update(). The window must therefore outlive any painting done here.
    ThreadScroller(OnboardingDictationChatWindow& window, const qreal& opacity, QWidget* parent)
        : WidgetBase(parent), m_window(window), m_opacity(opacity)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The thumb's position is relative to the card, and layoutCard gives this widget the
        // card's full rectangle, so it can be painted without conversion. The opacity is tested as
        // well because a scroller that has just been revealed has a geometry while its fade still
        // stands at 0.
        const auto thumb = m_window.scrollerGeometry();
        if (!thumb || m_opacity <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(m_opacity);
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.32f);
        // Placed from the right edge: in a card 300 wide the capsule runs from x = 294 to 297.
        const QRectF capsule(width() - kScrollerTrailing - kScrollerWidth, thumb->top, kScrollerWidth, thumb->height);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(capsule, kScrollerWidth / 2, kScrollerWidth / 2);
    }

private:
    OnboardingDictationChatWindow& m_window;
    const qreal& m_opacity;
};

QString trimmed(const QString& text)
{
    return text.trimmed();
}

} // namespace

OnboardingDictationChatWindow::OnboardingDictationChatWindow(OnboardingKnobs& knobs, DelayScheduler& scheduler,
                                                             PracticeTexts texts, QWidget* parent)
    : WidgetBase(parent), m_knobs(knobs), m_scheduler(scheduler), m_texts(std::move(texts)),
      m_alive(std::make_shared<bool>(true)),
      m_opening(ChatMessage::make(ChatMessage::Author::teammate, QString(), QDateTime::currentDateTime())),
      m_scrollerFade(new QVariantAnimation(this)), m_scrollAnimation(new QVariantAnimation(this))
{
    auto* container = new OnboardingMainContainer(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(container);
    auto* containerLayout = new QVBoxLayout(container);
    // The card fills the container to its rounded edge.
    containerLayout->setContentsMargins(0, 0, 0, 0);
    m_card = new QWidget(container);
    containerLayout->addWidget(m_card);
    setFixedHeight(kCardHeight);

    m_scroll = new QScrollArea(m_card);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The thread scrolls by itself; it is no Tab stop (an unnamed pane).
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area must not size the thread itself; layoutCard sets its width and its measured
    // height.
    m_scroll->setWidgetResizable(false);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_threadView = new PracticeChatThread;
    // From here the scroll area owns the thread view, which was created without a parent.
    m_scroll->setWidget(m_threadView);
    m_threadView->setAutoFillBackground(false);
    // The viewport and the thread are both watched, since a press on a message reaches the thread
    // and a press beside it reaches the viewport.
    m_scroll->viewport()->installEventFilter(this);
    m_threadView->installEventFilter(this);

    m_composer = new PracticeChatComposer(m_card);
    m_scroller = new ThreadScroller(*this, m_scrollerOpacity, m_card);

    // The filter answers a resize of the card with layoutCard, which uses the composer and the
    // scroller, so both are created before this.
    m_card->installEventFilter(this);
    m_opening.text = m_texts.opening();
    m_threadView->setOpening(m_opening);

    QScrollBar* bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this,
            [this](int value) { onScrollMetrics(value, m_threadView->height()); });
    // The content can grow or shrink while the offset stays the same; without this the thumb would
    // keep a length worked out from the old height.
    connect(bar, &QScrollBar::rangeChanged, this,
            [this] { onScrollMetrics(m_scroll->verticalScrollBar()->value(), m_threadView->height()); });
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_scroll->verticalScrollBar()->setValue(value.toInt()); });
    m_scrollAnimation->setDuration(250);
    m_scrollAnimation->setEasingCurve(TimingCurves::revealEaseOut());
    m_scrollerFade->setEasingCurve(TimingCurves::revealEaseOut());
    connect(m_scrollerFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_scrollerOpacity = value.toReal();
        m_scroller->update();
    });

    connect(&m_composer->editor(), &QPlainTextEdit::textChanged, this,
            &OnboardingDictationChatWindow::onEditorTextChanged);
    connect(m_composer, &PracticeChatComposer::sendRequested, this, &OnboardingDictationChatWindow::send);
    connect(m_composer, &PracticeChatComposer::focusChanged, this, &OnboardingDictationChatWindow::onFieldFocus);
    // A taller field covers more of the thread, so the space reserved below the messages is
    // renewed first and the scroll to the new bottom follows.
    connect(m_composer, &PracticeChatComposer::heightChanged, this, [this](int height) {
        m_fieldHeight = height;
        layoutCard();
        scheduleScrollToBottom();
    });
    connect(&m_knobs, &OnboardingKnobs::pasteBlinkTickChanged, this, &OnboardingDictationChatWindow::triggerPasteBlink);
    refreshTexts();
    m_composer->setCanSend(false);
    layoutCard();
}

OnboardingDictationChatWindow::~OnboardingDictationChatWindow()
{
    // Pending replies and timers die with the window.
    *m_alive = false;
    // Only the reply has a handle to cancel. The other delayed steps find m_alive expired once the
    // members are destroyed.
    if (m_replyHandle)
        m_replyHandle->cancel();
    // Closing the window moves the focus out of the field, which would call
    // this window's slots after its own part is gone.
    if (m_composer)
        m_composer->disconnect(this);
}

bool OnboardingDictationChatWindow::reduceMotion() const
{
    // The desktop's setting is asked on each call, so a change takes effect with the next
    // animation until setReduceMotion stores an override.
    return m_reduceMotion.value_or(ReducedMotion::shared().isOn());
}

void OnboardingDictationChatWindow::setReduceMotion(bool on)
{
    m_reduceMotion = on;
    m_composer->sendButton().setReduceMotion(on);
}

void OnboardingDictationChatWindow::refreshTexts()
{
    // Read from the palette each time, because changeEvent calls this again when the palette
    // changes.
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    m_threadView->setYouLabel(m_texts.youLabel());
    m_threadView->setYouPalette(m_knobs.auroraPalette(!dark));
    m_composer->setPlaceholder(m_texts.placeholder());
    m_composer->editor().setAccessibleName(m_texts.fieldLabel());
    m_composer->editor().setAccessibleDescription(m_texts.fieldHint(m_keyName));
    m_composer->sendButton().setLabel(m_texts.sendLabel());
}

void OnboardingDictationChatWindow::setDraft(const QString& draft)
{
    // Setting equal text would move the cursor to the end. The check also stops the echo when a
    // listener of draftChanged hands the same text straight back.
    if (m_composer->editor().toPlainText() == draft)
        return;
    QPlainTextEdit& editor = m_composer->editor();
    // This fires textChanged, so m_draft is updated and draftChanged emitted by
    // onEditorTextChanged and not here.
    editor.setPlainText(draft);
    editor.moveCursor(QTextCursor::End);
}

void OnboardingDictationChatWindow::onEditorTextChanged()
{
    const QString text = m_composer->editor().toPlainText();
    if (text == m_draft)
        return;
    // The new draft is stored before the comparison below. If "hello" landed and the user adds "!"
    // and deletes it again, the record is already gone and the message counts as typed.
    m_draft = text;
    // Any edit turns a dictated message into a typed one.
    if (m_dictatedDraft && *m_dictatedDraft != m_draft)
        m_dictatedDraft.reset();
    m_composer->setCanSend(canSend());
    emit draftChanged(m_draft);
}

void OnboardingDictationChatWindow::setDictationLanded(bool landed)
{
    m_dictationLanded = landed;
}

void OnboardingDictationChatWindow::setDictationBeat(int beat)
{
    if (beat == m_dictationBeat)
        return;
    m_dictationBeat = beat;
    // Recorded before the reduced motion check, since that setting may drop the effects but not
    // the choice between the dictated and the typed script.
    m_dictatedDraft = m_draft;
    if (reduceMotion())
        return;
    m_composer->sendButton().pop();
    triggerPasteBlink();
}

void OnboardingDictationChatWindow::setCoachBeat(int beat)
{
    if (beat == m_coachBeat)
        return;
    // The beat counts as seen even when the hint is skipped below, so the same number cannot bring
    // the hint later.
    m_coachBeat = beat;
    const QString hint = m_texts.coachHint();
    // Only the last message is compared: once the user has sent something after the hint, a new
    // beat may show it again.
    if (!m_thread.isEmpty() && m_thread.constLast().text == hint)
        return; // never twice in a row
    appendMessage(ChatMessage::Author::teammate, hint);
}

void OnboardingDictationChatWindow::setDictationKeyName(const QString& name)
{
    m_keyName = name;
    refreshTexts();
}

void OnboardingDictationChatWindow::setFieldRadius(qreal radius)
{
    m_fieldRadius = radius;
    m_composer->setRadius(radius);
}

void OnboardingDictationChatWindow::setFieldInset(qreal inset)
{
    m_fieldInset = inset;
    layoutCard();
}

bool OnboardingDictationChatWindow::canSend() const
{
    return !trimmed(m_draft).isEmpty();
}

void OnboardingDictationChatWindow::send()
{
    // A copy of the trimmed text, needed because clearing the editor below empties m_draft at once
    // through onEditorTextChanged.
    const QString text = trimmed(m_draft);
    if (text.isEmpty())
        return;
    // Must be decided before the editor is cleared. The untrimmed draft is compared, so even an
    // added space makes the message a typed one.
    const bool dictated = m_dictationLanded && m_dictatedDraft && *m_dictatedDraft == m_draft;
    appendMessage(ChatMessage::Author::you, text);
    m_dictatedDraft.reset();
    m_composer->editor().clear();
    if (auto reply = m_replies.nextReply(dictated, m_keyName, m_texts)) {
        // Replies wait in order. If one is already counting down, startReplyTask leaves its timer
        // alone and this one waits behind it.
        m_pending.append(QueuedPracticeReply::make(*reply));
        startReplyTask();
    }
    // The field keeps (or regains) the focus, also after a click on the button.
    m_composer->editor().setFocus(Qt::OtherFocusReason);
}

void OnboardingDictationChatWindow::startReplyTask()
{
    // The id of the first waiting reply identifies the running task; with an empty queue there is
    // no key and thus no task.
    const std::optional<QUuid> key = m_pending.isEmpty() ? std::nullopt : std::optional(m_pending.first().id);
    // A further send leaves the head of the queue unchanged, so the running delay is not
    // restarted. With sends at 0 s and 0.5 s the replies come at about 1.2 s and 2.4 s.
    if (key == m_replyTaskKey)
        return;
    if (m_replyHandle)
        m_replyHandle->cancel();
    m_replyHandle.reset();
    m_replyTaskKey = key;
    if (!key)
        return;
    std::weak_ptr<bool> alive = m_alive;
    m_replyHandle = m_scheduler.schedule(1.2, [this, alive, id = *key] {
        // The id is checked too, so a late call cannot deliver a different reply that has since
        // become the first.
        if (alive.expired() || m_pending.isEmpty() || m_pending.first().id != id)
            return;
        appendMessage(ChatMessage::Author::teammate, m_pending.first().text);
        // The head is removed before the next call, which then sees a new key and starts a full
        // delay for the next reply, or clears the key when none is left.
        m_pending.removeFirst();
        startReplyTask();
    });
}

void OnboardingDictationChatWindow::appendMessage(ChatMessage::Author author, const QString& text)
{
    // Keeps the scroller hidden during the automatic scroll that follows a new message; it is
    // meant for the user's own scrolling.
    m_suppressIndicators = true;
    const ChatMessage message = ChatMessage::make(author, text, QDateTime::currentDateTime());
    m_thread.append(message);
    // The arrival is set to 0 before the thread learns of the message, so the row does not appear
    // complete for a moment before its animation begins.
    if (!reduceMotion())
        m_threadView->setArrival(message.id, 0);
    m_threadView->setMessages(m_thread);
    if (!reduceMotion()) {
        auto* arrival = new QVariantAnimation(this);
        arrival->setDuration(250);
        arrival->setEasingCurve(TimingCurves::revealEaseOut());
        arrival->setStartValue(0.0);
        arrival->setEndValue(1.0);
        // The id is captured, not a position, so animations of several new messages can overlap
        // without touching each other's rows.
        connect(arrival, &QVariantAnimation::valueChanged, this,
                [this, id = message.id](const QVariant& value) { m_threadView->setArrival(id, value.toReal()); });
        arrival->start(QAbstractAnimation::DeleteWhenStopped);
    }
    std::weak_ptr<bool> alive = m_alive;
    m_scheduler.schedule(0.6, [this, alive] {
        if (!alive.expired())
            m_suppressIndicators = false;
    });
    scheduleScrollToBottom();
}

void OnboardingDictationChatWindow::scheduleScrollToBottom()
{
    // The opening message is not part of m_thread, so a chat with nothing else in it stays at the
    // top.
    if (m_thread.isEmpty())
        return;
    // One pass after the layout settles; a newer request replaces it.
    const int generation = ++m_scrollGeneration;
    std::weak_ptr<bool> alive = m_alive;
    m_scheduler.schedule(0, [this, alive, generation] {
        if (alive.expired() || generation != m_scrollGeneration)
            return;
        QScrollBar* bar = m_scroll->verticalScrollBar();
        m_scrollAnimation->stop();
        if (reduceMotion()) {
            bar->setValue(bar->maximum());
            return;
        }
        // Start and end are read here and not when the scroll was requested: the bar may have
        // moved, and the maximum is known only after layout.
        m_scrollAnimation->setStartValue(bar->value());
        m_scrollAnimation->setEndValue(bar->maximum());
        m_scrollAnimation->start();
    });
}

void OnboardingDictationChatWindow::triggerPasteBlink()
{
    if (reduceMotion())
        return;
    // A second trigger makes both steps of the first one stale, so an old switch-off cannot cut
    // the new blink short.
    const int generation = ++m_blinkGeneration;
    // Switched off first and on again in a separate step, so that a blink already showing starts
    // over instead of simply staying on.
    m_auroraBlink = false;
    m_composer->setBlinkShown(false);
    std::weak_ptr<bool> alive = m_alive;
    m_scheduler.schedule(0, [this, alive, generation] {
        if (alive.expired() || generation != m_blinkGeneration)
            return;
        m_auroraBlink = true;
        m_composer->setBlinkShown(true);
        m_scheduler.schedule(1.0, [this, alive, generation] {
            if (alive.expired() || generation != m_blinkGeneration)
                return;
            m_auroraBlink = false;
            m_composer->setBlinkShown(false);
        });
    });
}

void OnboardingDictationChatWindow::onScrollMetrics(qreal offset, qreal content)
{
    // Taken before m_scrollOffset is overwritten. A pure range change gives 0 here, which
    // refreshes the thumb without revealing it.
    const qreal delta = std::abs(offset - m_scrollOffset);
    m_scrollOffset = offset;
    m_scrollContent = content;
    // The 1 point of slack matches scrollerGeometry, which yields no thumb for content that barely
    // exceeds the viewport.
    if (delta > 0.5 && !m_suppressIndicators && content > m_scroll->viewport()->height() + 1)
        revealScroller();
    m_scroller->update();
}

void OnboardingDictationChatWindow::revealScroller()
{
    // Each movement takes a new number, so only the hide step of the last movement still runs.
    const int generation = ++m_scrollerHideGeneration;
    m_scrollerShown = true;
    animateScroller(true);
    std::weak_ptr<bool> alive = m_alive;
    m_scheduler.schedule(0.8, [this, alive, generation] {
        if (alive.expired() || generation != m_scrollerHideGeneration)
            return;
        m_scrollerShown = false;
        animateScroller(false);
    });
}

void OnboardingDictationChatWindow::animateScroller(bool shown)
{
    // The scroller fades also under reduced motion: it carries no movement.
    m_scrollerFade->stop();
    m_scrollerFade->setDuration(shown ? 120 : 300);
    // Starts from the opacity reached so far: a reveal halfway through a fade-out goes on from 0.5
    // to 1 without a jump.
    m_scrollerFade->setStartValue(m_scrollerOpacity);
    m_scrollerFade->setEndValue(shown ? 1.0 : 0.0);
    m_scrollerFade->start();
}

std::optional<PracticeScrollerGeometry> OnboardingDictationChatWindow::scrollerGeometry(qreal viewport, qreal content,
                                                                                        qreal offset, qreal fieldHeight,
                                                                                        qreal fieldInset)
{
    // Also keeps the divisor below, content - viewport, greater than 1.
    if (content <= viewport + 1)
        return std::nullopt;
    // The track ends above the field. With a viewport of 218, a field of 32 and an inset of 10, 46
    // is reserved and the track is 218 - 18 - 46 = 154.
    const qreal reserved = fieldHeight + fieldInset + 4;
    const qreal track = std::max(0.0, viewport - kScrollerTopOffset - reserved);
    if (track <= 24)
        return std::nullopt;
    // The thumb takes the visible share of the track: 154 * 218 / 436 = 77. Very long content is
    // held at 20, which still fits because the track is longer than 24.
    qreal thumb = track * viewport / content;
    if (thumb <= 20)
        thumb = 20;
    // With content 436 and offset 109 the progress is 0.5 and the top 18 + 77 * 0.5 = 56.5.
    // Clamping keeps the thumb on its track if the offset briefly lies outside the range.
    const qreal progress = std::clamp(offset / (content - viewport), 0.0, 1.0);
    return PracticeScrollerGeometry{kScrollerTopOffset + (track - thumb) * progress, thumb};
}

std::optional<PracticeScrollerGeometry> OnboardingDictationChatWindow::scrollerGeometry() const
{
    // The thumb keeps its geometry while fading out, when it no longer counts as shown but its
    // opacity is still above 0.
    if (!m_scrollerShown && m_scrollerOpacity <= 0)
        return std::nullopt;
    return scrollerGeometry(m_scroll->viewport()->height(), m_scrollContent, m_scrollOffset, m_fieldHeight,
                            m_fieldInset);
}

void OnboardingDictationChatWindow::onFieldFocus(bool focused)
{
    if (m_fieldFocused == focused)
        return;
    m_fieldFocused = focused;
    m_composer->setFocusRing(focused);
    emit focusMirrorChanged(focused);
}

void OnboardingDictationChatWindow::layoutCard()
{
    const QRect card = m_card->rect();
    // This may resize the viewport and enter layoutCard again through eventFilter. It settles,
    // because setting an unchanged geometry sends no further resize.
    m_scroll->setGeometry(card);
    // Set before the height is measured below, so the thread is asked with the field's current
    // size.
    m_threadView->setBottomReserve(m_fieldHeight + m_fieldInset);
    m_threadView->resize(m_scroll->viewport()->width(), m_threadView->contentHeight(m_scroll->viewport()->width()));
    const int inset = qRound(m_fieldInset);
    // In a card 218 high with inset 10 and field height 32 the field starts at y = 176. The width
    // is kept at 1 or more for a card not yet laid out.
    m_composer->setGeometry(inset, card.height() - inset - m_fieldHeight, std::max(1, card.width() - 2 * inset),
                            m_fieldHeight);
    m_scroller->setGeometry(card);
    // The order matters: the scroller lies over the thread, and the composer, raised last, over
    // both.
    m_scroller->raise();
    m_composer->raise();
}

bool OnboardingDictationChatWindow::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_scroll->viewport() || watched == m_threadView) && event->type() == QEvent::MouseButtonPress)
        m_composer->editor().clearFocus(); // a tap on the thread takes the focus from the field
    if ((watched == m_card || watched == m_scroll->viewport()) && event->type() == QEvent::Resize)
        layoutCard();
    // The event is only observed and goes on to its widget, so the thread still receives its
    // clicks.
    return QWidget::eventFilter(watched, event);
}

void OnboardingDictationChatWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutCard();
}

void OnboardingDictationChatWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    layoutCard();
    // The field never starts with the focus.
    std::weak_ptr<bool> alive = m_alive;
    // Delayed because focus can still be handed to the field while the window is being shown.
    m_scheduler.schedule(0, [this, alive] {
        if (!alive.expired())
            m_composer->editor().clearFocus();
    });
    scheduleScrollToBottom();
}

void OnboardingDictationChatWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        refreshTexts();
    QWidget::changeEvent(event);
}

} // namespace velm
