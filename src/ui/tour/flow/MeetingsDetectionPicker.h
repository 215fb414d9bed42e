#pragma once

#include <QList>
#include <QRectF>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QAbstractButton;
class QVariantAnimation;

namespace velm {

class SpringAnimation;
class UserDefaults;

/// The meetings tour's choice of what happens when a meeting starts: three
/// segments (Off, Notify, Auto-record) on an emphasised glass track, a mark
/// that slides under the chosen one, an orange dot that pops in on
/// Auto-record, and the chosen mode's one-line description under the track.
/// A press stores the mode under "meetingDetectionMode" (meeting detection
/// follows it live); a stored text that is none of the three shows Off and
/// stays stored until the user picks. Each segment is a button named by its
/// label, checked while chosen. Main thread only.
class MeetingsDetectionPicker : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kSegmentHeight = 22;
    static constexpr int kSpacing = 5;
    static constexpr int kMoveMs = 180;
    static constexpr int kReducedMoveMs = 100;

    /// `defaults` outlives the picker.
    MeetingsDetectionPicker(UserDefaults& defaults, bool reduceMotion, QWidget* parent = nullptr);
    ~MeetingsDetectionPicker() override;

    /// "off", "prompt" or "autoStart": the stored mode as shown.
    QString mode() const;
    int currentIndex() const { return m_current; }
    QAbstractButton* segment(int index) const { return m_segments.value(index); }
    static QStringList storedTexts();
    static QString label(int index);
    static QString description(int index);
    static QString symbol(int index);

    /// The mark as drawn now; empty before the first layout.
    QRectF markRect() const { return m_mark; }
    /// Where the mark rests under `index`: the segment's inner capsule.
    QRectF markTarget(int index) const;
    /// The orange dot's scale and opacity now (0 to 1).
    qreal dotAmount() const { return m_dot; }
    qreal descriptionOpacity(int index) const { return m_lineOpacity.value(index); }
    /// True while the mark, the dot or the descriptions still move.
    bool isMoving() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void choose(int index);
    void showStoredMode(bool animate);
    void layoutSegments();
    QRectF trackRect() const;
    QList<int> segmentWidths() const;

    UserDefaults& m_defaults;
    bool m_reduceMotion;
    QList<QAbstractButton*> m_segments;
    int m_current = 0;
    bool m_showing = false; ///< the stored mode being shown, not chosen
    QRectF m_mark;
    bool m_markPlaced = false;
    qreal m_dot = 0;
    QList<qreal> m_lineOpacity{1, 0, 0};
    QList<qreal> m_lineFrom{1, 0, 0};
    QVariantAnimation* m_markAnimation = nullptr;
    QVariantAnimation* m_lineAnimation = nullptr;
    QVariantAnimation* m_dotFade = nullptr;
    SpringAnimation* m_dotSpring = nullptr;
};

} // namespace velm
