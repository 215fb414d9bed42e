#pragma once

#include "modes/FeatureAnnouncement.h"
#include "ui/announcements/FadeTrack.h"
#include "ui/content/video/InlineVideoView.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/WindowDragger.h"

#include <QDir>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include "ui/kit/WidgetBase.h"

class QPainter;

namespace velm {

class DisplayTicker;

/// The content of the feature announcement window: a black rounded panel
/// with the video stage, the copy, a white pill button and a small close
/// button. An optional intro video fills the panel and hands over to the
/// main video; the copy is revealed after a fixed delay; after a primary
/// action with a confirmation the copy fades out and back in as that
/// confirmation. Timed steps go through the scheduler and fades read the
/// motion clock, so tests step time by hand. Main thread only.
class FeatureAnnouncementView : public WidgetBase {
    Q_OBJECT
public:
    using Confirmation = FeatureAnnouncement::Confirmation;
    using PrimaryAction = std::function<std::optional<Confirmation>()>;

    // Fixed sizes and times of the panel.
    static constexpr QSize kPanelSize{514, 378};
    static constexpr double kCornerRadius = 26;
    static constexpr double kContentWidth = 366;
    static constexpr double kStageSide = 105.56;
    static constexpr double kIntroVideoSize = 528.88;
    static constexpr double kIntroVideoOffsetX = -0.25;
    static constexpr double kIntroVideoOffsetY = 85.38;
    static constexpr double kCopyRevealDelay = 4.7;
    static constexpr double kIntroHandoffOverlap = 0.15;
    static constexpr double kIntroTimeout = 15;
    static constexpr double kConfirmationSpeedup = 0.28;
    static constexpr double kCopyExitDuration = 0.14;
    static constexpr double kCopySwapDelay = 0.2;
    static constexpr double kCopyRevealGap = 0.03;
    static constexpr double kMessageMinHeight = 33;

    struct Setup {
        /// Where "<name>.mp4" of the record's videos are looked up.
        QDir videoFolder;
        DelayScheduler* scheduler = nullptr; ///< Null: Qt timers.
        VideoPlayerFactory makePlayer = makeMediaVideoPlayer;
    };

    FeatureAnnouncementView(const FeatureAnnouncement& announcement, PrimaryAction onPrimaryAction, Setup setup,
                            QWidget* parent = nullptr);
    ~FeatureAnnouncementView() override;

    // Presentation state, for the window and for tests.
    bool introFinished() const { return m_introFinished; }
    bool introRemoved() const { return m_introRemoved; }
    bool contentVisible() const { return m_contentVisible; }
    bool copyVisible() const { return m_copyVisible; }
    const std::optional<Confirmation>& confirmation() const { return m_confirmation; }
    InlineVideoView* mainVideo() const { return m_mainVideo; }
    InlineVideoView* introVideo() const { return m_introVideo; }
    /// The copy's opacities at the motion clock's present.
    double closeOpacity() const;
    double titleOpacity() const;
    double messageOpacity() const;
    double buttonOpacity() const;
    QRectF primaryButtonRect() const;
    QRectF closeButtonRect() const;

    /// Return: the primary button. Also the button's click.
    void handlePrimaryButton();

    QSize sizeHint() const override { return kPanelSize; }

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Target { none, primary, close };
    struct Copy {
        QString title, message, buttonTitle;
    };

    Copy copyInUse() const;
    void finishIntro();
    void runPrimaryAction();
    void setContentVisible(bool visible);
    void setCopyVisible(bool visible);
    void updateVideos();
    void layoutVideos();
    void animate();
    void paintCopy(QPainter& painter);
    Target targetAt(const QPointF& point) const;
    QRectF stageRect() const;
    double columnTop() const;
    double messageHeight() const;
    QString existingVideo(const std::optional<QString>& name) const;

    FeatureAnnouncement m_announcement;
    PrimaryAction m_onPrimaryAction;
    DelayScheduler& m_scheduler;
    VideoPlayerFactory m_makePlayer;
    QString m_introPath;
    QString m_videoPath;

    bool m_introFinished = false;
    bool m_introRemoved = false;
    bool m_contentVisible = false;
    bool m_copyVisible = false;
    std::optional<Confirmation> m_confirmation;
    bool m_started = false;
    bool m_videosAllowed = false; ///< after the first paint
    bool m_videosQueued = false;

    FadeTrack m_closeFade, m_titleFade, m_messageFade, m_buttonFade;
    std::shared_ptr<DelayScheduler::Handle> m_introTask, m_copyTask;
    QPointer<InlineVideoView> m_mainVideo;
    QPointer<InlineVideoView> m_introVideo;
    DisplayTicker* m_ticker = nullptr;
    QWidget* m_copyLayer = nullptr;
    Target m_pressed = Target::none;
    bool m_hoverClose = false;
    WindowDragger m_dragger;
};

} // namespace velm
