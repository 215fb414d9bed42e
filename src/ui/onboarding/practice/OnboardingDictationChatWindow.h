#pragma once

#include "ui/kit/DelayScheduler.h"
#include "ui/onboarding/practice/PracticeReplies.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>
#include "ui/kit/WidgetBase.h"

class QScrollArea;
class QVariantAnimation;

namespace velm {

class OnboardingKnobs;
class PracticeChatComposer;
class PracticeChatThread;

/// Where the custom scroller's thumb sits in the chat card.
struct PracticeScrollerGeometry {
    qreal top = 0;    ///< from the card's top
    qreal height = 0; ///< at least 20
};

/// The onboarding's practice chat: a small messenger card with a scripted
/// teammate. The user clicks the field, dictates (or types), sends, and the
/// teammate answers 1.2 s later, from the dictated or the typed script.
/// A message counts as dictated only when the flow has announced a landed
/// dictation (`dictationBeat`) and the text is still exactly what landed.
///
/// The flow owns the field's text (`setDraft`, `draftChanged`), hears the
/// field's focus (`focusMirrorChanged`) and passes the counters and the
/// push-to-talk key's name; the window reads no clipboard and no audio.
/// Every delayed step runs on the given scheduler and is guarded by a
/// generation counter or a cancellable handle. Main thread only.
class OnboardingDictationChatWindow : public WidgetBase {
    Q_OBJECT
public:
    OnboardingDictationChatWindow(OnboardingKnobs& knobs, DelayScheduler& scheduler,
                                  PracticeTexts texts = PracticeTexts(), QWidget* parent = nullptr);
    ~OnboardingDictationChatWindow() override;

    // What the flow passes in.
    void setDraft(const QString& draft);
    void setDictationLanded(bool landed);
    /// Raised by the flow each time a dictation lands in the focused field.
    void setDictationBeat(int beat);
    /// Raised by the flow each time a recording completes while the field is not focused.
    void setCoachBeat(int beat);
    void setDictationKeyName(const QString& name);
    void setFieldRadius(qreal radius);
    void setFieldInset(qreal inset);
    /// Follows the desktop's setting unless set here.
    void setReduceMotion(bool on);

    QString draft() const { return m_draft; }
    bool canSend() const;
    /// Sends the field's text (the send button and Return call it).
    void send();
    /// The aurora inside the field for one second.
    void triggerPasteBlink();
    /// Shows the scroller and hides it 0.8 s after the last movement.
    void revealScroller();

    const QList<ChatMessage>& thread() const { return m_thread; }
    const ChatMessage& openingMessage() const { return m_opening; }
    const QList<QueuedPracticeReply>& pendingReplies() const { return m_pending; }
    std::optional<QString> dictatedDraft() const { return m_dictatedDraft; }
    bool isFieldFocused() const { return m_fieldFocused; }
    bool isAuroraBlinkOn() const { return m_auroraBlink; }
    bool isScrollerShown() const { return m_scrollerShown; }
    bool areIndicatorsSuppressed() const { return m_suppressIndicators; }
    int fieldHeight() const { return m_fieldHeight; }
    PracticeChatComposer& composer() const { return *m_composer; }
    QScrollArea& scrollArea() const { return *m_scroll; }
    /// The scroller's thumb as drawn now; none when it is not drawn.
    std::optional<PracticeScrollerGeometry> scrollerGeometry() const;

    /// The thumb for a viewport, its content and offset; none when the
    /// content fits or the track is 24 points or shorter.
    static std::optional<PracticeScrollerGeometry> scrollerGeometry(qreal viewport, qreal content, qreal offset,
                                                                    qreal fieldHeight, qreal fieldInset);

    static constexpr int kCardHeight = 218;

signals:
    void draftChanged(const QString& draft);
    void focusMirrorChanged(bool focused);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool reduceMotion() const;
    void appendMessage(ChatMessage::Author author, const QString& text);
    void startReplyTask();
    void onScrollMetrics(qreal offset, qreal content);
    void scheduleScrollToBottom();
    void onEditorTextChanged();
    void onFieldFocus(bool focused);
    void layoutCard();
    void refreshTexts();
    void animateScroller(bool shown);

    OnboardingKnobs& m_knobs;
    DelayScheduler& m_scheduler;
    PracticeTexts m_texts;
    std::shared_ptr<bool> m_alive;

    QString m_draft;
    bool m_dictationLanded = false;
    int m_dictationBeat = 0;
    int m_coachBeat = 0;
    QString m_keyName;
    qreal m_fieldRadius = 16;
    qreal m_fieldInset = 10;
    std::optional<bool> m_reduceMotion;

    ChatMessage m_opening;
    QList<ChatMessage> m_thread;
    OnboardingPracticeReplies m_replies;
    QList<QueuedPracticeReply> m_pending;
    std::optional<QUuid> m_replyTaskKey;
    std::shared_ptr<DelayScheduler::Handle> m_replyHandle;
    std::optional<QString> m_dictatedDraft;
    int m_fieldHeight = 32;
    bool m_suppressIndicators = false;
    qreal m_scrollOffset = 0;
    qreal m_scrollContent = 0;
    bool m_scrollerShown = false;
    qreal m_scrollerOpacity = 0;
    int m_scrollerHideGeneration = 0;
    int m_blinkGeneration = 0;
    bool m_auroraBlink = false;
    bool m_fieldFocused = false;
    int m_scrollGeneration = 0;

    QWidget* m_card = nullptr;
    QScrollArea* m_scroll = nullptr;
    PracticeChatThread* m_threadView = nullptr;
    PracticeChatComposer* m_composer = nullptr;
    QWidget* m_scroller = nullptr;
    QVariantAnimation* m_scrollerFade;
    QVariantAnimation* m_scrollAnimation;
};

} // namespace velm
