#pragma once

#include "meeting/session/MeetingSession.h"
#include "ui/history/MeetingCalendarDetailsLines.h"
#include "ui/kit/ColorScheme.h"
#include "ui/tour/scenes/CalendarFilmLayout.h"

#include <QImage>
#include <QList>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

class MeetingCalendarDetails;
class NativeWindowButtons;

/// What the tour's second desktop shows of the sample meeting.
struct DesktopAppWindowContent {
    QString title;
    QStringList speakerNames;
    std::vector<MeetingTranscriptSegment> segments;
    QString eventTime; ///< "10:15 AM"
};

/// A drawn likeness of the application's meeting window on the calendar
/// film's second desktop: the sidebar of the settings window's pages, the
/// title bar with the application's icon, the first lines of the sample
/// transcript and the notes panel with the real calendar card, which fills in
/// once the film has ended. A picture: it is never shown as a widget; the
/// film draws `render()` into its frames. Main thread only.
class DesktopAppWindow : public WidgetBase {
    Q_OBJECT
public:
    struct NavigationRow {
        QString label;
        QString symbol;
        QColor lightTile;
        QColor darkTile;
        bool selected = false;
    };
    /// The sidebar's rows, in order; a 10-point gap follows the first and the fourth.
    static QList<NavigationRow> navigationRows();
    static constexpr int kShownSegments = 4;

    DesktopAppWindow(DesktopAppWindowContent content, QWidget* parent = nullptr);

    void setFilmLayout(const CalendarFilmLayout& layout);
    /// The film has ended: the card is revealed and handed over.
    void setFilled(bool filled);
    bool isFilled() const { return m_filled; }
    MeetingCalendarDetails* card() const { return m_card; }

    /// The window's size: the resting frame plus its overhang.
    QSizeF windowSize() const;
    /// The transcript rows drawn (the first four segments at most).
    int shownSegmentCount() const;
    /// The card's lines in the window's coordinates.
    MeetingCalendarDetailsLines cardLines() const;

    /// The whole window at `devicePixelRatio`, its shadow not included;
    /// kept until something it shows changes.
    QImage render(qreal devicePixelRatio, ColorScheme scheme);

private:
    void paintWindow(QPainter& painter, ColorScheme scheme);
    void paintSidebar(QPainter& painter, ColorScheme scheme);
    void paintTranscript(QPainter& painter, ColorScheme scheme);
    QRectF panelRect() const;

    DesktopAppWindowContent m_content;
    CalendarFilmLayout m_layout;
    MeetingCalendarDetails* m_card = nullptr;
    NativeWindowButtons* m_buttons = nullptr;
    bool m_filled = false;
    QImage m_cache;
    ColorScheme m_cacheScheme = ColorScheme::light;
    qreal m_cacheRatio = 0;
    qreal m_cacheArrival = -1;
};

} // namespace velm
