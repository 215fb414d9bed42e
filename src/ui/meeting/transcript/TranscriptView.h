#pragma once

#include "ui/meeting/transcript/TranscriptAccessibleRows.h"
#include "ui/meeting/transcript/TranscriptBlockMenu.h"
#include "ui/meeting/transcript/TranscriptLineModel.h"
#include "ui/meeting/transcript/TranscriptLinesInPieces.h"
#include "ui/meeting/transcript/TranscriptRowLayout.h"
#include "ui/meeting/transcript/TranscriptRowLooks.h"
#include "ui/meeting/transcript/TranscriptScrollAnchor.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QRegion>
#include <QTimer>

#include <memory>

class QPainter;
#include <optional>
#include <vector>

class QMenu;
class QTextEdit;
class QTextLayout;

namespace velm {

class PlainInputField;
class TranscriptToolsView;
class GlassIconButton;
class OnScreenWatch;

/// The meeting transcript as one virtualised list. The line model decides
/// which blocks show with which text, the row layout their heights (cached
/// per width) and tops, the scroll anchor where the list goes when they
/// change (the live end until the reader scrolls up, then the reader's row
/// at its distance from the top through rewrites, and the played block);
/// the widget wires them, finds the rows in view by bisection and paints
/// them with QTextLayout. Intents go out as signals; the meeting window's
/// model hands the data in. Main thread only.
class TranscriptView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 500;
    static constexpr int kSideMargin = 16;
    static constexpr int kAtBottomSlack = TranscriptScrollAnchor::kAtBottomSlack;
    /// The speaker-name field: a text field's height, and room for a name.
    static constexpr int kNamingFieldHeight = 24;
    static constexpr int kNamingFieldMinimumWidth = 140;
    static constexpr int kNamingFieldInset = 6;
    /// The search and speaker tools float this far below the list's top;
    /// the first row keeps this gap below them.
    static constexpr int kToolsTop = 11;
    static constexpr int kToolsGap = 6;

    /// The tools bar's trailing inset clears the window's rounded corner,
    /// never less than 10.
    static int toolsTrailingInset(qreal windowCornerRadius);

    explicit TranscriptView(QWidget* parent = nullptr);
    ~TranscriptView() override;

    /// A long transcript opening in review shows once its rows are made,
    /// a few turns of the event loop later (isOpening() meanwhile).
    void setInput(TranscriptViewInput input);
    const TranscriptViewInput& input() const { return m_model.input(); }
    bool isOpening() const { return m_inPieces.isRunning(); }
    /// Only the playhead moved (30 times a second while playing): what
    /// follows it is brought up to date, nothing else is looked at again.
    void setPlayhead(double seconds);
    /// The model asks for the search to close: the query is cleared and
    /// the field loses the focus.
    void closeSearch();
    /// Follows the desktop's preference until set here.
    void setReduceMotion(bool on);
    /// The scroll-to-bottom button's action.
    void resumeFollowing();

    bool isFollowing() const { return m_scroll.isFollowing(); }
    bool isAtBottom() const;
    bool showsScrollToBottom() const;
    bool showsTools() const;
    /// The segment ids of the rows the list holds, in order (filtered by
    /// the displayed search).
    QList<qint64> rowIDs() const;
    QString rowText(qint64 id) const;
    /// A row's rectangle in viewport coordinates; empty when not listed.
    QRect rowRect(qint64 id) const;
    std::optional<qint64> rowAt(const QPoint& viewportPoint) const;
    bool isRowVisible(qint64 id) const;
    /// What the row draws now (colours, runs, animation values).
    TranscriptRowLook lookOf(qint64 id) const;
    /// "Listening…", the no-results text, or empty.
    QString emptyText() const;
    int searchResultCount() const { return int(m_model.matchingIDs().size()); }
    int contentHeight() const { return m_contentHeight; }
    /// Whether every row's height is measured (rows far from the view
    /// start with a guess, measured while the list is idle).
    bool heightsSettled() const { return m_layout.settled(); }
    /// The list's opacity: it hides while its place is restored after a
    /// search and fades back in.
    double listOpacity() const;
    /// Whether an animation still runs (entrance, fade, reveal, reflow).
    bool isAnimating() const;
    /// How often the animations step now: every frame while the list can be
    /// seen; off screen (hidden, minimised, covered) not at all, nothing
    /// being drawn, but once when a reflow is due to end (what ends on the
    /// clock still ends). 0 while nothing steps.
    int animationStepMilliseconds() const { return m_ticker.isActive() ? m_ticker.interval() : 0; }
    static constexpr int kFrameMilliseconds = 16;
    /// Rows away from the view are measured in turns of this long, one a
    /// frame, so that what the window is asked meanwhile (a key, a screen
    /// reader, the notes opening beside it) waits a few milliseconds at most.
    static constexpr int kRefineTurnMilliseconds = 3;

