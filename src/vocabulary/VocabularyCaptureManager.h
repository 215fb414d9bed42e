#pragma once

#include "vocabulary/CapturePlatform.h"
#include "vocabulary/CorrectionLanguageStrategy.h"

#include <QObject>

#include <functional>
#include <memory>

namespace velm {

class JapaneseTokenizer;
class SettingsManager;
class SpellChecker;

/// Watches the field a dictation was pasted into for a short while and learns
/// the one word the user corrects there. At most one session at a time; main
/// thread only. Logs lengths and decisions, never the pasted or field text.
class VocabularyCaptureManager : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        CapturePlatform& platform;
        CaptureClock& clock;
        SpellChecker& spelling;
        JapaneseTokenizer& tokenizer;
        SettingsManager& settings;
        /// The "autoVocabCaptureEnabled" switch, read at every start.
        std::function<bool()> isEnabled;
    };

    static constexpr int snapshotIntervalMilliseconds = 400;
    static constexpr qint64 sessionLimitMilliseconds = 30000;
    static constexpr int inputMethodWaitMilliseconds = 400;
    /// Reads of the field right after the paste before it counts as
    /// unreadable: a toolkit busy with the paste answers late.
    static constexpr int firstReadAttempts = 3;

    explicit VocabularyCaptureManager(Dependencies dependencies, QObject* parent = nullptr);
    ~VocabularyCaptureManager() override;

    /// Right after a completed paste into `target`; `language` is the mode's
    /// language code ("auto" asks for the text's dominant language).
    void startSession(const QString& pastedText, const CaptureTarget& target, const QString& language);
    /// Ends the session without learning anything.
    void endSession(const QString& reason = {});
    bool hasSession() const { return m_session != nullptr; }

    /// Return or keypad Enter pressed; `modified` when Shift, Control, Alt or Super was held.
    void handleReturnKey(bool modified);
    /// Another application became active.
    void handleApplicationActivated();

    /// Whether a text read after a Return under an input method shows a submit.
    static bool looksFinalized(const std::optional<QString>& snapshot, const std::optional<QString>& current);

private:
    struct Session {
        quint64 id = 0;
        QString pastedText;
        CaptureTarget target;
        std::optional<QString> lastSnapshot;
        qint64 startMilliseconds = 0;
        std::shared_ptr<const CorrectionLanguageStrategy> strategy;
        QString strategyName;
    };

    std::shared_ptr<const CorrectionLanguageStrategy> strategyFor(const QString& language, QString& name) const;
    void readFirstSnapshot(quint64 generation, std::unique_ptr<Session> session, int attemptsLeft);
    void beginSession(std::unique_ptr<Session> session, const QString& text);
    void snapshotTick();
    void settleAfterInputMethod(quint64 sessionId, std::optional<QString> snapshot);
    void submit(const QString& reason);
    void endWithoutReturn(const QString& reason);
    void evaluate(const Session& session);
    /// The session still running with this id, else null.
    Session* sessionWithId(quint64 id) const;

    Dependencies m_dependencies;
    std::unique_ptr<Session> m_session;
    quint64 m_nextSessionId = 1;
    /// Bumped by every start and end so that a start whose read answers late
    /// does not revive a session that was replaced or ended meanwhile.
    quint64 m_generation = 0;
    bool m_tickReadPending = false;
};

} // namespace velm
