#pragma once

#include "ui/content/video/VideoPlayer.h"

#include <QColor>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QWindow;

namespace velm {

/// Plays one short video file silently, once or in a loop, aspect-fit on a
/// background colour. It plays only while its window is shown and exposed
/// (checked again when the window is activated) and pauses when it leaves
/// its window. It takes neither the focus nor the mouse. A non-looping
/// video reports `finished` exactly once, at its end or when it cannot be
/// played, and never plays again afterwards. The file and the looping are
/// fixed at construction. Main thread only.
class InlineVideoView : public WidgetBase {
    Q_OBJECT
public:
    InlineVideoView(const QString& path, bool loops, const QColor& background, QWidget* parent = nullptr,
                    const VideoPlayerFactory& makePlayer = makeMediaVideoPlayer);
    ~InlineVideoView() override;

    QString path() const { return m_path; }
    bool loops() const { return m_loops; }
    bool isPlaying() const { return m_player->isPlaying(); }
    bool hasFinished() const { return m_finished; }
    /// Finished because the file could not be played.
    bool hasFailed() const { return m_failed; }
    /// Corner radius of the rounded clip of the picture and its background.
    void setCornerRadius(qreal radius);
    /// An outline, in the view's coordinates, that cuts picture and
    /// background (an owner's rounded edge); empty: none.
    void setClipPath(const QPainterPath& path);
    QSize sizeHint() const override { return {160, 160}; }

signals:
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(bool failed);
    void bindWindow();
    void updatePlayback();
    void updatePlaybackLater();

    QString m_path;
    bool m_loops;
    QColor m_background;
    qreal m_cornerRadius = 0;
    QPainterPath m_clipPath;
    std::unique_ptr<VideoPlayer> m_player;
    QPointer<QWidget> m_window;
    QPointer<QWindow> m_handle;
    bool m_finished = false;
    bool m_failed = false;
};

} // namespace velm