    /// The speakers a block can move to: one per index that owns blocks,
    /// by index, without unattributed blocks.
    QList<TranscriptSpeakerChoice> reassignChoices() const;
    /// Fills `menu` with the block menu of row `id`, acting on the
    /// overlay's selection when it holds one in that row.
    void fillBlockMenu(QMenu& menu, qint64 id);
    /// The read-only text over the row under the pointer or holding a
    /// selection (review only); none until needed.
    QTextEdit* selectionOverlay() const { return m_overlay; }
    std::optional<qint64> overlayRowID() const { return m_overlayRowID; }
    void showSelectionOverlay(qint64 id);
    /// The naming field over a row's speaker chip while naming.
    PlainInputField* namingField() const { return m_namingField; }
    void beginRename(qint64 id);
    void beginNewSpeaker(qint64 id);
    TranscriptToolsView* toolsView() const { return m_tools; }
    GlassIconButton* scrollToBottomButton() const { return m_toBottom; }
    /// The name a row's chip shows now (a just committed rename first).
    QString shownSpeakerName(qint64 id) const;
    /// The rows as assistive technologies were last told of them.
    const std::vector<TranscriptAccessibleRows::Row>& accessibleRows() const { return m_accessibleRows.rows(); }
    /// Whether a click on a row acts now (review, no name being typed).
    bool activatesRows() const;
    /// What a click on row `id` does: seek to its first search match, or
    /// play the block from its start (pause it when it is playing).
    void activateRow(qint64 id);

signals:
    void renameRequested(qint64 speakerIndex, const QString& name);
    /// Move `length` UTF-16 units of a block from `location` (the whole
    /// block or a selected passage) to another speaker.
    void reassignRequested(qint64 segmentID, qsizetype location, qsizetype length,
                           const velm::TranscriptReassignment& target);
    void relabelAllRequested();
    /// From the tools bar: the query typed, the search opened or closed,
    /// and "Assign speakers" (the search already closed).
    void searchTextEdited(const QString& text);
    void searchOpenChanged(bool open);
    void assignSpeakersRequested();
    /// A click on a search match in review: pause, stop scrubbing, seek
    /// to the time and play.
    void seekRequested(double seconds);
    /// A click on a block in review: play it from its start, or pause
    /// when it is the one playing.
    void playSegmentRequested(qint64 segmentID);
    void searchResultCountChanged(int count);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void paintNamingFrame(QPainter& painter) const;
    using Anchor = TranscriptScrollAnchor::Anchor;
    struct LayoutEntry;

    TranscriptScrollAnchor::Context scrollContext() const;
    void applyInput(TranscriptViewInput input, std::optional<TranscriptLineModel::PreparedLines> prepared,
                    std::optional<TranscriptRowLayout::PreparedRows> preparedRows);
    void relayout(std::optional<TranscriptRowLayout::PreparedRows> prepared = std::nullopt);
    int contentWidth() const;
    int contentLeft() const;
    int topSpacer() const;
    int bottomPadding() const;
    void settle();
    void refineHeights();
    std::optional<Anchor> captureAnchor() const;
    void restoreAnchor(const std::optional<Anchor>& anchor);
    void reportResultCounts(const QList<int>& counts);
    void updateAnimations();
    QRegion movingFromTheirPlace(double t) const;
    void startTickerIfNeeded();
    void paceTicker();
    void tapToSeek(const TranscriptLine& line);
    QTextLayout& layoutFor(const TranscriptLine& line, int width) const;
    TranscriptRowLook lookFor(qsizetype index) const;
    double now() const;
    const TranscriptLine* visibleLine(qint64 id) const { return m_model.visibleLine(id); }
    void placeOverlays();
    void centreRow(qint64 id);
    void startNaming(qint64 id, bool newSpeaker);
    void finishNaming(bool commit);
    void updateScrollToBottom();
    /// The list follows the played block; `seeked`: a seek brings the reader back to it.
    void followPlayback(bool seeked);

    TranscriptLineModel m_model;
    TranscriptScrollAnchor m_scroll;
    TranscriptRowLayout m_layout;
    TranscriptRowLooks m_looks;
    int m_contentHeight = 0;
    QTimer m_refineTimer;
    bool m_settling = false;
    mutable QHash<qint64, std::shared_ptr<LayoutEntry>> m_layouts;
    bool m_searchOpenedOnFirstRow = false;
    bool m_reduceMotion = false;
    bool m_reduceMotionPinned = false;
    double m_reflowEndsAt = -1;
    bool m_wholeListMoved = false; ///< the last tick moved more than the identifying bars
    QList<qint64> m_rowsAnimated;  ///< the rows that alone moved at the last tick, drawn once more
    QRegion m_enteringDrawn;       ///< the part below entering rows the last tick drew, drawn once more
    QPoint m_pressPoint;
    TranscriptToolsView* m_tools = nullptr;
    GlassIconButton* m_toBottom = nullptr;
    QTextEdit* m_overlay = nullptr;
    std::optional<qint64> m_overlayRowID;
    QPoint m_overlayPress;
    PlainInputField* m_namingField = nullptr;
    std::optional<qint64> m_namingRowID;
    QPointer<QWidget> m_focusBeforeNaming; ///< where the keyboard goes back to when the naming ends by a key
    QTimer m_ticker;
    OnScreenWatch* m_onScreen = nullptr;
    qreal m_windowCornerRadius; ///< The radius of the window the list is shown in.
    TranscriptAccessibleRows m_accessibleRows{this, [this] { return m_model.accessibleRows(now()); }};
    TranscriptLinesInPieces m_inPieces{m_layout, [this] { return contentWidth(); },
                                       [this](TranscriptViewInput input, TranscriptLineModel::PreparedLines lines,
                                              std::optional<TranscriptRowLayout::PreparedRows> rows) {
                                           applyInput(std::move(input), std::move(lines), std::move(rows));
                                       }};
};

} // namespace velm
