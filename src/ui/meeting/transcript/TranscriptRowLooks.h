#pragma once

#include "ui/meeting/transcript/TranscriptLineModel.h"
#include "ui/meeting/transcript/TranscriptReveal.h"
#include "ui/meeting/transcript/TranscriptRowPainter.h"

#include <QHash>
#include <QSet>

#include <optional>

class QPalette;

namespace velm {

/// How each row looks at a moment of the motion clock: colours, runs and
/// the values of its animations (the live draft typing in, the chunk fade,
/// the entrance, the dimming of upcoming blocks, the fading tint of the
/// block that stopped playing and the list's fade back in after a search).
/// Main thread only.
class TranscriptRowLooks {
public:
    /// The seconds the list hides before it fades back in after a cleared search.
    static constexpr double kRestoreHiddenSeconds = 0.08;
    static constexpr double kRestoreFadeSeconds = 0.6;

    /// The live draft and the last chunk of the newly shown lines.
    void trackDraftAndChunk(const TranscriptLineModel& model, bool animationsOff, double now);
    /// Which blocks are upcoming during playback; a change fades in.
    void trackUpcoming(const TranscriptLineModel& model, bool reduceMotion, double now);
    void startEntrances(const TranscriptLineModel::Update& update, double now);
    /// Block `stopped` stopped playing and `playing` plays now.
    void playingChanged(std::optional<qint64> stopped, std::optional<qint64> playing, bool reduceMotion, double now);
    /// The displayed search changed: a cleared one hides the list and fades
    /// it back in, any other change shows it at once.
    void searchDisplayChanged(bool cleared, bool reduceMotion, double now);

    /// Ends the animations that have run their course.
    void tick(double now);
    bool isAnimating(double now) const;
    /// The rows whose look alone changes now (the live draft typing in, a
    /// chunk fading in) while nothing else in the list moves; none when more
    /// of the list moves than those rows.
    std::optional<QList<qint64>> rowsAloneAnimating(double now) const;
    /// While only rows entering (and the chunk and draft rows) move, the
    /// rows that move: what is drawn above the first of them stays as it
    /// is. None when more of the list moves.
    std::optional<QList<qint64>> rowsMovingFromTheirPlace(double now) const;
    double listOpacity(double now) const;

    /// What the row of `line`, at `index` of the visible lines, draws.
    struct Context {
        const TranscriptLineModel* model = nullptr;
        const QPalette* palette = nullptr;
        std::optional<qint64> namingRowID;
        bool reduceMotion = false;
        double now = 0;
    };
    TranscriptRowLook look(const TranscriptLine& line, qsizetype index, const Context& context) const;

private:
    struct DraftReveal {
        qint64 id = -1;
        std::optional<QString> presentedText;
        TranscriptRevealPlan plan;
        double startedAt = 0;
    };
    struct ChunkFade {
        qint64 id = -1;
        QString previousText;
        bool hasPresented = false;
        qsizetype stableLength = 0;
        double startedAt = 0;
    };

    double m_restoreStartedAt = -1; ///< A cleared search's fade back in.
    QHash<qint64, double> m_entranceStarts;
    DraftReveal m_draft;
    ChunkFade m_chunk;
    std::optional<qint64> m_tintFadingID; ///< The block that stopped playing.
    double m_tintFadeStart = -1;
    QSet<qint64> m_upcomingIDs;              ///< Blocks drawn dimmed.
    bool m_upcomingPrimed = false;           ///< A transcript has been shown.
    QHash<qint64, double> m_upcomingChanges; ///< When a block's dimming last changed.
};

} // namespace velm
