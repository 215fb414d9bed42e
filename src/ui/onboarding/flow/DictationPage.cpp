/*
 * Builds the practice step and drives it by events from outside: the recording state, two bus
 * notifications and changes in the chat's field. The start of a recording stores the field's
 * draft, a completed dictation arms m_awaitingPaste if the field has focus, and checkLanding()
 * then compares the field with the stored draft. Once the text has landed, m_hasTranscript unlocks
 * "Continue". Handlers only set flags and then call refresh(), which derives the texts and button
 * states from them.
 */
#include "ui/onboarding/flow/DictationPage.h"

#include "input/ShortcutManager.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/flow/OnboardingPageLayout.h"
#include "ui/onboarding/flow/OnboardingRecordingFeed.h"
#include "ui/onboarding/flow/OnboardingShortcutKey.h"
#include "ui/onboarding/kit/OnboardingContinueButton.h"
#include "ui/onboarding/kit/OnboardingMiniPill.h"
#include "ui/onboarding/kit/OnboardingSecondaryButton.h"
#include "ui/onboarding/kit/OnboardingStepEntrance.h"
#include "ui/onboarding/practice/OnboardingDictationChatWindow.h"
#include "ui/recording/RecordingFailureView.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <springs/SpringCurve.h>

#include <cmath>

namespace velm {

DictationPage::DictationPage(const OnboardingServices& services, std::function<void()> onComplete, QWidget* parent)
    : WidgetBase(parent), m_services(services), m_onComplete(std::move(onComplete))
{
    setObjectName(QStringLiteral("DictationPage"));
    auto* layout = OnboardingPageLayout::column(this);
    layout->addStretch(1);
    m_heading = OnboardingPageLayout::heading(QString(), 320, this);
    m_heading->setObjectName(QStringLiteral("instruction"));
    layout->addWidget(m_heading, 0, Qt::AlignHCenter);
    OnboardingStepEntrance::stepEntrance(m_heading, 0);
    layout->addSpacing(24);
    m_notPasted = new RecordingFailureView(this);
    m_notPasted->setObjectName(QStringLiteral("practiceNotPasted"));
    m_notPasted->hide();
    layout->addWidget(m_notPasted);
    m_chat = new OnboardingDictationChatWindow(services.knobs, services.delayScheduler(), PracticeTexts(), this);
    m_chat->setFixedHeight(OnboardingDictationChatWindow::kCardHeight);
    layout->addWidget(m_chat);
    OnboardingStepEntrance::stepEntrance(m_chat, 1);
    layout->addSpacing(14);
    // Without a level source the plain pill stands in; the rest of the page uses the base type for
    // both.
    if (services.levels)
        m_pill = new OnboardingLiveMiniPill(*services.levels, this);
    else
        m_pill = new OnboardingMiniPill(this);
    m_pill->setObjectName(QStringLiteral("practicePill"));
    // The pill is 32 high; its widget adds room for the shadow.
    m_pill->setFixedSize(m_pill->sizeHint());
    layout->addWidget(m_pill, 0, Qt::AlignHCenter);
    OnboardingStepEntrance::stepEntrance(m_pill, 2);
    layout->addStretch(1);
    m_continue = new OnboardingContinueButton(services.knobs, tr("Waiting for dictation…"), this);
    m_continue->setObjectName(QStringLiteral("practiceContinue"));
    m_continue->setBoostsAurora(true);
    m_continue->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_continue);
    OnboardingStepEntrance::stepEntrance(m_continue, 4);
    layout->addSpacing(14);
    // The slot keeps its 16 pixels while the skip button is hidden, so showing the button does not
    // shift the centred column.
    auto* skipSlot = new QWidget(this);
    skipSlot->setFixedHeight(16);
    auto* skipLayout = new QHBoxLayout(skipSlot);
    skipLayout->setContentsMargins(0, 0, 0, 0);
    m_skip = new OnboardingSecondaryButton(tr("Skip practice"), skipSlot);
    m_skip->setObjectName(QStringLiteral("skipPractice"));
    skipLayout->addWidget(m_skip, 0, Qt::AlignHCenter);
    layout->addWidget(skipSlot);

