#pragma once

#include "dictation/ResultPaster.h"
#include "dictation/TargetProfile.h"
#include "util/PasteConfirmationMonitor.h"
#include "util/PasteContextStore.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velm {

class AgentReplyTarget;
class ApplicationState;
class CompletionFeedback;
class CompletionKeys;
class CompletionModes;
class PasteTarget;
class TextPaste;
class NotificationCenter;
struct PasteOutcome;
class UserDefaults;
class VLUIElement;

/// Puts a dictation's text where the user was typing: reads the cursor
/// context when the recording stops, pastes a plain transcript early, fits
/// every text to the cursor, hands it to the engine's paste and, for a target
/// that is not known to be a text field, watches whether the paste landed.
/// Main thread only.
class TextInsertion : public QObject {
    Q_OBJECT
public:
    using Store = PasteContextStore<VLUIElement>;

    /// Checks of the paste confirmation and the time between two.
    static constexpr int kConfirmationAttempts = 40;
    static constexpr double kConfirmationIntervalSeconds = 0.025;
    /// How long after a text landed in a field that cannot be read back the
    /// next one into the same window may still join it, as a typist would
    /// (only while the window shows what it showed after that paste).
    static constexpr int kJoinWithinMs = 60000;
    /// The stop chord's keyboard grab takes the focus from the target's
    /// window while it is held (GTK then names no focused field, Tk draws
    /// itself unfocused): what the stop key could not see is looked at again
    /// once the user let go, within these times.
    static constexpr int kSettleKeysMs = 3000;
    static constexpr int kSettleFocusMs = 600;
    /// How often the keys are asked whether the user let go, and a waiting
    /// paste whether the look after it ended (the text goes at once after);
    /// and how often the field or the window is looked at again after it.
    static constexpr int kSettleKeysPollMs = 10;
    static constexpr int kSettlePollMs = 20;

    struct Insertion {
        /// Automatic paste applied and the target is a known text input.
        bool pasted = false;
        /// The text as handed to the engine, fitted to the cursor.
        QString text;
        std::shared_ptr<VLUIElement> element;
    };

    struct Dependencies {
        CompletionModes& modes;
        PasteTarget& target;
        CompletionKeys& keys;
        CompletionFeedback& feedback;
        AgentReplyTarget& agents;
        TextPaste& paste;
        ApplicationState& state;
        UserDefaults& defaults;
        NotificationCenter& bus;
    };

    explicit TextInsertion(Dependencies dependencies, QObject* parent = nullptr);
    ~TextInsertion() override;

    /// At the stop key: anchorPasteTarget(), then the reads on the next turn.
    void prefetchPasteContext();
    /// At the stop key: forgets what the last dictation read and takes what
    /// tells the focused window from another, cheaply. The focused element's
    /// cursor context and the target's profile are read by
    /// readPendingPasteContext(), or by the first text if that comes first;
    /// where the focus left that window by then, the text goes nowhere.
    void anchorPasteTarget();
    /// Whether the latest stop key took something that tells its window from
    /// another; without it a later read could only take whatever has the focus.
    bool stopAnchorKnown() const { return m_stopAnchor.known(); }
    /// The reads anchorPasteTarget() left for later; nothing when none wait.
    void readPendingPasteContext();
    /// The profile read at the latest stop key; none before it ran.
    const std::optional<TargetProfile>& targetProfile() const { return m_profile; }
    /// The engine's early paste: pastes a plain transcript at once when the
    /// prefetch allowed it; true when it pasted.
    bool performEarlyPaste(const QString& text);
    /// Fits the text to the cursor and hands it to the engine's paste.
    Insertion insertText(const QString& text);

    bool isEarlyPasteEnabled() const;
    /// The stop check of the paste confirmation: a new dictation or the agent
    /// reply took over.
    bool shouldStopPasteConfirmation() const;
    void handlePasteConfirmation(bool unavailable);

    Store& pasteContext() { return m_store; }
    PasteConfirmationMonitor& pasteConfirmation() { return m_confirmation; }

