#pragma once

#include "ui/meeting/transcript/TranscriptAccessibleRows.h"
#include "ui/meeting/transcript/TranscriptBlockMenu.h"
#include "ui/meeting/transcript/TranscriptLines.h"
#include "ui/meeting/transcript/TranscriptSpeakerNaming.h"
#include "ui/meeting/transcript/TranscriptUpdatePlanner.h"
#include "ui/meeting/transcript/TranscriptViewInput.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace velm {

/// The transcript as the list shows it, as plain data: the blocks to show
/// (rebuilt from each new input through the update planner), those the
/// displayed search keeps and its matches, the speakers' labels and the
/// inline renames. Main thread only.
class TranscriptLineModel {
public:
    /// What one new input changed, for the list to act on.
    struct Update {
        TranscriptUpdatePlanner::Step step;
        QList<qint64> entering; ///< Blocks that start their entrance (one already entering goes on).
        QList<qint64> rising;   ///< Rows a rewrite inserts, rising in afresh.
        bool queryChanged = false;
        bool searchOpenChanged = false;
        bool seekPulsed = false;
        /// A search was displayed before or is now: the list's fade back in
        /// starts over or ends.
        bool searchDisplayTouched = false;
        bool searchCleared = false; ///< The displayed search was cleared.
        /// The search result counts to report, in order.
        QList<int> resultCounts;
        /// The visible lines are the ones made ahead with the prepared lines.
        bool preparedRowsKept = false;
    };

    /// What a click on a block does.
    struct Activation {
        enum class Kind { play, seek, nothing };
        Kind kind = Kind::play;
        double seconds = 0; ///< Where a seek goes.
    };

    /// What the walk that makes the lines finds in the shown blocks.
    struct ShownBlocks {
        explicit ShownBlocks(const TranscriptViewInput& input);
        void see(const MeetingTranscriptSegment& segment);

        QSet<qint64> identifyingIndices;
        bool identifying = false;
        bool rising = true; ///< The blocks' ids rise in the order seen.
        std::optional<qint64> lastID;
    };

    /// The lines of a transcript in review made ahead, a piece at a time,
    /// for the blocks at `source`; used by the input that holds them.
    struct PreparedLines {
        explicit PreparedLines(const TranscriptViewInput& input);
        /// Makes the lines of up to `count` more blocks; whether all are made.
        bool makeMore(const TranscriptViewInput& input, size_t count);

        const MeetingTranscriptSegment* source = nullptr;
        size_t size = 0;
        std::vector<TranscriptLine> lines;
        ShownBlocks shown;
        /// No search filters the input: every line shows, and the visible
        /// lines are made with them.
        bool showsAll = false;
        /// Points into `lines`, which are reserved whole and never move.
        std::vector<const TranscriptLine*> visible;
    };

    static const QString& identifyingSpeakers();

    TranscriptLineModel() = default;
    /// A long meeting's blocks and lines are freed on a pool thread.
    ~TranscriptLineModel();
    TranscriptLineModel(const TranscriptLineModel&) = delete;
    TranscriptLineModel& operator=(const TranscriptLineModel&) = delete;

    /// Takes the model's new input. `reduceMotion`: changes are never
    /// animated. `prepared`: its lines, made ahead from the same blocks.
    Update setInput(TranscriptViewInput input, bool reduceMotion, std::optional<PreparedLines> prepared = {});
    /// The 0.65 s of an animated rewrite have passed: ends the reflow and
    /// shows the latest transcript.
    Update endReflow(bool reduceMotion);
    /// Whether the playhead moved.
    bool setPlayhead(double seconds);

    const TranscriptViewInput& input() const { return m_input; }
    const TranscriptUpdatePlanner& planner() const { return m_planner; }
    /// Every shown block.
    const std::vector<TranscriptLine>& lines() const { return m_lines; }
    /// The shown blocks the displayed search keeps, pointing into `lines()`.
    const std::vector<const TranscriptLine*>& visibleLines() const { return m_visible; }
    const TranscriptLine* visibleLine(qint64 id) const;
    /// Changes whenever the visible lines do; never 0.
    quint64 rowsGeneration() const { return m_rowsGeneration; }
    std::optional<qint64> lastLineID() const;
    /// The search text trimmed.
    QString query() const { return m_input.searchText.trimmed(); }
    const QString& displayedQuery() const { return m_displayedQuery; }
    const QSet<qint64>& matchingIDs() const { return m_matchingIDs; }
    bool isLiveRealtime() const;
    /// Whether a block waits for its speaker to be identified.
    bool hasIdentifying() const { return m_hasIdentifying; }
    bool isIdentifying(const Speaker& speaker) const;
    bool showsTools() const;
    /// The block under the playhead in review.
    std::optional<qint64> activePlaybackSegmentID() const;
    /// Reassigning and selecting text: a saved meeting under review that
    /// may be edited.
    bool offersSelection() const;
    QList<TranscriptSpeakerChoice> reassignChoices() const;
    QString speakerLabel(const Speaker& speaker) const;
    /// The name a block's chip shows at `now` (a just committed rename first).
    QString shownSpeakerName(const TranscriptLine& line, double now) const;
    QString shownSpeakerName(qint64 id, double now) const;
    /// The name row `id` shows for its speaker's `label` at `now`.
    QString shownName(qint64 id, const QString& label, double now) const;
    /// The shown rows as assistive technologies read them at `now`.
    std::vector<TranscriptAccessibleRows::Row> accessibleRows(double now) const;
    /// Where a click on a block in review goes: to the first match of the
    /// search, else the block plays from its start.
    Activation activation(const TranscriptLine& line) const;

    /// Renaming the block's speaker, or naming a new speaker for it.
    bool canRename(qint64 id) const;
    bool canNameNewSpeaker(qint64 id) const;
    void beginNaming(qint64 id, bool newSpeaker);
    TranscriptSpeakerNaming::Outcome finishNaming(qint64 id, bool commit, const QString& draft, double now);

private:
    TranscriptUpdatePlanner::Context plannerContext(bool reduceMotion) const;
    /// The visible lines made with `prepared` when it was used and made them.
    std::optional<std::vector<const TranscriptLine*>> rebuildLines(std::optional<PreparedLines> prepared = {});
    /// `allLines`: every line, in order, when made ahead.
    void filterLines(std::optional<std::vector<const TranscriptLine*>> allLines = std::nullopt);
    /// Counts to report go into `counts`.
    void refreshSearchMatches(QList<int>& counts);
    void trackRenames();

    TranscriptViewInput m_input;
    TranscriptUpdatePlanner m_planner;
    /// The transcript the list still shows while a rewrite holds the newer
    /// input back; else the list shows the input's own blocks.
    std::optional<std::vector<MeetingTranscriptSegment>> m_frozen;
    bool m_hasPresented = false;
    std::vector<TranscriptLine> m_lines;
    std::vector<const TranscriptLine*> m_visible;
    quint64 m_rowsGeneration = 1;
    /// The visible lines' ids rise, so a row is found by halving.
    bool m_visibleAscending = true;
    /// Rows by id when the ids do not rise, made at the first lookup.
    mutable QHash<qint64, const TranscriptLine*> m_visibleByID;
    QSet<qint64> m_matchingIDs;
    QString m_displayedQuery;
    bool m_hasIdentifying = false;
    QHash<qint64, TranscriptSpeakerNaming> m_naming; ///< By row.
    QHash<qint64, QString> m_namingLabels;           ///< The label each naming began with.
};

} // namespace velm
