#pragma once

#include "ui/meeting/transcript/MeetingSpeakerSamples.h"
#include "ui/meeting/transcript/TranscriptSpeakerNaming.h"

#include <QHash>
#include <QTextLayout>
#include <QWidget>

#include <optional>
#include <utility>
#include "ui/kit/WidgetBase.h"

namespace velm {

class PlainInputField;

/// What the speaker labeller's cards show of the meeting.
struct SpeakerLabellerInput {
    MeetingPhase phase = MeetingPhase::idle;
    std::vector<MeetingTranscriptSegment> segments;
    double duration = 0;
    QHash<qint64, QString> speakerNames;
    std::optional<std::pair<double, double>> sampleRange; ///< The excerpt playing now.
    std::optional<double> samplePlayhead;
    bool readOnly = false;
};

/// One speaker of the labeller: an excerpt drawn as a transcript row, a
/// play button, "Another sample" and the speaker's name to rename. Main
/// thread only.
class MeetingSpeakerSampleCard : public WidgetBase {
    Q_OBJECT
public:
    MeetingSpeakerSampleCard(MeetingSpeakerSamples speaker, QWidget* parent = nullptr);

    void setSpeaker(MeetingSpeakerSamples speaker);
    void setInput(const SpeakerLabellerInput* input);
    qint64 speakerIndex() const { return m_speaker.id; }
    int sampleIndex() const { return m_sampleIndex; }
    const MeetingSpeakerSample& shownSample() const;
    bool isPlaying() const;
    bool isPlayable() const;
    bool offersAnotherSample() const;
    QString name() const;
    QString playButtonLabel() const;

    QRect playButtonRect() const;
    QRect anotherSampleRect() const;
    QRect nameRect() const;

    /// The buttons' and the name's actions.
    void togglePlayback();
    void showAnotherSample();
    void beginRename();
    PlainInputField* namingField() const { return m_namingField; }

    /// The height of the card of `speaker` showing excerpt `sampleIndex`
    /// at `width`, before the card is built.
    static int heightFor(const MeetingSpeakerSamples& speaker, int sampleIndex, int width);
    static constexpr int kMinimumWidth = 200;

    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;

signals:
    void toggleSampleRequested(double start, double end);
    void stopSampleRequested();
    void renameRequested(qint64 speakerIndex, const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect rowRect() const;
    void finishNaming(bool commit);

    MeetingSpeakerSamples m_speaker;
    const SpeakerLabellerInput* m_input = nullptr;
    int m_sampleIndex = 0;
    TranscriptSpeakerNaming m_naming;
    QString m_namingLabel;
    PlainInputField* m_namingField = nullptr;
    mutable QTextLayout m_layout;
};

} // namespace velm
