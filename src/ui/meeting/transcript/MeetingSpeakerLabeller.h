#pragma once

#include "ui/meeting/transcript/MeetingSpeakerSampleCard.h"

#include <QMap>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QScrollArea;
class QToolButton;

namespace velm {

/// The "Assign speakers" page: one card per speaker of the meeting with an
/// excerpt to listen to and a name to change. A card is built when it first
/// scrolls into view (a meeting may have many speakers) and kept from then
/// on, so it keeps its excerpt index across rebuilds; intents go out as
/// signals. Main thread only.
class MeetingSpeakerLabeller : public WidgetBase {
    Q_OBJECT
public:
    explicit MeetingSpeakerLabeller(QWidget* parent = nullptr);
    /// A page closed while an excerpt plays stops it: nothing would be
    /// left on screen to stop it from.
    ~MeetingSpeakerLabeller() override;

    void setInput(SpeakerLabellerInput input);
    /// The cards built so far, in speaker order.
    QList<MeetingSpeakerSampleCard*> cards() const;
    /// How many speakers the page lists (built or not): a list's budget at
    /// most, the rest counted on a line under the last card.
    int speakerCount() const { return int(m_speakers.size()); }
    /// "and 98000 more" past the budget, else empty.
    QString moreText() const;
    QString infoText() const;
    bool showsEmptyText() const;

signals:
    void backRequested();
    void toggleSampleRequested(double start, double end);
    void stopSampleRequested();
    void renameRequested(qint64 speakerIndex, const QString& name);

protected:
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateBackIcon();
    /// Sizes the list for the viewport's width, places the built cards and
    /// builds those that came into view.
    void placeCards();
    void placeCardsOnce();
    MeetingSpeakerSampleCard* buildCard(const MeetingSpeakerSamples& speaker);

    SpeakerLabellerInput m_input;
    std::vector<MeetingTranscriptSegment> m_sampledSegments;
    double m_sampledDuration = -1;
    std::vector<MeetingSpeakerSamples> m_speakers;
    QMap<qint64, MeetingSpeakerSampleCard*> m_cards;
    QWidget* m_content;
    bool m_placing = false;
    bool m_placeAgain = false; ///< The viewport changed while the cards were placed.
    QToolButton* m_back;
    QLabel* m_info;
    QLabel* m_empty;
    QLabel* m_more;
    QScrollArea* m_scroll;
};

} // namespace velm
