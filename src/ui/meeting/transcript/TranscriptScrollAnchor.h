#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

namespace velm {

/// The rows of the list as laid out: their ids in order and their tops in
/// content coordinates, and where the last row ends.
struct TranscriptRowPlaces {
    std::vector<qint64> ids;
    std::vector<int> tops;
    int bottom = 0;

    qsizetype size() const { return qsizetype(tops.size()); }
    /// The end of row `index` (the next row's top).
    int rowBottom(qsizetype index) const;
    /// The first row whose bottom lies below `y`; `size()` when none does.
    qsizetype firstRowReaching(int y) const;
    std::optional<qsizetype> indexOf(qint64 id) const;
};

/// Where the reader is in the list and where the list goes after its rows
/// change: the end while it follows the live end (or was at the end when a
/// rewrite began), else the row at the top of the view at its distance from
/// the top; during playback the played block, centred. Plain state on the
/// motion clock's seconds; the owner applies the positions it hands out.
class TranscriptScrollAnchor {
public:
    static constexpr int kAtBottomSlack = 4;

    /// A row and how far its top lies below the scroll position.
    struct Anchor {
        qint64 id = 0;
        int distance = 0;
        bool operator==(const Anchor&) const = default;
    };

    /// What the list shows now, as far as following goes.
    struct Context {
        bool recording = false;
        bool searching = false; ///< The trimmed search text is not empty.
        bool playing = false;
    };

    /// What one step of the playhead asks of the list.
    struct PlaybackStep {
        bool centre = false;                  ///< Centre the played block.
        std::optional<qint64> stoppedPlaying; ///< The block played before, when another one plays now.
    };

    static bool isAtBottom(int value, int maximum);
    static std::optional<Anchor> capture(const TranscriptRowPlaces& rows, int value);
    /// The scroll position that puts the anchor's row back at its
    /// distance; none when the row is not listed.
    static std::optional<int> restoredValue(const TranscriptRowPlaces& rows, const std::optional<Anchor>& anchor);
    /// The scroll position that centres row `id` in a view `height` high.
    static std::optional<int> centredValue(const TranscriptRowPlaces& rows, qint64 id, int value, int height);
    /// The scroll position that shows row `id` 8 % below the top.
    static std::optional<int> nearTopValue(const TranscriptRowPlaces& rows, qint64 id, int height);

    void setContext(const Context& context) { m_context = context; }
    bool isFollowing() const { return m_following; }
    /// The live end is followed: recording, following, not searching.
    bool followsLiveEnd() const;
    /// The scroll-to-bottom button's action.
    void resumeFollowing() { m_following = true; }
    /// A wheel gesture of the reader (`dy` > 0 towards earlier text).
    void userScrolled(int dy, bool atBottom);
    /// The search text changed: following and any held place end.
    void searchChanged();
    /// A cleared search during playback follows the played block again.
    void searchCleared();
    /// The reader scrolled: the end is no longer held for a rewrite.
    void leftTheEnd() { m_wasAtBottom = false; }

    /// New rows replace the shown ones and settle for `seconds`: until
    /// then the place taken before the change is kept, or the end when
    /// the reader was there.
    void rowsReplaced(const std::optional<Anchor>& anchor, bool atBottom, double seconds, double now);
    /// Whether the end is kept now for a reader who `wasAtBottom` before
    /// the change being laid out.
    bool pinsToEnd(bool wasAtBottom, double now) const;
    /// Remembers whether the reader was at the end before this layout.
    void setWasAtBottom(bool atBottom) { m_wasAtBottom = atBottom; }
    /// While measuring rows: keep the end, or keep the anchor.
    bool keepsEndWhileSettling(bool atEnd, double now) const;
    /// The anchor to restore after a change: the held one while it lasts,
    /// else the one taken just before the change.
    std::optional<Anchor> anchorToRestore(const std::optional<Anchor>& captured, double now) const;

    /// The played block is `playing` now; `seeked`: a seek brings the
    /// reader back to it.
    PlaybackStep followPlayback(std::optional<qint64> playing, bool seeked);
    std::optional<qint64> followedPlaybackID() const { return m_followedPlaybackID; }

private:
    Context m_context;
    bool m_following = true;
    bool m_wasAtBottom = false;
    double m_pinBottomUntil = -1;  ///< The reader was at the end when a rewrite began.
    double m_holdAnchorUntil = -1; ///< The reader's row is kept until then.
    std::optional<Anchor> m_heldAnchor;
    std::optional<qint64> m_followedPlaybackID;
};

} // namespace velm
