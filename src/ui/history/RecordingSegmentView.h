#pragma once

#include "history/HistorySegment.h"
#include "history/Recording.h"
#include "ui/dialogs/SpeakerEditorModal.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>
#include "ui/kit/WidgetBase.h"

namespace velm {

class HistoryManager;
class RecordingPlaybackManager;
class SegmentRow;

/// A recording's transcript as timed speaker blocks that follow playback. A
/// tap on a block plays this recording from the block's start; the playing
/// block and piece are marked only while the shared player holds this
/// recording. In the reading view it keeps the playing block centred in the
/// scroll area around it. Main thread only.
class RecordingSegmentView : public WidgetBase {
    Q_OBJECT
public:
    RecordingSegmentView(Recording recording, std::vector<HistorySegment> segments, bool scrollsToPlayingSegment,
                         RecordingPlaybackManager& playback, HistoryManager& history, QWidget* parent = nullptr);
    /// A block asked for while the audio still loads is not played once the view is gone.
    ~RecordingSegmentView() override;

    const QList<SegmentRow*>& rows() const { return m_rows; }
    /// The block marked as playing, if any.
    std::optional<qsizetype> playingBlock() const { return m_playingBlock; }
    /// Plays this recording from block `index`'s start, loading it first
    /// when the player holds another one.
    void playBlock(qsizetype index);
    void openSpeakerEditor();
    SpeakerEditorModal* speakerEditor() const { return m_editor; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    void followPlayback();
    void scrollToRow(SegmentRow* row);

    Recording m_recording;
    std::vector<HistorySegment> m_segments;
    bool m_scrollsToPlayingSegment;
    bool m_awaitingPlay = false;
    RecordingPlaybackManager& m_playback;
    HistoryManager& m_history;
    QList<SegmentRow*> m_rows;
    QList<qint64> m_speakerNumbers;
    std::optional<qsizetype> m_playingBlock;
    QPointer<SpeakerEditorModal> m_editor;
};

} // namespace velm
