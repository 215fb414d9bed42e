/*
 * Keeps a band stacked behind the list's buttons and matches it to them. Scroll bar signals and
 * the event filter on both widgets all lead to follow(), which recomputes opacity, geometry and
 * visibility together; paintEvent() only reads the resulting m_amount.
 */
#include "ui/meeting/notes/MeetingTranscriptToolsStrip.h"

#include "ui/kit/KitAccessibility.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace velm {

MeetingTranscriptToolsStrip::MeetingTranscriptToolsStrip(QWidget& list, QWidget& tools, QScrollBar& scroll)
    : WidgetBase(&list), m_list(&list), m_tools(&tools), m_scroll(&scroll)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    KitAccessibility::setDecorative(this);
    list.installEventFilter(this);
    tools.installEventFilter(this);
    connect(&scroll, &QScrollBar::valueChanged, this, &MeetingTranscriptToolsStrip::follow);
    connect(&scroll, &QScrollBar::rangeChanged, this, &MeetingTranscriptToolsStrip::follow);
    follow();
}

bool MeetingTranscriptToolsStrip::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize: follow(); break;
    case QEvent::ZOrderChange:
        // The list raises its buttons when it refreshes them; the band stays just beneath.
        if (watched == m_tools && m_tools)
            stackUnder(m_tools);
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void MeetingTranscriptToolsStrip::follow()
{
    // The three widgets are held weakly, so a late event during teardown ends here.
    if (!m_list || !m_tools || !m_scroll)
        return;
    // Scrolled by 8 of the 16 points, the band is half opaque; a value below zero counts as 0.
    m_amount = std::clamp(double(m_scroll->value()) / kFadeDistance, 0.0, 1.0);
    // Asked relative to the list, so the answer holds even while the list itself is hidden.
    const bool shown = m_tools->isVisibleTo(m_list) && m_amount > 0;
    if (shown) {
        // Across the list, clear of the scroll bar's side, down to just below the buttons.
        const int trailing = m_scroll->isVisibleTo(m_list) ? m_scroll->width() : 0;
        // QRect::bottom() is the last row inside, hence the + 1: buttons at y 8, 28 high, give 35
        // + 1 + 6 = 42.
        setGeometry(0, 0, std::max(0, m_list->width() - trailing), m_tools->geometry().bottom() + 1 + kBottomMargin);
        stackUnder(m_tools);
        update();
    }
    setVisible(shown);
}

void MeetingTranscriptToolsStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(float(fill.alphaF() * m_amount));
    painter.fillRect(rect(), fill);
}

} // namespace velm
