#include "dictation/TextInsertion.h"

#include "accessibility/VLUIElement.h"
#include "dictation/ApplicationState.h"
#include "dictation/CompletionEnvironment.h"
#include "dictation/CompletionSettings.h"
#include "dictation/ResultPaster.h"
#include "util/ControlCharacters.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/PasteContext.h"
#include "util/StepLog.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <chrono>

namespace velm {

using namespace completion;

TextInsertion::TextInsertion(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_modes(dependencies.modes), m_target(dependencies.target), m_keys(dependencies.keys),
      m_feedback(dependencies.feedback), m_agents(dependencies.agents), m_paste(dependencies.paste),
      m_state(dependencies.state), m_defaults(dependencies.defaults), m_bus(dependencies.bus),
      m_confirmation([&target = dependencies.target](qint32 processIdentifier) {
          return target.pasteConfirmationSnapshot(processIdentifier);
      })
{
    // From the start: the recording's looks tell what the window changes by
    // itself, so a paste into a field that cannot be read back need not wait
    // to learn it once the text is there.
    m_bus.addObserver(QString(notifications::recordingInitialized), this, [this](const Notification&) {
        if (pastesAutomatically())
            m_paste.watchFocusedWindow();
    });
    // A recording cancelled, or one whose text went nowhere: nothing to look for.
    connect(&m_state, &ApplicationState::recordingStateChanged, this, [this] {
        if (m_state.recordingState() == RecordingState::ready)
            m_paste.endWindowWatch();
    });
}

TextInsertion::~TextInsertion() = default;

bool TextInsertion::isEarlyPasteEnabled() const
{
    return boolSetting(m_defaults, kEarlyPasteEnabled, true);
}

bool TextInsertion::closeRecordingViewEnabled() const
{
    return boolSetting(m_defaults, kCloseRecordingViewEnabled, true);
}

bool TextInsertion::pastesAutomatically()
{
    return m_modes.activeMode().autoPaste.value_or(m_modes.autoPasteEnabled());
}

TextInsertion::CursorRead TextInsertion::readCursorContext()
{
    CursorRead read;
    read.element = m_target.focusedElement();
    if (!read.element)
        return read;
    const VLUIElement::TextSelection selection = read.element->textSelection();
    read.readable = read.element->isTextInput() && selection.text && selection.range;
    read.cursor = CursorContext::make(selection.text, selection.range);
    return read;
}

TargetProfile TextInsertion::profileTarget(const CursorRead& read)
{
    // A terminal is told by its window's class or by the focused widget
    // (an editor's terminal pane), never by the processes it runs.
    const bool terminalWidget = read.element && read.element->role == QLatin1String("AXTerminal");
    TargetProfile target = m_paste.focusedTarget(terminalWidget);
    if (!target.window)
        target.window = m_target.activeWindowIdentifier();
    if (target.terminal()) {
        // What shows there is up to the program inside: the text joins the
        // last one only while no key of the user's reached the terminal since.
        target.oneLine = true;
        target.join = TargetProfile::Join::byLastPaste;
        logMessage(QStringLiteral("Dictation target: a terminal (%1)").arg(target.chord.name));
        return target;
    }
    target.readable = read.readable;
    if (read.readable && read.element->ref)
        target.field = read.element->ref->identity();
    // A field of one line shows a raw break as a glyph or keeps it hidden
    // inside the line: there a break is a space.
    target.oneLine = read.element && read.element->holdsOneLine();
    target.join = read.readable ? TargetProfile::Join::byFieldText : TargetProfile::Join::byLastPaste;
    logMessage(QStringLiteral("Dictation target: %1, %2, %3")
                   .arg(read.element ? read.element->role : QStringLiteral("no readable element"),
                        target.oneLine ? QStringLiteral("one line") : QStringLiteral("lines"),
                        target.readable ? QStringLiteral("readable") : QStringLiteral("unreadable")));
    return target;
}

std::optional<CursorContext> TextInsertion::rememberedContext(const TargetProfile& target, const CursorRead& read)
{
    if (!m_lastInsertion || m_lastInsertion->since.hasExpired(kJoinWithinMs) || !target.window ||
        *target.window != m_lastInsertion->window)
        return std::nullopt;
    // A Return, a Tab into the next field, a click elsewhere or an emptied
    // field all show: only a window exactly as the paste left it is joined.
    if (!read.asLastPasteLeftIt)
        return std::nullopt;
    const QString& text = m_lastInsertion->text;
    return CursorContext::make(text, TextRange{text.size(), 0});
}

std::optional<CursorContext> TextInsertion::joinContext(const TargetProfile& target, const CursorRead& read)
{
    switch (target.join) {
    case TargetProfile::Join::never: return std::nullopt;
    case TargetProfile::Join::byFieldText: return read.cursor;
    case TargetProfile::Join::byLastPaste: break;
    }
    const auto remembered = rememberedContext(target, read);
    if (!remembered)
        logDebug("No cursor context before paste");
    return remembered;
}

QString TextInsertion::fitted(const QString& text, const TargetProfile& target, const CursorRead& read,
                              bool autocapitalize)
{
    const std::optional<CursorContext> cursor = joinContext(target, read);
    const QString lines = target.oneLine ? onOneLine(withoutControlCharacters(text)) : text;
    return fitTextForPaste(lines, cursor, bool(cursor), autocapitalize);
}

void TextInsertion::prefetchPasteContext()
{
    anchorPasteTarget();
    const quint64 generation = m_prefetchGeneration;
    QTimer::singleShot(0, this, [this, generation] { finishPrefetch(generation); });
}

void TextInsertion::anchorPasteTarget()
{
    // A newer prefetch or an insertion overtakes a prefetch that has not run yet.
    ++m_prefetchGeneration;
    m_prefetchPending = true;
    m_store.reset();
    m_profile.reset();
    m_settling.reset();
    m_stopAnchor = m_target.focusAnchor();
}

void TextInsertion::readPendingPasteContext()
{
    finishPrefetch(m_prefetchGeneration);
}

bool TextInsertion::focusLeftStopKeyWindow()
{
    return m_stopAnchor.known() && m_target.focusAnchor() != m_stopAnchor;
}

void TextInsertion::keepTargetLeft()
{
    // Read now, the field would be the one of whatever window the user went
    // on to (or the one the window manager focused once the target closed).
    TargetProfile left;
    left.window = m_stopAnchor.window;
    left.leftBeforeRead = true;
    m_profile = left;
    m_lastRead = {};
    m_paste.endWindowWatch();
    m_store.store(std::nullopt, false, m_modes.activeModeAutocapitalizes());
    logMessage(QStringLiteral("Dictation target: the focus left the window of the stop key before its field was read"));
}

void TextInsertion::finishPrefetch(quint64 generation)
{
    if (generation != m_prefetchGeneration || !m_prefetchPending)
        return;
    m_prefetchPending = false;
    if (focusLeftStopKeyWindow()) {
        keepTargetLeft();
        return;
    }
    CursorRead read = readCursorContext();
    m_keys.refreshPasteKeyCode();
    m_profile = profileTarget(read);
    if (focusLeftStopKeyWindow()) {
        keepTargetLeft();
        return;
    }
    // Only a field that cannot be read back is judged by its window.
    if (!m_profile->window || m_profile->readable || m_profile->terminal())
        m_paste.endWindowWatch();
    // Judged now: by the time the text comes the user may have typed on.
    if (m_profile->join == TargetProfile::Join::byLastPaste && m_profile->window && m_lastInsertion &&
        m_lastInsertion->window == *m_profile->window)
        read.asLastPasteLeftIt = m_paste.windowAsLastPasteLeftIt(*m_profile->window);
    m_lastRead = read;
    if (mayShowMoreAfterRelease(*m_profile, read)) {
        m_settling = std::make_shared<Settling>();
        settleAfterRelease(generation, m_settling);
    }

    const Mode mode = m_modes.activeMode();
    EarlyPasteConditions conditions;
    conditions.earlyPasteEnabled = isEarlyPasteEnabled();
    conditions.pastesAutomatically = mode.autoPaste.value_or(m_modes.autoPasteEnabled());
    conditions.usesLanguageModel = mode.usesLanguageModel();
    conditions.isVelmMode = mode.type == ModeType::velm;
    conditions.simulateKeypressesEnabled = boolSetting(m_defaults, kSimulateKeypressesEnabled, false);
    conditions.agentSessionActive = m_agents.hasActiveAgentSessions();
    conditions.agentActivationPending = m_agents.agentActivationPending();
    if (read.element)
        conditions.focusedRole = read.element->role;
    conditions.closesAfterPaste = closeRecordingViewEnabled();
    const bool eligible = isEarlyPasteEligible(conditions);

    std::optional<Store::Context> context;
    if (read.element)
        context = Store::Context{read.element, read.cursor};
    m_store.store(std::move(context), eligible, m_modes.activeModeAutocapitalizes());
    logDictationStep("paste context read");
}

bool TextInsertion::mayShowMoreAfterRelease(const TargetProfile& target, const CursorRead& read) const
{
    if (target.terminal() || !target.window || read.readable)
        return false;
    // A program on the accessibility bus that named no field, or a window
    // the last paste went into that did not show as it left it.
    // Once the user's key, a click or another text ended what that paste
    // left, the window never shows it again: nothing to wait for.
    const bool joinsLastPaste = m_lastInsertion && m_lastInsertion->window == *target.window &&
                                m_paste.lastPasteLooksKept(*target.window);
    return read.element || (joinsLastPaste && !read.asLastPasteLeftIt);
}

QCoro::Task<void> TextInsertion::settleAfterRelease(quint64 generation, std::shared_ptr<Settling> settling)
{
    QPointer<TextInsertion> self(this);
    const TargetProfile stopped = *m_profile;
    CursorRead read = m_lastRead;
    const bool joinsLastPaste = m_lastInsertion && m_lastInsertion->window == *stopped.window;
    QElapsedTimer clock;
    clock.start();
    while (m_paste.userHoldsKeys() && !clock.hasExpired(kSettleKeysMs)) {
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(kSettleKeysPollMs));
        co_await pause;
        if (!self) {
            settling->done = true;
            co_return;
        }
    }
    clock.restart();
    while (!m_paste.userHoldsKeys() && !clock.hasExpired(kSettleFocusMs)) {
        // The user went on to another window: nothing of this one counts.
        if (m_target.activeWindowIdentifier() != stopped.window)
            break;
        if (read.element) {
            CursorRead now = readCursorContext();
            if (now.readable && m_target.activeWindowIdentifier() == stopped.window) {
                TargetProfile profile = profileTarget(now);
                profile.window = stopped.window;
                now.asLastPasteLeftIt = read.asLastPasteLeftIt;
                settling->profile = std::move(profile);
                settling->read = std::move(now);
                break;
            }
        }
        // A key or a click of the user's meanwhile ends the wait for the window.
        if (joinsLastPaste && !read.element && !m_paste.lastPasteLooksKept(*stopped.window))
            break;
        if (joinsLastPaste && !read.asLastPasteLeftIt && m_paste.windowAsLastPasteLeftIt(*stopped.window)) {
            read.asLastPasteLeftIt = true;
            settling->profile = stopped;
            settling->read = read;
            break;
        }
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(kSettlePollMs));
        co_await pause;
        if (!self) {
            settling->done = true;
            co_return;
        }
    }
    settling->done = true;
    // The dictation's text did not come yet: it is fitted to what showed now.
    if (settling->profile && generation == m_prefetchGeneration && m_profile && m_settling == settling) {
        m_profile = settling->profile;
        m_lastRead = settling->read;
    }
}

