#pragma once

#include "ui/meeting/transcript/MeetingSpeakerSampleCard.h"

#include <QMap>
#include <QWidget>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace velm {

/// The "Assign speakers" page: one card per speaker of the meeting with an
/// excerpt to listen to and a name to change. The cards keep their excerpt
/// index across rebuilds; intents go out as signals. Main thread only.
class MeetingSpeakerLabeller : public QWidget {
    Q_OBJECT
public:
    explicit MeetingSpeakerLabeller(QWidget* parent = nullptr);
    /// A page closed while an excerpt plays stops it: nothing would be
    /// left on screen to stop it from.
    ~MeetingSpeakerLabeller() override;

    void setInput(SpeakerLabellerInput input);
    QList<MeetingSpeakerSampleCard*> cards() const;
    QString infoText() const;
    bool showsEmptyText() const;

signals:
    void backRequested();
    void toggleSampleRequested(double start, double end);
    void stopSampleRequested();
    void renameRequested(qint64 speakerIndex, const QString& name);

protected:
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateBackIcon();

    SpeakerLabellerInput m_input;
    std::vector<MeetingTranscriptSegment> m_sampledSegments;
    double m_sampledDuration = -1;
    QMap<qint64, MeetingSpeakerSampleCard*> m_cards;
    QToolButton* m_back;
    QLabel* m_info;
    QLabel* m_empty;
    QScrollArea* m_scroll;
    QVBoxLayout* m_cardsLayout;
};

} // namespace velm
