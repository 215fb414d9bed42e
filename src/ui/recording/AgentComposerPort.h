#pragma once

#include "agent/AgentRecords.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

/// What the recording window's reply composer reads and writes of the agent
/// session manager: the draft, the displayed question set and its answers,
/// the attachments and the inline-dictation flags. `changed` tells the
/// composer to re-read. Main thread only.
class AgentComposerPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QString pendingMessage() const = 0;
    /// Stores the draft and announces it when it differs.
    virtual void setPendingMessage(const QString& text) = 0;
    /// Stores the draft; announces it only when it turns blank or non-blank.
    virtual void updatePendingMessage(const QString& text) = 0;

    virtual std::optional<ElicitationData> elicitation() const = 0;
    virtual int elicitationQuestionIndex() const = 0;
    virtual void setElicitationQuestionIndex(int index) = 0;
    virtual QMap<int, QSet<QString>> elicitationAnswers() const = 0;
    virtual void setElicitationAnswers(int questionIndex, const QSet<QString>& answers) = 0;
    virtual void setSelectedOptions(const QSet<QString>& options) = 0;
    virtual bool hasPermission() const = 0;
    virtual void setOptionFocusIndex(int index) = 0;

    virtual QStringList attachments() const = 0;
    virtual void setAttachments(const QStringList& paths) = 0;

    virtual bool inlineDictationActive() const = 0;
    virtual void setInlineDictationActive(bool active) = 0;
    /// The draft around the point a finished (not streamed) dictation fills.
    virtual void setDictationInsertion(const QString& prefix, const QString& suffix) = 0;
    /// True once after the companion asked the field to take the focus.
    virtual bool takeAutoFocusInputOnAppear() = 0;

signals:
    void changed();
};

/// The engine operations inline dictation needs. Main thread only.
class RealtimeStreamControl {
public:
    virtual ~RealtimeStreamControl() = default;
    /// The engine forgets the streamed text so far; streaming goes on.
    virtual void clearRealtimeAccumulatedState() = 0;
    virtual void restartRealtimeStream() = 0;
    /// Ends a running recording (the submit key during a streamed reply).
    virtual void stopRecording() = 0;
};

} // namespace velm