TextPaste::Settle TextInsertion::pendingSettle(const QString& text, bool autocapitalize)
{
    const std::shared_ptr<Settling> settling = std::exchange(m_settling, nullptr);
    if (!settling || settling->done)
        return {};
    QPointer<TextInsertion> self(this);
    return [self, settling, text, autocapitalize](QString& fittedText, TargetProfile& target) -> QCoro::Task<void> {
        // The wait ends by itself: the release and the look after it are bounded.
        while (!settling->done) {
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(kSettleKeysPollMs));
            co_await pause;
        }
        if (!self || !settling->profile)
            co_return;
        target = *settling->profile;
        fittedText = self->fitted(text, target, settling->read, autocapitalize);
    };
}

void TextInsertion::handToEngine(const QString& text, const TargetProfile& target, TextPaste::Settle settle,
                                 const QString& dictated)
{
    auto delivery = std::make_shared<Delivery>();
    delivery->window = target.window;
    delivery->text = text;
    m_latestDelivery = delivery;
    Q_EMIT deliveryPending();
    QPointer<TextInsertion> self(this);
    m_paste.pasteResultInto(
        text, target,
        [self, delivery](PasteOutcome outcome) {
            if (delivery->delivered)
                return;
            delivery->delivered = true;
            delivery->reachedTarget = keysReachedTarget(outcome);
            auto waiting = std::move(delivery->waiting);
            if (self &&
                (outcome.delivery == PasteDelivery::leftOnClipboard || outcome.delivery == PasteDelivery::incomplete)) {
                delivery->toldLeftOnClipboard = true;
                self->m_feedback.tellTextLeftOnClipboard(outcome);
            }
            // Only the latest text's fate is shown.
            if (self && self->m_latestDelivery == delivery) {
                const bool inField = outcome.delivery == PasteDelivery::pasted ||
                                     outcome.delivery == PasteDelivery::sent ||
                                     outcome.delivery == PasteDelivery::typed;
                if (inField && delivery->window && !delivery->text.isEmpty()) {
                    self->m_lastInsertion = LastInsertion{*delivery->window, delivery->text, {}};
                    self->m_lastInsertion->since.start();
                } else {
                    self->m_lastInsertion.reset();
                }
                Q_EMIT self->deliveryJudged(delivery->reachedTarget);
            }
            // Return after a text that surely did not go out would send the
            // message without it.
            if (!delivery->reachedTarget)
                return;
            for (auto& then : waiting)
                then();
        },
        std::move(settle), dictated);
}

