/*
 * Follows one input field after a paste and passes its text to a correction detector once the user
 * submits or leaves. A start picks a language strategy and reads the field; only a successful read
 * installs the session and its repeating tick, which keeps refreshing the last snapshot. Return,
 * lost focus, the time limit and an application switch copy the session, end it and then work on
 * the copy. Platform answers arrive in callbacks, so each one first checks that the manager still
 * exists and, where the running session matters, that its generation or id is still current.
 */
#include "vocabulary/VocabularyCaptureManager.h"

#include "vocabulary/AlphabeticCorrectionStrategy.h"
#include "vocabulary/CaptureLog.h"
#include "vocabulary/CorrectionDetector.h"
#include "vocabulary/CorrectionLanguageTable.h"
#include "vocabulary/CorrectionLearner.h"
#include "vocabulary/JapaneseCorrectionStrategy.h"

#include <QPointer>

namespace velm {

namespace {

// Works as an allow list: a role not named here makes startSession refuse the field.
bool isReadableInputRole(CaptureFieldRole role)
{
    return role == CaptureFieldRole::textField || role == CaptureFieldRole::textArea ||
           role == CaptureFieldRole::comboBox;
}

QString characterCount(const QString& text)
{
    return QString::number(GraphemeText(text).size());
}

} // namespace

VocabularyCaptureManager::VocabularyCaptureManager(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies))
{
}

VocabularyCaptureManager::~VocabularyCaptureManager()
{
    // The repeating timer runs only while a session is installed. The clock is held by reference,
    // so it must outlive the manager.
    if (m_session)
        m_dependencies.clock.stopRepeating();
}

// Returns null and leaves `name` untouched when the table has no choice for the language;
// otherwise `name` is set for the log along with the strategy.
std::shared_ptr<const CorrectionLanguageStrategy> VocabularyCaptureManager::strategyFor(const QString& language,
                                                                                        QString& name) const
{
    const auto choice = correctionLanguageChoice(language);
    if (!choice)
        return nullptr;
    if (choice->kind == CorrectionStrategyKind::japanese) {
        name = QStringLiteral("JapaneseCorrectionStrategy");
        return std::make_shared<JapaneseCorrectionStrategy>(m_dependencies.tokenizer);
    }
    name = QStringLiteral("AlphabeticCorrectionStrategy");
    return std::make_shared<AlphabeticCorrectionStrategy>(
        m_dependencies.spelling, choice->alphabetic.spellCheckLanguage, choice->alphabetic.capitalizesCommonNouns);
}

void VocabularyCaptureManager::startSession(const QString& pastedText, const CaptureTarget& target,
                                            const QString& language)
{
    // Comes before the enabled check, so a start with the feature switched off still ends the
    // running session. It also makes a first read that is still outstanding stale.
    endSession(QStringLiteral("new session starting"));
    if (!m_dependencies.isEnabled || !m_dependencies.isEnabled())
        return;
    captureLog(QStringLiteral("startSession: pasted=%1 chars").arg(characterCount(pastedText)));

    QString detected = language;
    if (language == u"auto")
        detected = m_dependencies.platform.dominantLanguage(pastedText).value_or(QString());
    QString strategyName;
    auto strategy = strategyFor(detected, strategyName);
    if (!strategy) {
        captureLog(QStringLiteral("rejected: language '%1' has no supported correction strategy").arg(language));
        return;
    }
    // Password fields and web areas are refused before any text is read.
    if (!isReadableInputRole(target.role)) {
        captureLog(QStringLiteral("rejected: element role '%1' is not a readable input field").arg(target.roleName));
        return;
    }
    auto session = std::make_unique<Session>();
    session->pastedText = pastedText;
    session->target = target;
    session->strategy = std::move(strategy);
    session->strategyName = strategyName;
    readFirstSnapshot(++m_generation, std::move(session), firstReadAttempts);
}

void VocabularyCaptureManager::readFirstSnapshot(quint64 generation, std::unique_ptr<Session> session, int attemptsLeft)
{
    // Copied out because `session` is moved into the holder before the target is passed to
    // readText.
    const CaptureTarget target = session->target;
    QPointer<VocabularyCaptureManager> self(this);
    // The callback is a std::function, so the session travels in a shared
    // holder; only the callback of this read takes it out.
    auto holder = std::make_shared<std::unique_ptr<Session>>(std::move(session));
    m_dependencies.platform.readText(target, [self, generation, holder, attemptsLeft](std::optional<QString> text) {
        // An empty holder means that an earlier call of this callback has already taken the
        // session.
        if (!self || self->m_generation != generation || !*holder)
            return;
        // An empty field is a successful read, so a session can start on it; only a missing answer
        // uses up an attempt.
        if (text) {
            self->beginSession(std::move(*holder), *text);
            return;
        }
        // The attempts count down 3, 2, 1, and a failure at 1 gives up. The retry keeps the same
        // generation, so a start or end in between cancels it too.
        if (attemptsLeft > 1) {
            self->readFirstSnapshot(generation, std::move(*holder), attemptsLeft - 1);
            return;
        }
        captureLog(QStringLiteral("rejected: focused element text is unreadable"));
    });
}

