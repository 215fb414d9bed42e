#pragma once

#include "history/Recording.h"
#include "meeting/RecoveringMeetings.h"
#include "ui/history/RecordingDisplayMode.h"
#include "ui/settings/HistoryRow.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

class DelayScheduler;
class HistoryManager;
class ModeManager;
class NotificationCenter;
class RecordingDetailsHeader;
class RecordingPlaybackView;
class WaveformDataProvider;
class PasteClipboard;
class RecordingDetailContent;
class RecordingPlaybackManager;
class SearchHighlightedLabel;

/// One recording of the history list: a rounded bubble with a two-line
/// preview that opens in place to the whole text when the list selects it.
/// Opening animates a clip height over content laid out at its full size;
/// the row's height for a width follows the clip. It reports clicks to its
/// list and offers copy, delete and multiple selection in its menu. The
/// home page lists its recent recordings with it too. Main thread only.
class HistoryListViewItem : public WidgetBase, public HistoryRow {
    Q_OBJECT
public:
    struct Dependencies {
        HistoryManager& history;
        RecordingPlaybackManager& playback;
        PasteClipboard& clipboard;
        DelayScheduler& delays;
        /// With all three, an open row shows the details header above its
        /// text and the playback bar below it.
        WaveformDataProvider* waveforms = nullptr;
        ModeManager* modes = nullptr;
        NotificationCenter* notifications = nullptr;
        /// With it, the row of a cut-off meeting shows how the recovery of
        /// its last part goes, and follows it. It goes with the meeting
        /// services, which may end before the views.
        QPointer<const RecoveringMeetings> recovering;
    };
    /// The playback bar's lengths in a row.
    static constexpr int kPlaybackSpacing = 10;
    static constexpr int kBubblePadding = 16;
    static constexpr int kVerticalPadding = 4;
    static constexpr int kTrailingPadding = HistoryRow::kTrailingInset;
    static constexpr int kCheckboxSize = 17;
    static constexpr int kCheckboxSpacing = 12;
    static constexpr int kRevealMs = 300;
    static constexpr int kAccessibleNameLength = 200;

    /// With `initialWidth`, the row is made at that width (its text cut and
    /// measured once, not again when its list sizes it).
    HistoryListViewItem(Dependencies dependencies, Recording recording, QWidget* parent = nullptr,
                        int initialWidth = 0);
    /// Rows for the lists outside the History page, their clicks sent to the actions.
    static HistoryRow::Factory factory(Dependencies dependencies);

    QWidget* rowWidget() override { return this; }
    const Recording& recording() const override { return m_recording; }
    /// The store read the recording again (its meta.json changed): a closed
    /// row shows the new text.
    void setRecording(Recording recording);
    void setSelected(bool selected, std::optional<Recording> selectedRecording, bool animated) override;
    bool isSelected() const override { return m_selected; }
    void setMultiSelected(bool multiSelected);
    bool isMultiSelected() const { return m_multiSelected; }
    void setAnySelected(bool anySelected) override;
    void setShowCheckbox(bool show);
    bool showsCheckbox() const { return m_showCheckbox; }
    void setSearchText(const QString& text);
    /// Faded and shrunk: another row is open.
    bool isDimmed() const;

    /// The collapsed row's height at a width, computed without a widget.
    static int collapsedHeightFor(const Recording& recording, int width,
                                  const RecoveringMeetings* recovering = nullptr);
    /// The text the collapsed row shows.
    QString previewText() const;
    SearchHighlightedLabel* preview() const { return m_preview; }
    RecordingDetailContent* detail() const { return m_detail; }
    RecordingDetailsHeader* detailsHeader() const { return m_header; }
    RecordingPlaybackView* playbackBar() const { return m_playbackBar; }
    /// The clip's height now (while opening, between the two sizes).
    int clipHeight() const { return m_clipHeight; }

    /// What a click on the row's text does, for the keyboard and screen
    /// readers: opens a closed row (or ticks it while rows are being picked)
    /// and acts on the open one's text.
    void press();

    /// The menu's actions.
    void copyFromMenu();
    void deleteFromMenu();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void tapContent();
    void tapCollapsed();
    void enterMultiSelect();
    /// The row's height changed (opening, closing, a new width).
    void heightChanged();
    /// "Show info" of the open row's header.
    void showInfoRequested(const Recording& recording);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    const Recording& shownRecording() const;
    int columnWidth(int width) const;
    int targetClipHeight(int width) const;
    void layOutChildren();
    void updatePreview();
    void recoveryChanged(const QString& folderName);
    /// The preview again, and a closed row's height with it.
    void refreshPreview();
    void updateDim();
    /// What the bubble shows changed: a dimmed row's kept snapshot goes.
    void bubbleChanged();
    void animateClipTo(int height, bool animated);
    void buildDetailsChrome();
    void dropDetail();
    bool hasDetailsChrome() const;
    QRect bubbleRect() const;

    Dependencies m_deps;
    Recording m_recording;
    std::optional<Recording> m_selectedRecording;
    bool m_selected = false;
    bool m_multiSelected = false;
    bool m_anySelected = false;
    bool m_showCheckbox = false;
    QString m_searchText;
    DisplayMode m_displayMode = DisplayMode::Voice;
    int m_clipHeight = 0;
    QWidget* m_bubble;
    SearchHighlightedLabel* m_preview;
    RecordingDetailContent* m_detail = nullptr;
    RecordingDetailsHeader* m_header = nullptr;
    RecordingPlaybackView* m_playbackBar = nullptr;
    QVariantAnimation* m_reveal;
};

} // namespace velm
