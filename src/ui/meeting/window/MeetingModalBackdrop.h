#pragma once

#include <QWidget>

#include <memory>
#include "ui/kit/WidgetBase.h"

namespace velm {

class BackdropBlur;
class CursorExclusionZone;
class CursorRegion;

/// What lies between the meeting and a card shown over it: the meeting
/// softly blurred and faded to 55 % of itself (the window's own colour laid
/// over it) and a black veil at 12 %. It shows the arrow cursor, reports its frame to the
/// notes (which then show no text cursor under it) and a click on it asks
/// to close the card. Main thread only.
class MeetingModalBackdrop final : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kMeetingOpacity = 0.55;
    static constexpr qreal kVeilOpacity = 0.12;
    static constexpr qreal kBlurRadius = 2;

    /// `zone` (may be null) receives the frame in window coordinates while shown.
    MeetingModalBackdrop(std::shared_ptr<CursorExclusionZone> zone, QWidget* parent = nullptr);

    /// The meeting content the backdrop shows blurred (its picture is taken
    /// as the backdrop shows or changes size); none: only the fade.
    void setBlurSource(QWidget* source);

signals:
    void clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void syncOpaque();

    std::shared_ptr<CursorExclusionZone> m_zone;
    CursorRegion* m_region;
    BackdropBlur* m_blur;
    QWidget* m_veil;
};

} // namespace velm