    auto finish = [this] {
        if (m_onComplete)
            m_onComplete();
    };
    // The transcript flag is checked here as well as through the button's enabled state, so the
    // step completes this way only after a landing.
    connect(m_continue, &QAbstractButton::clicked, this, [this, finish] {
        if (m_hasTranscript)
            finish();
    });
    connect(m_skip, &QAbstractButton::clicked, this, finish);
    // Text and focus can arrive in either order, so both signals lead to the same check; whichever
    // completes the conditions lands the dictation.
    connect(m_chat, &OnboardingDictationChatWindow::draftChanged, this, [this](const QString&) { checkLanding(); });
    connect(m_chat, &OnboardingDictationChatWindow::focusMirrorChanged, this, [this](bool) { checkLanding(); });
    services.bus.addObserver(QString(notifications::recordingComplete), this,
                             [this](const Notification&) { recordingCompleted(); });
    services.bus.addObserver(QString(notifications::dictationNotPasted), this, [this](const Notification& told) {
        if (!isVisible())
            return;
        m_notPasted->setReason(
            RecordingFailureView::notPastedNotice(told.userInfo.value(QStringLiteral("pasteKeys")).toString()));
        m_notPasted->show();
    });
    connect(m_notPasted, &RecordingFailureView::dismissRequested, m_notPasted, &QWidget::hide);
    if (OnboardingRecordingFeed* feed = services.recording) {
        connect(feed, &OnboardingRecordingFeed::recordingStateChanged, this,
                [this, feed] { recordingStateChanged(feed->isRecording()); });
        // A recording may already be running when the page is built. Taking over its state here
        // makes the pill right and lets the next signal count as a real change.
        m_isDictating = feed->isRecording();
        m_pill->setRecording(m_isDictating);
    }
    if (services.shortcuts)
        connect(services.shortcuts, &ShortcutManager::shortcutsChanged, this, &DictationPage::refresh);
    ensurePushToTalkShortcut();
    refresh();
}

// Drops a pending skip offer with the page; the scheduled callback also checks its guarded
// pointer.
DictationPage::~DictationPage()
{
    if (m_skipDelay)
        m_skipDelay->cancel();
}

QString DictationPage::instruction() const
{
    return m_heading->text();
}

// Reads the key name anew each time the page appears; the shortcut itself is ensured at most once
// per page.
void DictationPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ensurePushToTalkShortcut();
    refresh();
}

void DictationPage::ensurePushToTalkShortcut()
{
    ShortcutManager* shortcuts = m_services.shortcuts;
    if (!shortcuts || m_shortcutEnsured)
        return;
    // Set before the lookup, so a push-to-talk shortcut removed later is not created again when
    // the page is next shown.
    m_shortcutEnsured = true;
    // An inactive shortcut counts as present here: the user's choice stays.
    if (OnboardingShortcutKey::pushToTalk(*shortcuts))
        return;
    VLKeyboardShortcut fallback =
        VLKeyboardShortcut::make(VLKeyboardShortcutName::pushToTalk, OnboardingShortcutKey::kDefaultCode,
                                 OnboardingShortcutKey::kDefaultModifiers);
    fallback.mouseButtonNumbers = QList<int>();
    fallback.isActive = true;
    shortcuts->saveShortcut(fallback);
}

void DictationPage::recordingStateChanged(bool recording)
{
    // Only the change from idle to recording takes the snapshot. A repeated "recording" signal
    // must not replace it, or text that arrived meanwhile would no longer differ from it. A paste
    // still awaited from an earlier dictation is given up here.
    if (recording && !m_isDictating) {
        m_notPasted->hide();
        m_awaitingPaste = false;
        m_draftBeforeRecording = m_chat->draft();
    }
    if (m_isDictating != recording) {
        m_isDictating = recording;
        m_pill->setRecording(recording);
        animatePillShape(recording);
    }
    refresh();
}