void VocabularyCaptureManager::beginSession(std::unique_ptr<Session> session, const QString& text)
{
    session->id = m_nextSessionId++;
    session->lastSnapshot = text;
    session->startMilliseconds = m_dependencies.clock.nowMilliseconds();
    // Both names are copied because the session is moved into the member before the log line uses
    // them.
    const QString roleName = session->target.roleName;
    const QString strategyName = session->strategyName;
    m_session = std::move(session);
    m_tickReadPending = false;
    QPointer<VocabularyCaptureManager> self(this);
    m_dependencies.clock.startRepeating(snapshotIntervalMilliseconds, [self] {
        if (self)
            self->snapshotTick();
    });
    captureLog(QStringLiteral("session started: role=%1, initial field text %2 chars, strategy=%3")
                   .arg(roleName, characterCount(text), strategyName));
}

void VocabularyCaptureManager::endSession(const QString& reason)
{
    // Bumped even when no session is installed, since a first read may still be on its way and
    // must not start one afterwards.
    ++m_generation;
    if (!m_session)
        return;
    captureLog(QStringLiteral("session ended: ") + (reason.isEmpty() ? QStringLiteral("unspecified") : reason));
    m_dependencies.clock.stopRepeating();
    m_session.reset();
    // A read that never answered must not block the ticks of the next session.
    m_tickReadPending = false;
}

// Callbacks hold an id and not a pointer because the session may be destroyed before they run. The
// id counter only grows, so an old id does not match a newer session.
VocabularyCaptureManager::Session* VocabularyCaptureManager::sessionWithId(quint64 id) const
{
    return m_session && m_session->id == id ? m_session.get() : nullptr;
}

void VocabularyCaptureManager::snapshotTick()
{
    if (!m_session)
        return;
    // Checked before the pending flag, so a field that never answers cannot keep the session open.
    // The comparison is strict: with ticks exactly 400 ms apart, the one at 30000 ms still reads
    // and the one at 30400 ms ends the session.
    if (m_dependencies.clock.nowMilliseconds() - m_session->startMilliseconds > sessionLimitMilliseconds) {
        endWithoutReturn(QStringLiteral("30s timeout"));
        return;
    }
    // A field that has not answered yet is not asked again.
    if (m_tickReadPending)
        return;
    // Stays set across both the focus read and the text read, which together count as one
    // outstanding request.
    m_tickReadPending = true;
    const quint64 id = m_session->id;
    QPointer<VocabularyCaptureManager> self(this);
    m_dependencies.platform.readFocus(m_session->target, [self, id](bool focused) {
        if (!self || !self->sessionWithId(id))
            return;
        Session& session = *self->m_session;
        if (!focused) {
            self->m_tickReadPending = false;
            self->endWithoutReturn(QStringLiteral("focus left the field"));
            return;
        }
        self->m_dependencies.platform.readText(session.target, [self, id](std::optional<QString> text) {
            if (!self || !self->sessionWithId(id))
                return;
            self->m_tickReadPending = false;
            // Keeps the previous snapshot when the field is unreadable or empty. If submitting
            // clears the field, evaluate can then fall back to the text that was there before.
            if (!text || text->isEmpty())
                return;
            Session& current = *self->m_session;
            if (current.lastSnapshot != text)
                captureLog(QStringLiteral("snapshot updated: %1 chars").arg(characterCount(*text)));
            current.lastSnapshot = text;
        });
    });
}

