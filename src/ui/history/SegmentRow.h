#pragma once

#include "history/HistorySegment.h"
#include "history/Recording.h"

#include <QList>
#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

class QLabel;

namespace velm {

class HighlightedText;

/// One timed speaker block: its start time, the speaker's name (a tap on it
/// names the speakers) and its pieces, the playing one coloured. Names and
/// texts are plain text. Main thread only.
class SegmentRow : public WidgetBase {
    Q_OBJECT
public:
    SegmentRow(const Recording& recording, HistorySegment segment, const QList<qint64>& allSpeakerNumbers,
               QWidget* parent = nullptr);

    const HistorySegment& segment() const { return m_segment; }
    /// The piece being played; none colours nothing.
    void setPlayingPiece(std::optional<qsizetype> piece);
    std::optional<qsizetype> playingPiece() const { return m_playingPiece; }

    QLabel* timeLabel() const { return m_time; }
    QLabel* speakerLabel() const { return m_speaker; }
    HighlightedText* text() const { return m_text; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void tapped();
    void speakerTapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyPieces();

    HistorySegment m_segment;
    std::optional<qsizetype> m_playingPiece;
    QLabel* m_time;
    QLabel* m_speaker = nullptr;
    HighlightedText* m_text;
};

} // namespace velm
