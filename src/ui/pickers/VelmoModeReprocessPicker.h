#pragma once

#include "modes/Mode.h"
#include "ui/kit/ColorScheme.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include "ui/kit/WidgetBase.h"

namespace velm {

class ModeManager;
class NotificationCenter;
class PickerDragState;

/// The list of modes that lets the user run a recording again through
/// another mode: a click (or a press-and-drag release of the host's
/// trigger) makes that mode active and asks the application to transcribe
/// the recording's audio again ("startTranscribeFromFile", object the audio
/// file URL). The row of the recording's own mode carries a checkmark.
/// Rows follow the mode store's list and register their frames in the
/// host's drag state (options are mode keys). Main thread only.
class VelmoModeReprocessPicker : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kRowHeight = 26;
    static constexpr qreal kRowSpacing = 2;
    static constexpr qreal kPadding = 3;
    static constexpr qreal kMaximumPanelHeight = 300;

    VelmoModeReprocessPicker(QString id, QString recordingFolder, std::optional<QString> recordingModeName,
                             PickerDragState& dragState, std::function<void()> dismiss, ModeManager& modes,
                             NotificationCenter& notifications, QWidget* parent = nullptr);

    /// Carries out a choice: the recording's audio file ("output.ogg" when
    /// present, else "output.wav"), the mode made active, then the post.
    /// A mode the store will not make active (a meeting mode, an unknown
    /// key) posts nothing: the recording would run through a mode the user
    /// did not choose. Returns whether it posted.
    static bool reprocess(const QString& recordingFolder, const QString& modeKey, ModeManager& modes,
                          NotificationCenter& notifications);

    /// Height of the list for `modeCount` rows, and the panel height a host
    /// gives it (at least one row, at most 300 points).
    static qreal contentHeight(int modeCount);
    static qreal panelHeight(int modeCount);

    /// Paints the rows of `modes` into a list `width` wide scrolled by
    /// `scroll`: the current row with its checkmark, the hovered one lit.
    static void paintRows(QPainter& painter, qreal width, const QList<Mode>& modes,
                          const std::optional<QString>& currentKey, const std::optional<QString>& hoveredKey,
                          qreal scroll, ColorScheme scheme);
    static QRectF rowRect(int index, qreal width, qreal scroll);

    /// The key of the row with the checkmark: the first mode named like the recording's mode.
    std::optional<QString> currentModeKey() const;
    std::optional<QString> hoveredModeKey() const { return m_hovered; }
    QStringList rowKeys() const;
    QRectF rowRect(int index) const;
    qreal scrollOffset() const { return m_scroll; }
    QString id() const { return m_id; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<int> indexAt(QPointF point) const;
    void setScroll(qreal offset);
    void publishRowFrames();
    void modesChanged();

    QString m_id;
    QString m_folder;
    std::optional<QString> m_modeName;
    PickerDragState& m_dragState;
    std::function<void()> m_dismiss;
    ModeManager& m_modes;
    NotificationCenter& m_notifications;
    std::optional<QString> m_hovered;
    qreal m_scroll = 0;
};

} // namespace velm