// Runs the pill's shape between 0 (idle) and 1 (recording) along a spring, replacing an animation
// left from the previous change.
void DictationPage::animatePillShape(bool recording)
{
    if (m_shapeAnimation) {
        m_shapeAnimation->stop();
        m_shapeAnimation->deleteLater();
        m_shapeAnimation = nullptr;
    }
    if (ReducedMotion::shared().isOn() || !isVisible())
        return; // the pill took its shape at once
    const springs::SpringCurve curve(0.5, 1.0);
    const qreal from = recording ? 0.0 : 1.0, to = recording ? 1.0 : 0.0;
    auto* animation = new QVariantAnimation(this);
    // The animated value is the time in seconds, not the progress; the curve turns it into
    // progress. A settling time of 0.8 s gives values 0 to 0.8 over 800 ms. On stopping, from is 1
    // and to is 0, so a curve value of 0.25 gives shape 0.75.
    animation->setStartValue(0.0);
    animation->setEndValue(curve.settlingDuration());
    animation->setDuration(std::max(1, int(std::lround(curve.settlingDuration() * 1000))));
    QPointer<OnboardingMiniPill> pill(m_pill);
    connect(animation, &QVariantAnimation::valueChanged, this, [pill, curve, from, to](const QVariant& value) {
        if (pill)
            pill->setShapeProgress(from + (to - from) * curve.value(value.toDouble()));
    });
    // The spring may end a little off its target, so the exact end shape is set last.
    connect(animation, &QAbstractAnimation::finished, this, [pill, to] {
        if (pill)
            pill->setShapeProgress(to);
    });
    m_shapeAnimation = animation;
    animation->start();
    // setRecording() has already put the pill into its end shape; this puts it back to the
    // starting one so that the motion begins there.
    m_pill->setShapeProgress(from);
}

void DictationPage::recordingCompleted()
{
    // Once the onboarding is closed, dictations go to the user's own fields:
    // the practice has nothing to say about them.
    if (!isVisible())
        return;
    // Counts attempts that missed the field too, so a user who never lands one is still offered
    // the skip.
    ++m_completedAttempts;
    if (m_chat->isFieldFocused()) {
        m_awaitingPaste = true;
        // The pasted text may already be there.
        checkLanding();
    } else {
        // The counter rises with each miss, so two misses in a row pass different values.
        m_chat->setCoachBeat(++m_coachBeat);
    }
    offerSkip();
    refresh();
}

// Restarts the wait with each attempt: attempts at 0 s and 1.5 s bring the button at 3.5 s. Once
// m_showSkip is set it stays set, so later attempts do not hide the button again.
void DictationPage::offerSkip()
{
    if (m_skipDelay)
        m_skipDelay->cancel();
    if (m_completedAttempts == 0)
        return;
    QPointer<DictationPage> self(this);
    m_skipDelay = m_services.delayScheduler().schedule(kSkipSeconds, [self] {
        if (!self)
            return;
        self->m_showSkip = true;
        self->refresh();
    });
}

// Called on completion and on each draft or focus change, and does nothing until all conditions
// hold. With "Hello" stored at the start, "Hello" keeps waiting and "Hello there" lands; a field
// with only spaces does not.
void DictationPage::checkLanding()
{
    const QString draft = m_chat->draft();
    if (!m_awaitingPaste || !m_chat->isFieldFocused() || draft == m_draftBeforeRecording || draft.trimmed().isEmpty())
        return;
    // Cleared before the chat is told, so a draft or focus signal raised by the calls below
    // returns early and one dictation lands once.
    m_awaitingPaste = false;
    m_hasTranscript = true;
    m_chat->setDictationLanded(true);
    m_chat->setDictationBeat(++m_landedBeat);
    refresh();
}

// Safe to call at any time after construction of the widgets, since it only derives from the
// flags. It emits stateChanged on each call, even when nothing differs, so listeners must not call
// back into it. The key name is empty without a shortcut manager.
void DictationPage::refresh()
{
    const QString key =
        m_services.shortcuts ? OnboardingShortcutKey::pushToTalkDisplayName(*m_services.shortcuts) : QString();
    m_heading->setText(tr("Click the message field,\nthen hold %1 to reply.").arg(key));
    m_chat->setDictationKeyName(key);
    m_continue->setTitle(m_hasTranscript ? tr("Continue") : tr("Waiting for dictation…"));
    m_continue->setEnabled(m_hasTranscript);
    m_skip->setVisible(showsSkip());
    emit stateChanged();
}

} // namespace velm
