/*
 * Dims a host widget and shows one sheet centred on it. A single animated value, m_shown, runs
 * from 0 to 1 and drives the backdrop's darkness, the sheet's opacity and its slight growth.
 * present() starts it upwards, close() downwards, and a generation counter ties each delayed
 * finish to the close that asked for it.
 */
#include "ui/stats/DimmingOverlay.h"

#include "ui/kit/TimingCurves.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

namespace velm {

DimmingOverlay::DimmingOverlay(QWidget* host) : WidgetBase(host), m_animation(new QVariantAnimation(this))
{
    hide();
    setAttribute(Qt::WA_NoSystemBackground);
    m_animation->setEasingCurve(TimingCurves::revealEaseOut());
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shown = value.toReal();
        if (m_fade)
            m_fade->setOpacity(m_shown);
        placeSheet();
        update();
    });
    host->installEventFilter(this);
}

void DimmingOverlay::present(QWidget* sheet, QSize sheetSize)
{
    if (QWidget* previous = m_sheet) {
        previous->hide();
        previous->deleteLater();
    }
    // Makes a finish still pending from an earlier close return early. If that close made the
    // count 1, this makes it 2, and the timer's call no longer removes the new sheet.
    ++m_closeGeneration;
    m_sheet = sheet;
    m_sheetSize = sheetSize;
    sheet->setParent(this);
    m_fade = new QGraphicsOpacityEffect(sheet);
    m_fade->setOpacity(0);
    sheet->setGraphicsEffect(m_fade);
    setGeometry(parentWidget()->rect());
    m_shown = 0;
    placeSheet();
    sheet->show();
    show();
    raise();
    m_animatedIn = true;
    animateTo(1, kOpenMilliseconds);
}

void DimmingOverlay::close(int milliseconds)
{
    if (!m_animatedIn)
        return;
    m_animatedIn = false;
    const int generation = ++m_closeGeneration;
    const auto finish = [this, generation] {
        if (generation != m_closeGeneration)
            return;
        // An immediate close can land mid-opening, so the running animation must end before the
        // sheet goes.
        m_animation->stop();
        // The close may come from a button inside the sheet: delete it later.
        if (QWidget* sheet = m_sheet) {
            m_sheet = nullptr;
            sheet->hide();
            sheet->deleteLater();
        }
        // The effect belongs to the sheet and is destroyed with it, so this raw pointer must not
        // outlive it.
        m_fade = nullptr;
        hide();
        emit closed();
    };
    if (milliseconds <= 0) {
        finish();
        return;
    }
    animateTo(0, milliseconds);
    QTimer::singleShot(milliseconds, this, finish);
}

void DimmingOverlay::animateTo(qreal target, int milliseconds)
{
    m_animation->stop();
    // Starting from the current value avoids a jump: a close at 0.4 fades from 0.4, not from 1.
    m_animation->setStartValue(m_shown);
    m_animation->setEndValue(target);
    m_animation->setDuration(milliseconds);
    m_animation->start();
}

void DimmingOverlay::placeSheet()
{
    if (!m_sheet)
        return;
    // Scale 0.99 when hidden, about the centre.
    const qreal scale = 0.99 + 0.01 * m_shown;
    // A 400 by 300 sheet is laid out at 396 by 297 when m_shown is 0.
    const QSize size(qRound(m_sheetSize.width() * scale), qRound(m_sheetSize.height() * scale));
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(rect().center());
    m_sheet->setGeometry(frame);
}

bool DimmingOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // isShown() stays true while a close is animating, so the overlay follows the host's size
    // until the sheet is gone.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isShown()) {
        setGeometry(parentWidget()->rect());
        placeSheet();
    }
    return QWidget::eventFilter(watched, event);
}

void DimmingOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, float(kBackdropOpacity * m_shown)));
    if (!m_sheet)
        return;
    // A soft shadow under the sheet, 12 points down.
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF sheetFrame = QRectF(m_sheet->geometry()).translated(0, 12);
    // Eight faint fills overlap, each 3 units larger per side. The middle receives all eight and
    // the outer edge one, which gives the soft falloff.
    for (int ring = 0; ring < 8; ++ring) {
        QPainterPath path;
        const qreal grow = ring * 3.0;
        path.addRoundedRect(sheetFrame.adjusted(-grow, -grow, grow, grow), 22 + grow, 22 + grow);
        painter.fillPath(path, QColor::fromRgbF(0, 0, 0, float(0.35 / 8 * m_shown)));
    }
}

void DimmingOverlay::mousePressEvent(QMouseEvent* event)
{
    if (m_sheet && !m_sheet->geometry().contains(event->position().toPoint()))
        emit backdropClicked();
    // Accepting the press keeps it from reaching the host underneath.
    event->accept();
}

} // namespace velm
