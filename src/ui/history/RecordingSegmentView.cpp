/*
 * Shows a recording's segments as a column of rows, plays from a tapped row and marks the row and
 * piece at the shared player's position. Rows are built once in the constructor, so one index
 * names the same block in m_segments and m_rows for the view's whole life. A tap runs playBlock,
 * which hands over to a coroutine that loads the recording if needed and then plays. Marking never
 * happens there: the manager's signals call followPlayback, which reads the position afresh and
 * works out the block from it.
 */
#include "ui/history/RecordingSegmentView.h"

#include "history/HistoryManager.h"
#include "history/RecordingMetadata.h"
#include "history/RecordingPlaybackManager.h"
#include "ui/dialogs/SpeakerEditorModal.h"
#include "ui/history/SegmentRow.h"
#include "ui/history/SegmentTimeline.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace velm {

namespace {

/// Loads and plays from a block's start. Either side may be destroyed while
/// the audio is being decoded: a gone view plays nothing, a gone manager is
/// never touched again.
QCoro::Task<void> prepareAndPlay(QPointer<RecordingPlaybackManager> playback, QPointer<QObject> requester,
                                 Recording recording, float start)
{
    // Preparing is skipped when the player already holds this recording, so a tap on another block
    // just moves on to play. Both pointers are checked again after the wait because either object
    // may have gone meanwhile.
    if (playback->currentRecordingID() != recording.id) {
        auto preparing = playback->prepare(recording);
        co_await preparing;
        if (!playback || !requester)
            co_return;
    }
    auto playing = playback->play(start);
    co_await playing;
}

} // namespace

RecordingSegmentView::RecordingSegmentView(Recording recording, std::vector<HistorySegment> segments,
                                           bool scrollsToPlayingSegment, RecordingPlaybackManager& playback,
                                           HistoryManager& history, QWidget* parent)
    : WidgetBase(parent), m_recording(std::move(recording)), m_segments(std::move(segments)),
      m_scrollsToPlayingSegment(scrollsToPlayingSegment), m_playback(playback), m_history(history)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    m_speakerNumbers = SegmentTimeline::allSpeakerNumbers(m_segments);
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        auto* row = new SegmentRow(m_recording, m_segments[i], m_speakerNumbers, this);
        connect(row, &SegmentRow::tapped, this, [this, i] { playBlock(qsizetype(i)); });
        connect(row, &SegmentRow::speakerTapped, this, &RecordingSegmentView::openSpeakerEditor);
        column->addWidget(row);
        m_rows << row;
    }
    // Time, activity and a change of recording all lead to the same handler, which derives
    // everything from the manager's present state, so the order in which the signals arrive does
    // not matter.
    connect(&m_playback, &RecordingPlaybackManager::playbackTimeChanged, this, &RecordingSegmentView::followPlayback);
    connect(&m_playback, &RecordingPlaybackManager::playbackActiveChanged, this, &RecordingSegmentView::followPlayback);
    connect(&m_playback, &RecordingPlaybackManager::currentRecordingChanged, this,
            &RecordingSegmentView::followPlayback);
    // Marks the right block at once when the view is built while its recording is already playing.
    followPlayback();
}

RecordingSegmentView::~RecordingSegmentView()
{
    // The manager starts a play asked for during loading once the audio is
    // in; nobody would see it, so it is withdrawn.
    if (m_awaitingPlay && !m_playback.hasPlayer() && m_playback.currentRecordingID() == m_recording.id)
        m_playback.pause();
}

void RecordingSegmentView::playBlock(qsizetype index)
{
    if (index < 0 || index >= qsizetype(m_segments.size()))
        return;
    const float start = m_segments[std::size_t(index)].start;
    // Remembers that this play was asked for before there was a player; the destructor needs it to
    // tell a pending play of this view from one begun elsewhere.
    m_awaitingPlay = !m_playback.hasPlayer();
    // A start that is NaN, infinite or negative becomes 0, so -0.4 plays from the beginning. The
    // recording is copied into the coroutine and does not depend on this view living on.
    QCoro::connect(prepareAndPlay(&m_playback, this, m_recording, std::isfinite(start) ? qMax(start, 0.f) : 0.f), this,
                   [] {});
}

void RecordingSegmentView::openSpeakerEditor()
{
    // The pointer clears itself when the dialog is deleted on close, so a second tap opens no
    // second editor, yet a later one works again.
    if (m_editor)
        return;
    QList<qint64> distinct = m_speakerNumbers;
    // std::unique drops only neighbouring duplicates, hence the sort first: 2, 1, 2 becomes 1, 2,
    // 2 and then 1, 2.
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const auto stored = m_recording.metadata ? m_recording.metadata->speakers : std::vector<RecordingSpeaker>{};
    m_editor = new SpeakerEditorModal(stored, distinct, m_speakerNumbers, window());
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    HistoryManager* history = &m_history;
    const Recording recording = m_recording;
    // The manager is the context and the recording is captured by copy, so names saved in the
    // dialog are stored even if this view is destroyed before the dialog.
    connect(m_editor, &SpeakerEditorModal::saved, history, [history, recording](const QMap<qint64, QString>& names) {
        QCoro::connect(history->updateSpeakerNames(recording, names), history, [](bool) {});
    });
    m_editor->open();
}

void RecordingSegmentView::followPlayback()
{
    // The shared player may hold another recording: its position says
    // nothing about this one's blocks.
    const bool holdsThis = m_playback.currentRecordingID() == m_recording.id;
    const float position = float(m_playback.playbackTime());
    // A position above 0 keeps the block marked while paused part-way; paused at 0, nothing is
    // marked.
    const bool playing = holdsThis && (m_playback.playbackActive() || position > 0);
    const std::optional<qsizetype> block = playing ? SegmentTimeline::blockIndexAt(m_segments, position) : std::nullopt;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const bool isPlayingBlock = block == i;
        m_rows[i]->setPlayingPiece(
            isPlayingBlock ? SegmentTimeline::pieceIndexAt(m_segments[std::size_t(i)], position, true) : std::nullopt);
    }
    // Scrolling happens only when the block changes, so the reader can scroll freely while one
    // block plays.
    const bool changed = block != m_playingBlock;
    m_playingBlock = block;
    if (changed && block && m_scrollsToPlayingSegment)
        scrollToRow(m_rows.value(*block));
}

void RecordingSegmentView::scrollToRow(SegmentRow* row)
{
    if (!row)
        return;
    QWidget* ancestor = parentWidget();
    QScrollArea* area = nullptr;
    while (ancestor && !area) {
        area = qobject_cast<QScrollArea*>(ancestor);
        ancestor = ancestor->parentWidget();
    }
    if (!area || !area->widget())
        return;
    // Puts the row's middle at the viewport's middle: a middle at 900 in a viewport 600 high gives
    // 900 - 300 = 600, then kept within the bar's range.
    const QPoint inContent = row->mapTo(area->widget(), QPoint(0, row->height() / 2));
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(qBound(bar->minimum(), inContent.y() - area->viewport()->height() / 2, bar->maximum()));
}

int RecordingSegmentView::heightForWidth(int width) const
{
    return layout() ? layout()->totalHeightForWidth(width) : -1;
}

} // namespace velm