    /// Runs `then` once the engine delivered the latest text handed to it (at
    /// once when it already did); never when nothing was handed over, or
    /// when the text surely did not reach the target.
    void whenLatestPasteDelivered(std::function<void()> then);
    /// Whether the latest text handed to the engine was already left on the
    /// clipboard and the user told so (a paste judged before its dictation
    /// completed, as on a slow machine): its notice must stay up.
    bool latestTextToldLeftOnClipboard() const;

Q_SIGNALS:
    /// A text went to the engine's paste; whether it lands is not known yet.
    void deliveryPending();
    /// The engine's paste ended: the text is in the target as far as anyone
    /// can tell (or on the clipboard as asked), or it is known not to be.
    void deliveryJudged(bool landed);

private:
    struct Delivery {
        bool delivered = false;
        bool reachedTarget = false;
        bool toldLeftOnClipboard = false;
        std::vector<std::function<void()>> waiting;
        std::optional<quint64> window; ///< Where the text went.
        QString text;
    };
    /// The last text known to have gone into a window, and when.
    struct LastInsertion {
        quint64 window = 0;
        QString text;
        QElapsedTimer since;
    };
    struct CursorRead {
        std::shared_ptr<VLUIElement> element;
        std::optional<CursorContext> cursor;
        /// The field's text and caret could be read (an empty field too).
        bool readable = false;
        /// Where it cannot: the window showed what the last paste left
        /// there when the recording stopped.
        bool asLastPasteLeftIt = false;
    };
    /// What the release of the stop keys showed of one dictation's target.
    struct Settling {
        bool done = false;
        /// Set where it showed more than the stop key: a readable field, or
        /// the window as the last paste left it.
        std::optional<TargetProfile> profile;
        CursorRead read;
    };
    CursorRead readCursorContext();
    /// Whether the stop key's read may see more once the keys are up.
    bool mayShowMoreAfterRelease(const TargetProfile& target, const CursorRead& read) const;
    /// Looks at the target again once the user let go of the keys, and
    /// keeps what it shows for the dictation of `generation`.
    QCoro::Task<void> settleAfterRelease(quint64 generation, std::shared_ptr<Settling> settling);
    /// The paste's settling step for a text handed over while the release
    /// was not looked at yet; none where it was.
    TextPaste::Settle pendingSettle(const QString& text, bool autocapitalize);
    /// What the target is, from the focused element and window now.
    TargetProfile profileTarget(const CursorRead& read);
    /// Where the stop key found no readable field in a program that answers
    /// on the accessibility bus, the one focused now in the same window.
    void settleRead(TargetProfile& target, CursorRead& read);
    /// Where the field cannot be read: the end of the last text this
    /// application put into the same window a short time ago, while the
    /// window still shows what it showed right after that paste.
    std::optional<CursorContext> rememberedContext(const TargetProfile& target, const CursorRead& read);
    /// The cursor a text is fitted to under the profile's join; none: no join.
    std::optional<CursorContext> joinContext(const TargetProfile& target, const CursorRead& read);
    /// The text's lines and its joining to the cursor, as the profile says.
    QString fitted(const QString& text, const TargetProfile& target, const CursorRead& read, bool autocapitalize);
    void finishPrefetch(quint64 generation);
    /// The focus is no longer where it was at the stop key.
    bool focusLeftStopKeyWindow();
    /// Keeps a profile that sends no keys for the stop key's dictation.
    void keepTargetLeft();
    bool pastesAutomatically();
    bool closeRecordingViewEnabled() const;
    /// `dictated`: the text before it was fitted, what is left on the
    /// clipboard should the paste not go through.
    void handToEngine(const QString& text, const TargetProfile& target, TextPaste::Settle settle,
                      const QString& dictated);
    static bool keysReachedTarget(const PasteOutcome& outcome);

    CompletionModes& m_modes;
    PasteTarget& m_target;
    CompletionKeys& m_keys;
    CompletionFeedback& m_feedback;
    AgentReplyTarget& m_agents;
    TextPaste& m_paste;
    ApplicationState& m_state;
    UserDefaults& m_defaults;
    NotificationCenter& m_bus;
    Store m_store;
    PasteConfirmationMonitor m_confirmation;
    /// Counts prefetches; a prefetch stores only while it is the latest one.
    quint64 m_prefetchGeneration = 0;
    bool m_prefetchPending = false;
    FocusAnchor m_stopAnchor; ///< Taken at the latest stop key.
    std::shared_ptr<Delivery> m_latestDelivery;
    std::optional<LastInsertion> m_lastInsertion;
    std::optional<TargetProfile> m_profile;
    CursorRead m_lastRead;                ///< What the stop key read of the focused element.
    std::shared_ptr<Settling> m_settling; ///< The latest stop key's.
};

} // namespace velm