bool TextInsertion::keysReachedTarget(const PasteOutcome& outcome)
{
    switch (outcome.delivery) {
    case PasteDelivery::pasted:
    case PasteDelivery::sent:
    case PasteDelivery::typed:
    case PasteDelivery::clipboardOnly: return true;
    case PasteDelivery::incomplete:
    case PasteDelivery::refused:
    case PasteDelivery::leftOnClipboard: return false;
    }
    return false;
}

void TextInsertion::whenLatestPasteDelivered(std::function<void()> then)
{
    if (!m_latestDelivery)
        return;
    if (m_latestDelivery->delivered) {
        if (m_latestDelivery->reachedTarget)
            then();
    } else
        m_latestDelivery->waiting.push_back(std::move(then));
}

bool TextInsertion::latestTextToldLeftOnClipboard() const
{
    return m_latestDelivery && m_latestDelivery->toldLeftOnClipboard;
}

void TextInsertion::settleRead(TargetProfile& target, CursorRead& read)
{
    // The stop key found no field to read where the program answers on the
    // accessibility bus (its focus was not told yet): the field that has the
    // focus now, in the same window, is the one.
    if (read.readable || !read.element || target.terminal())
        return;
    CursorRead now = readCursorContext();
    if (!now.readable || m_target.activeWindowIdentifier() != target.window)
        return;
    const std::optional<quint64> window = target.window;
    target = profileTarget(now);
    target.window = window;
    read = now;
}

