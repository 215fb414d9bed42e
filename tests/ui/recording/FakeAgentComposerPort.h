#pragma once

#include "ui/recording/AgentComposerPort.h"

namespace velm::test {

/// The agent session manager's composer fields, held in memory; counts what
/// the composer asks of it.
class FakeAgentComposerPort final : public AgentComposerPort {
public:
    QString draft;
    std::optional<ElicitationData> questions;
    int questionIndex = 0;
    QMap<int, QSet<QString>> answers;
    // Filled from the start, as is the focus index of 2 below, so a test can see whether the
    // composer really reset them.
    QSet<QString> selected{QStringLiteral("stale")};
    bool permission = false;
    int optionFocus = 2;
    QStringList attached;
    bool inlineActive = false;
    bool autoFocus = false;
    QString insertPrefix, insertSuffix;
    int announcements = 0;

    QString pendingMessage() const override { return draft; }
    void setPendingMessage(const QString& text) override
    {
        // Setting the same text again is silent, which keeps a listener that writes the draft back
        // from going round in circles.
        if (text == draft)
            return;
        draft = text;
        announce();
    }
    void updatePendingMessage(const QString& text) override
    {
        // Typing announces only when the draft turns from blank to not blank or back. From "" to
        // "h" it signals, from "h" to "hi" it does not, and from "hi" to spaces it does again.
        const bool blankChanged = draft.trimmed().isEmpty() != text.trimmed().isEmpty();
        draft = text;
        if (blankChanged)
            announce();
    }
    std::optional<ElicitationData> elicitation() const override { return questions; }
    int elicitationQuestionIndex() const override { return questionIndex; }
    void setElicitationQuestionIndex(int index) override
    {
        questionIndex = index;
        announce();
    }
    QMap<int, QSet<QString>> elicitationAnswers() const override { return answers; }
    void setElicitationAnswers(int index, const QSet<QString>& set) override
    {
        answers.insert(index, set);
        announce();
    }
    // Stored without a signal, unlike the answers above; the same goes for the focus index and the
    // dictation fields.
    void setSelectedOptions(const QSet<QString>& options) override { selected = options; }
    bool hasPermission() const override { return permission; }
    void setOptionFocusIndex(int index) override { optionFocus = index; }
    QStringList attachments() const override { return attached; }
    void setAttachments(const QStringList& paths) override
    {
        attached = paths;
        announce();
    }
    bool inlineDictationActive() const override { return inlineActive; }
    void setInlineDictationActive(bool active) override { inlineActive = active; }
    void setDictationInsertion(const QString& prefix, const QString& suffix) override
    {
        insertPrefix = prefix;
        insertSuffix = suffix;
    }
    // Can be taken once: the flag is handed out and cleared in one step, so a second call gives
    // false.
    bool takeAutoFocusInputOnAppear() override { return std::exchange(autoFocus, false); }

private:
    void announce()
    {
        ++announcements;
        emit changed();
    }
};

/// The engine's realtime controls, counted.
class CountingStreamControl final : public RealtimeStreamControl {
public:
    int clears = 0;
    int restarts = 0;
    int stops = 0;
    void clearRealtimeAccumulatedState() override { ++clears; }
    void restartRealtimeStream() override { ++restarts; }
    void stopRecording() override { ++stops; }
};

// Builds a question from labels alone; the second part of each option stays empty.
inline ElicitationQuestion question(QStringList labels, bool multiSelect = false)
{
    ElicitationQuestion q;
    q.question = QStringLiteral("Which?");
    for (const QString& label : labels)
        q.options.append({label, std::nullopt});
    q.multiSelect = multiSelect;
    return q;
}

} // namespace velm::test