void VocabularyCaptureManager::handleReturnKey(bool modified)
{
    if (!m_session)
        return;
    if (modified) {
        captureLog(QStringLiteral("ignored modified Return (newline, not submit)"));
        return;
    }
    const quint64 id = m_session->id;
    QPointer<VocabularyCaptureManager> self(this);
    m_dependencies.platform.readJapaneseInputMode([self, id](bool japanese) {
        // The session may have ended while the input method answered.
        if (!self || !self->sessionWithId(id))
            return;
        if (!japanese) {
            captureLog(QStringLiteral("Return detected, evaluating submission"));
            self->submit(QStringLiteral("submit"));
            return;
        }
        captureLog(
            QStringLiteral("Return detected with a Japanese IME composing mode active; waiting to see what it did"));
        // Copied now because ticks go on during the wait and may replace lastSnapshot with the
        // text after the Return. Comparing against that would make an ongoing composition look
        // unchanged, and so submitted.
        const std::optional<QString> snapshot = self->m_session->lastSnapshot;
        self->m_dependencies.clock.callAfter(inputMethodWaitMilliseconds, [self, id, snapshot] {
            if (self)
                self->settleAfterInputMethod(id, snapshot);
        });
    });
}

// A cleared or unreadable field counts as submitted, and so does text that is unchanged or gained
// exactly one trailing newline. With the snapshot "abc", both "abc" and "abc\n" give true, while
// "abcd" gives false.
bool VocabularyCaptureManager::looksFinalized(const std::optional<QString>& snapshot,
                                              const std::optional<QString>& current)
{
    if (!current || current->isEmpty())
        return true;
    if (!snapshot)
        return false;
    return *current == *snapshot || *current == *snapshot + u'\n';
}

void VocabularyCaptureManager::settleAfterInputMethod(quint64 sessionId, std::optional<QString> snapshot)
{
    // Only the session the Return was pressed in; a newer one is left alone.
    Session* session = sessionWithId(sessionId);
    if (!session)
        return;
    QPointer<VocabularyCaptureManager> self(this);
    m_dependencies.platform.readText(session->target, [self, sessionId, snapshot](std::optional<QString> text) {
        if (!self || !self->sessionWithId(sessionId))
            return;
        if (looksFinalized(snapshot, text)) {
            captureLog(
                QStringLiteral("the field looks finalized rather than still composing; evaluating the submission"));
            self->submit(QStringLiteral("submit (after IME settled)"));
        } else {
            captureLog(QStringLiteral(
                "the Enter was consumed by the IME (candidate selection or composing); session stays open"));
        }
    });
}

void VocabularyCaptureManager::submit(const QString& reason)
{
    if (!m_session)
        return;
    // The session ends before the focus answer arrives, so the callback needs its own copy. Ending
    // first also means that a second Return finds nothing to submit.
    const Session copy = *m_session;
    endSession(reason);
    QPointer<VocabularyCaptureManager> self(this);
    m_dependencies.platform.readFocus(copy.target, [self, copy](bool focused) {
        if (!self)
            return;
        if (focused)
            self->evaluate(copy);
        else
            captureLog(QStringLiteral("no capture: focus was not on the session field at submit"));
    });
}

void VocabularyCaptureManager::endWithoutReturn(const QString& reason)
{
    if (!m_session) {
        endSession(reason);
        return;
    }
    // Copied before endSession destroys the original. Unlike submit, this path evaluates without
    // asking for focus, which has often moved away by now.
    const Session copy = *m_session;
    endSession(reason);
    captureLog(
        QStringLiteral("ending without a Return; evaluating the last snapshot before giving up (%1)").arg(reason));
    evaluate(copy);
}

void VocabularyCaptureManager::handleApplicationActivated()
{
    // Without an installed session nothing is ended, so a first read that is still outstanding
    // stays valid across the switch.
    if (m_session)
        endWithoutReturn(QStringLiteral("app switched"));
}

void VocabularyCaptureManager::evaluate(const Session& session)
{
    QPointer<VocabularyCaptureManager> self(this);
    // The session is captured by value because the reference belongs to a caller that may have
    // returned before the answer comes.
    m_dependencies.platform.readText(session.target, [self, session](std::optional<QString> live) {
        if (!self)
            return;
        QString text;
        QString source;
        // A non-empty live read wins because it can hold edits made since the last tick, up to
        // about 400 ms of typing.
        if (live && !live->isEmpty()) {
            text = *live;
            source = QStringLiteral("live read");
        } else if (session.lastSnapshot) {
            text = *session.lastSnapshot;
            source = QStringLiteral("snapshot fallback");
        } else {
            captureLog(QStringLiteral("no capture: no field text available"));
            return;
        }
        captureLog(QStringLiteral("evaluating text from %1: %2 chars").arg(source, characterCount(text)));
        const auto result = detectCorrection(session.pastedText, text, *session.strategy);
        if (!result) {
            captureLog(QStringLiteral("no capture: detector found no vocabulary-worthy correction"));
            return;
        }
        learnCorrection(*result, self->m_dependencies.settings);
    });
}

} // namespace velm
