#pragma once

#include "history/HistorySegment.h"
#include "history/Recording.h"
#include "ui/history/RecordingDisplayMode.h"

#include <QWidget>

#include <vector>
#include "ui/kit/WidgetBase.h"

class QGraphicsOpacityEffect;
class QLabel;
class QVBoxLayout;
class QVariantAnimation;

namespace velm {

class DelayScheduler;
class HistoryManager;
class RecordingPlaybackManager;
class RecordingSegmentView;
class SearchHighlightedLabel;

/// The text of one recording in a display mode: the transcription or the
/// model's result (search matches marked in the list, selectable in the
/// reading view), or the timed speaker blocks. A change of mode swaps in
/// place when the texts are within a fifth of each other's length, else
/// behind a short fade. Main thread only.
class RecordingDetailContent : public WidgetBase {
    Q_OBJECT
public:
    static constexpr double kFadeOut = 0.08;
    static constexpr double kFadeIn = 0.12;
    static constexpr double kInPlaceRatio = 0.2;

    struct Dependencies {
        RecordingPlaybackManager& playback;
        HistoryManager& history;
        DelayScheduler& delays;
    };

    RecordingDetailContent(Dependencies dependencies, Recording recording, QString displayText, bool isFullScreen,
                           DisplayMode mode, QString searchText, std::vector<HistorySegment> segments,
                           bool animatesDisplayModeChanges, QWidget* parent = nullptr);

    void setDisplayMode(DisplayMode mode);
    DisplayMode displayMode() const { return m_displayMode; }
    /// The mode drawn now (behind a running change, the old one).
    DisplayMode renderedDisplayMode() const { return m_rendered; }
    /// The opacity the content is at or heading for.
    double contentOpacity() const { return m_opacity; }
    /// The text a mode shows.
    QString textFor(DisplayMode mode) const;
    bool hasNoText() const;

    SearchHighlightedLabel* highlightedText() const { return m_label; }
    QLabel* selectableText() const { return m_selectable; }
    RecordingSegmentView* segmentView() const { return m_segmentView; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    /// A single click on the text (never on the speaker blocks).
    void contentTapped();

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void animateOpacity(double to, double seconds);
    void applyColors();

    Dependencies m_deps;
    Recording m_recording;
    QString m_displayText;
    bool m_isFullScreen;
    DisplayMode m_displayMode;
    DisplayMode m_rendered;
    QString m_searchText;
    std::vector<HistorySegment> m_segments;
    bool m_animates;
    double m_opacity = 1.0;
    quint64 m_changeID = 0;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    SearchHighlightedLabel* m_label = nullptr;
    QLabel* m_selectable = nullptr;
    RecordingSegmentView* m_segmentView = nullptr;
    QGraphicsOpacityEffect* m_effect;
    QVariantAnimation* m_fade;
};

} // namespace velm
