#pragma once

#include "meeting/session/MeetingSession.h"
#include "ui/history/RecordingDetailsSheet.h"
#include "ui/meeting/notes/MeetingLockOverlay.h"
#include "ui/meeting/transcript/MeetingSpeakerSampleCard.h"

#include <QPointer>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;

#include <optional>

namespace velm {

class MeetingSpeakerLabeller;
class MeetingTranscriptToolsStrip;
class MeetingViewModel;
class TranscriptView;

/// The transcript panel of the meeting window: the transcript, and over it
/// the page the model's panel tab asks for (the speaker labeller, or the
/// recording's details). The transcript stays mounted, hidden and inert,
/// while another page is shown, so its place and state survive. It reads
/// the model and sends every intent back to it. Main thread only.
class MeetingTranscriptPanel : public WidgetBase {
    Q_OBJECT
public:
    /// `details`: the services the recording-information page is built
    /// with; none, and the information tab keeps showing the transcript.
    /// `clock` times the dim and the flash of a locked meeting.
    MeetingTranscriptPanel(MeetingViewModel& model, std::optional<RecordingDetailsSheet::Dependencies> details,
                           QWidget* parent = nullptr, MeetingLockOverlay::Clock clock = {});
    ~MeetingTranscriptPanel() override;

    void setReadOnly(bool readOnly);
    void setReduceMotion(bool reduceMotion);

    TranscriptView& transcriptView() const { return *m_transcript; }
    MeetingSpeakerLabeller& speakersPage() const { return *m_speakers; }
    /// The recording-information page while it is shown, else none.
    RecordingDetailsSheet* infoPage() const;
    const MeetingLockOverlay& lockOverlay() const { return *m_overlay; }
    /// The band behind the transcript's buttons; none when the list has no buttons.
    const MeetingTranscriptToolsStrip* toolsStrip() const { return m_toolsStrip; }
    /// Whether the transcript is the page in view.
    bool showsTranscript() const;

    /// What of a meeting read bounded is not shown, and why it stays as it
    /// is; empty when nothing is left out.
    static QString leftOutText(qint64 segments, qint64 speakers, qint64 attendees);
    /// The line under the transcript that says so.
    const QLabel& leftOutLine() const { return *m_leftOut; }

    /// The panel's own background over the window colour: the inline
    /// panel's tint, which the dimming paints with.
    static QColor background(const QColor& window, bool dark);

signals:
    /// "Relabel all speakers" from a block's menu; the window's owner runs it.
    void relabelAllRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void feedTranscript();
    void feedSpeakers();
    void showPage();
    void placePages();
    void tintOverlay();
    /// A meeting whose transcript or speakers were read bounded cannot have
    /// them changed: what was left out would be lost.
    bool listsReadBounded() const;
    std::optional<Speaker> speakerWithIndex(qint64 index) const;

    MeetingViewModel& m_model;
    std::optional<RecordingDetailsSheet::Dependencies> m_details;
    TranscriptView* m_transcript = nullptr;
    MeetingLockOverlay* m_overlay = nullptr;
    MeetingTranscriptToolsStrip* m_toolsStrip = nullptr;
    MeetingSpeakerLabeller* m_speakers = nullptr;
    QLabel* m_leftOut = nullptr;
    QPointer<RecordingDetailsSheet> m_info;
    SpeakerLabellerInput m_speakersInput;
    bool m_fedTranscript = false;
    bool m_fedSpeakers = false;
    bool m_speakersStale = false;
    bool m_transcriptHeld = false;
    bool m_speakersHeld = false;
    bool m_readOnly = false;
    bool m_reduceMotion = false;
};

} // namespace velm