bool TextInsertion::performEarlyPaste(const QString& text)
{
    readPendingPasteContext();
    const Store::State state = m_store.read();
    if (!state.eligible || !m_profile)
        return false;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;

    settleRead(*m_profile, m_lastRead);
    const std::shared_ptr<VLUIElement> element = m_lastRead.element;
    const QString fittedText = fitted(trimmed, *m_profile, m_lastRead, state.autocapitalize);
    handToEngine(fittedText, *m_profile, pendingSettle(trimmed, state.autocapitalize), trimmed);
    m_store.recordEarlyPaste(fittedText, element);
    return true;
}

TextInsertion::Insertion TextInsertion::insertText(const QString& text)
{
    readPendingPasteContext();
    // The stop key's read is in m_lastRead; the store's copy is done with.
    m_store.takeContext();
    m_prefetchPending = false;
    ++m_prefetchGeneration;

    // What the stop key saw; read now only where no stop key came first.
    // Each profile serves one dictation.
    CursorRead read;
    std::optional<TargetProfile> profiled = std::exchange(m_profile, std::nullopt);
    if (profiled) {
        read = m_lastRead;
        settleRead(*profiled, read);
    } else {
        read = readCursorContext();
        profiled = profileTarget(read);
        if (profiled->window && m_lastInsertion && m_lastInsertion->window == *profiled->window)
            read.asLastPasteLeftIt = m_paste.windowAsLastPasteLeftIt(*profiled->window);
    }
    const TargetProfile target = *profiled;
    const bool autocapitalize = m_modes.activeModeAutocapitalizes();
    const QString fitted = this->fitted(text, target, read, autocapitalize);
    const std::optional<qint32> processIdentifier = m_target.frontmostProcessIdentifier();
    handToEngine(fitted, target, pendingSettle(text, autocapitalize), text);

    if (!pastesAutomatically())
        return {false, fitted, nullptr};
    if (read.element && read.element->isTextInput())
        return {true, fitted, read.element};
    if (closeRecordingViewEnabled())
        return {false, fitted, read.element};

    QPointer<TextInsertion> self(this);
    m_confirmation.start(
        processIdentifier, fitted, kConfirmationAttempts,
        PasteConfirmationMonitor::Interval(kConfirmationIntervalSeconds),
        [self] { return !self || self->shouldStopPasteConfirmation(); },
        [self](bool unavailable) {
            if (self)
                self->handlePasteConfirmation(unavailable);
        });
    return {false, fitted, read.element};
}

bool TextInsertion::shouldStopPasteConfirmation() const
{
    if (m_state.displayState() == ApplicationState::DisplayState::agentPendingSend)
        return true;
    if (m_agents.agentActivationPending())
        return true;
    const RecordingState recording = m_state.recordingState();
    return recording == RecordingState::initializing || recording == RecordingState::recording;
}

void TextInsertion::handlePasteConfirmation(bool unavailable)
{
    if (!unavailable) {
        m_feedback.closeRecordingWindow();
        m_keys.setShortcutActive(QStringLiteral("cancelRecording"), false);
        return;
    }
    logMessage("Paste confirmation unavailable; keeping the result available");
    if (m_feedback.recordingViewEnabled() && m_state.isMinimized()) {
        m_state.setDisplayState(ApplicationState::DisplayState::resultText);
        m_bus.post(notifications::showAuxPanel, true);
    }
}

} // namespace velm
