/*
 * Runs the typing speed test as a sheet that paints nearly everything itself. Keys go to an
 * invisible line edit, whose text is passed to the session. The session holds the sample, the
 * timing and the scores, and its signals lead to refresh, which updates the buttons, the layout
 * and the picture from it. Save stores the measured speed under "typingWPM", Cancel and Escape
 * drop it, and both ways end in closeRequested. Hiding the sheet resets the session.
 */
#include "ui/stats/TypingSpeedSheet.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/stats/StatsFigures.h"
#include "ui/stats/TypingSpeedTestSession.h"
#include "util/UserDefaults.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>

#include <cmath>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

constexpr int kSide = 25;
constexpr int kBoxTop = 56;
constexpr int kBoxHeight = 190;
constexpr int kBoxHeightWithResults = 200;

/// A small symbol button of the sample navigator.
class NavigatorButton final : public ButtonBase {
public:
    NavigatorButton(QString symbol, QWidget* parent) : ButtonBase(parent), m_symbol(std::move(symbol))
    {
        setFixedSize(24, 24);
        setCursor(Qt::PointingHandCursor);
        // Clicking must not take the focus from the hidden input, or typing would stop reaching
        // the test.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
        QColor ink = dark ? QColor::fromRgbF(1, 1, 1, 0.4f) : QColor::fromRgbF(0, 0, 0, 0.6f);
        // Dims the ink while navigation is locked: an alpha of 0.4 becomes 0.16 in the dark
        // scheme, and 0.6 becomes 0.24 in the light one.
        if (!isEnabled())
            ink.setAlphaF(ink.alphaF() * 0.4f);
        QPainter painter(this);
        const QRectF mark(QPointF(0, 0), QSizeF(12, 12));
        SymbolIcons::paint(painter, mark.translated(QRectF(rect()).center() - mark.center()), m_symbol, ink);
    }

private:
    QString m_symbol;
};

/// The restart button: a filled circle with a counter-clockwise arrow.
class RestartButton final : public ButtonBase {
public:
    explicit RestartButton(QWidget* parent) : ButtonBase(parent)
    {
        setFixedSize(18, 18);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(TypingSpeedSheet::tr("Restart"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? QColor::fromRgbF(1, 1, 1, 0.6f) : QColor::fromRgbF(0, 0, 0, 0.6f));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        SymbolIcons::paint(painter, QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5),
                           QStringLiteral("arrow.counterclockwise"), dark ? Qt::black : Qt::white);
    }
};

// The cursor shares the ink of typed text and stands out only through the background that
// paintSample adds. The return after the switch serves values outside the enumerators.
QColor lookColor(stats::TypingLook look, bool dark)
{
    switch (look) {
    case stats::TypingLook::Primary:
    case stats::TypingLook::Cursor: return dark ? Qt::white : Qt::black;
    case stats::TypingLook::Pending: return dark ? QColor::fromRgbF(1, 1, 1, 0.4f) : QColor::fromRgbF(0, 0, 0, 0.3f);
    case stats::TypingLook::Error: return QColor(0xFF, 0x3B, 0x30);
    }
    return Qt::black;
}

} // namespace

TypingSpeedSheet::TypingSpeedSheet(UserDefaults& defaults, SecondTicker* ticker, QWidget* parent)
    : WidgetBase(parent), m_defaults(defaults), m_session(new TypingSpeedTestSession(ticker, this))
{
    setObjectName(QStringLiteral("TypingSpeedSheet"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("TypingSpeedInput"));
    m_input->setAccessibleName(tr("Typing Speed Test"));
    // Invisible but focusable and editable: the sample above shows what was typed.
    m_input->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: transparent; border: none; "
                                          "selection-background-color: transparent; }"));
    m_input->setFrame(false);
    // The input has the focus while typing, so Escape and focus changes have to be caught there.
    m_input->installEventFilter(this);
    connect(m_input, &QLineEdit::textChanged, this, [this](const QString& text) { m_session->setTyped(text); });

    m_previous = new NavigatorButton(QStringLiteral("chevron.left"), this);
    m_previous->setAccessibleName(tr("Previous sample"));
    m_next = new NavigatorButton(QStringLiteral("chevron.right"), this);
    m_next->setAccessibleName(tr("Next sample"));
    m_shuffle = new NavigatorButton(QStringLiteral("shuffle"), this);
    m_shuffle->setAccessibleName(tr("Random sample"));
    m_restart = new RestartButton(this);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_save = new QPushButton(tr("Save"), this);
    m_save->setDefault(true);
    connect(m_previous, &QAbstractButton::clicked, m_session, &TypingSpeedTestSession::previousSample);
    connect(m_next, &QAbstractButton::clicked, m_session, &TypingSpeedTestSession::nextSample);
    connect(m_shuffle, &QAbstractButton::clicked, m_session, [this] { m_session->shuffleSample(); });
    connect(m_restart, &QAbstractButton::clicked, this, [this] {
        // The restart has to come first: the input is disabled while a test is completed, and a
        // disabled widget cannot take the focus.
        m_session->restart();
        m_input->setFocus();
    });
    connect(m_cancel, &QAbstractButton::clicked, this, &TypingSpeedSheet::cancelTest);
    connect(m_save, &QAbstractButton::clicked, this, &TypingSpeedSheet::saveResult);
    // Both signals can share one slot, because refresh derives its result from the session's
    // current state and not from what changed.
    connect(m_session, &TypingSpeedTestSession::changed, this, &TypingSpeedSheet::refresh);
    connect(m_session, &TypingSpeedTestSession::runningChanged, this, &TypingSpeedSheet::refresh);
    resize(kMaxWidth, kHeight);
    // Sets the first button states and positions before any signal has arrived.
    refresh();
}

// Without a measured speed nothing is stored and the sheet stays open. The value is stored before
// closeRequested, since hiding the sheet resets the session.
void TypingSpeedSheet::saveResult()
{
    const std::optional<double> measured = m_session->pendingWordsPerMinute();
    if (!measured)
        return;
    m_defaults.setValue(QStringLiteral("typingWPM"), *measured);
    emit closeRequested();
}

void TypingSpeedSheet::cancelTest()
{
    m_session->stopAndReset();
    emit closeRequested();
}

// The box in sheet coordinates, used for layout, painting and clicks alike. It grows from 190 to
// 200 once the test is completed, except for the samples with index 0 and 2. The footer hangs on
// its bottom edge and moves with it.
QRectF TypingSpeedSheet::textBox() const
{
    const int index = m_session->sampleIndex();
    const int height = m_session->isCompleted() && index != 0 && index != 2 ? kBoxHeightWithResults : kBoxHeight;
    return QRectF(kSide, kBoxTop, width() - 2 * kSide, height);
}

void TypingSpeedSheet::refresh()
{
    const bool running = m_session->isRunning();
    // The sample may not change under a running test, as the typed text is compared with it.
    m_previous->setEnabled(!running);
    m_next->setEnabled(!running);
    m_shuffle->setEnabled(!running);
    m_save->setEnabled(m_session->pendingWordsPerMinute().has_value());
    m_input->setEnabled(!m_session->isCompleted());
    // When the session is back at its start, the text left in the input has to go too. The signals
    // are blocked because textChanged would pass the empty text to the session in the middle of
    // this refresh.
    if (!m_session->hasStarted() && !m_input->text().isEmpty()) {
        const QSignalBlocker quiet(m_input);
        m_input->clear();
    }
    m_restart->setVisible(m_session->isCompleted());
    // Completing a test changes the box height without resizing the sheet, so the layout is run by
    // hand. The handler ignores its event, which is why null is accepted.
    resizeEvent(nullptr);
    update();
}

void TypingSpeedSheet::resizeEvent(QResizeEvent*)
{
    const QRectF box = textBox();
    // The same inset of 20 is used by paintSample, so the input lies over the painted text.
    m_input->setGeometry(box.toRect().adjusted(20, 20, -20, -20));
    m_restart->move(int(box.right() - 16 - m_restart->width()), int(box.bottom() - 10 - 24));
    const int footerTop = int(box.bottom()) + 15;
    m_previous->move(kSide, footerTop + 2);
    // The 52 wide slot between the arrows belongs to the counter painted in paintEvent: it spans
    // 55 to 107 and this button starts at 113. Change the offsets in both places together.
    m_next->move(kSide + 24 + 6 + 52 + 6, footerTop + 2);
    m_shuffle->move(m_next->x() + 24 + 6, footerTop + 2);
    m_save->adjustSize();
    m_cancel->adjustSize();
    m_save->move(width() - kSide - m_save->width(), footerTop);
    m_cancel->move(m_save->x() - 8 - m_cancel->width(), footerTop);
}

void TypingSpeedSheet::paintEvent(QPaintEvent*)
{
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    sheet.addRoundedRect(QRectF(rect()), 26, 26);
    painter.fillPath(sheet, dark ? QColor(0x26, 0x26, 0x28) : QColor(0xF6, 0xF6, 0xF7));
    // A translucent layer over the opaque one, darkening or lightening the base colour.
    painter.fillPath(sheet, dark ? QColor::fromRgbF(0, 0, 0, 0.4f) : QColor::fromRgbF(1, 1, 1, 0.8f));
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.1f), 1));
    painter.drawPath(sheet);

    QFont title = font();
    title.setPixelSize(13);
    title.setWeight(QFont::DemiBold);
    painter.setFont(title);
    painter.setPen(dark ? Qt::white : Qt::black);
    painter.drawText(QRectF(kSide, 25, width() - 2 * kSide, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     tr("Typing Speed Test"));

    const QRectF box = textBox();
    QPainterPath boxShape;
    boxShape.addRoundedRect(box, 12, 12);
    painter.fillPath(boxShape, dark ? QColor::fromRgbF(1, 1, 1, 0.05f) : QColor(Qt::white));
    painter.save();
    // A long sample scrolls and would otherwise run past the box. The clip also keeps the results
    // band inside the rounded corners.
    painter.setClipPath(boxShape);
    paintSample(painter, box);
    if (m_session->isCompleted())
        paintResults(painter, box);
    // The clip has to end before the outline is drawn, or the outer half of its stroke would be
    // cut off.
    painter.restore();
    // The input is invisible, so the box outline shows the focus in its place.
    if (m_input->hasFocus())
        painter.setPen(QPen(QColor(0x0A, 0x84, 0xFF), 2));
    else
        painter.setPen(QPen(dark ? QColor::fromRgbF(1, 1, 1, 0.2f) : QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.3f), 1));
    painter.drawPath(boxShape);

    QFont progress = font();
    progress.setPixelSize(12);
    painter.setFont(progress);
    painter.setPen(dark ? QColor::fromRgbF(1, 1, 1, 0.4f) : QColor::fromRgbF(0, 0, 0, 0.6f));
    painter.drawText(QRectF(kSide + 24 + 6, box.bottom() + 15 + 2, 52, 24), Qt::AlignCenter,
                     tr("%1 of %2").arg(m_session->sampleIndex() + 1).arg(m_session->sampleCount()));
}

// Joins the coloured runs into one text, lays it out in lines and draws it shifted so that the
// line being typed stays visible. The layout is rebuilt on each paint, so nothing needs to be kept
// in step with the session.
void TypingSpeedSheet::paintSample(QPainter& painter, const QRectF& box)
{
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(16);
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const stats::TypingRun& run : stats::styledSample(m_session->sample(), m_session->typed())) {
        QTextCharFormat format;
        format.setForeground(lookColor(run.look, dark));
        if (run.look == stats::TypingLook::Error)
            format.setBackground(QColor::fromRgbF(1, 0.23f, 0.19f, 0.2f));
        else if (run.look == stats::TypingLook::Cursor)
            format.setBackground(QColor::fromRgbF(0.04f, 0.52f, 1, 0.3f));
        // The range starts at the length gathered so far, so it must be added before the text
        // grows. Runs of 5 and 3 characters give the ranges 0 to 5 and 5 to 8.
        formats.append({int(text.size()), int(run.text.size()), format});
        text += run.text;
    }
    QTextLayout layout(text, mono);
    layout.setFormats(formats);
    const qreal lineWidth = box.width() - 40;
    const qreal lineSpacing = 8;
    layout.beginLayout();
    qreal y = 0;
    int cursorLine = 0;
    const int covered = int(m_session->currentIndex());
    for (int lineNumber = 0;; ++lineNumber) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        // Ends at the last line that starts at or before the covered position. With lines starting
        // at 0, 40 and 80 and 55 characters covered, that is the second line.
        if (line.textStart() <= covered)
            cursorLine = lineNumber;
        y += line.height() + lineSpacing;
    }
    layout.endLayout();
    // Keep the line being typed in view, centred once the text runs long.
    const qreal visible = box.height() - 20;
    qreal offset = 0;
    if (layout.lineCount() > 0 && y > visible) {
        const QTextLine current = layout.lineAt(cursorLine);
        // Puts the middle of the current line in the middle of the visible height, without
        // scrolling past either end. With 300 of text, 170 visible and a 20 high line at 140, the
        // offset is 140 + 10 - 85 = 65. The check above keeps the upper limit positive, as
        // std::clamp needs ordered bounds.
        offset = std::clamp(current.y() + current.height() / 2 - visible / 2, 0.0, y - visible);
    }
    layout.draw(&painter, QPointF(box.left() + 20, box.top() + 20 - offset));
}

void TypingSpeedSheet::paintResults(QPainter& painter, const QRectF& box)
{
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    const QColor primary = dark ? Qt::white : Qt::black;
    const QColor secondary = dark ? QColor::fromRgbF(1, 1, 1, 0.55f) : QColor::fromRgbF(0, 0, 0, 0.5f);
    // The speed is cut to a whole number while the accuracy is rounded: 41.9 shows as 41, and 97.6
    // as 98%.
    const struct {
        QString value;
        QString label;
    } columns[] = {
        {QString::number(qint64(m_session->wordsPerMinute())), tr("WPM")},
        {QString::asprintf("%.0f", m_session->accuracyPercent()) + QLatin1Char('%'), tr("Accuracy")},
        {tr("%1 of %2").arg(m_session->correctWords()).arg(stats::typedWords(m_session->sample()).size()),
         tr("Words correct")},
        {stats::elapsedText(m_session->elapsedSeconds()), tr("Time")},
    };
    // A band behind the results so the sample does not run through them.
    const QRectF band(box.left(), box.bottom() - 46, box.width(), 46);
    painter.fillRect(band, dark ? QColor(0x2B, 0x2B, 0x2D) : QColor(Qt::white));
    QFont valueFont = font();
    valueFont.setPixelSize(11);
    valueFont.setBold(true);
    QFont labelFont = font();
    labelFont.setPixelSize(9);
    qreal x = box.left() + 16;
    for (const auto& column : columns) {
        // Each column is as wide as the wider of its two texts, so value and label centre on each
        // other and translated labels are not cut.
        const qreal columnWidth = std::max(QFontMetricsF(valueFont).horizontalAdvance(column.value),
                                           QFontMetricsF(labelFont).horizontalAdvance(column.label));
        painter.setFont(valueFont);
        painter.setPen(primary);
        painter.drawText(QRectF(x, box.bottom() - 10 - 28, columnWidth, 15), Qt::AlignCenter, column.value);
        painter.setFont(labelFont);
        painter.setPen(secondary);
        painter.drawText(QRectF(x, box.bottom() - 10 - 12, columnWidth, 12), Qt::AlignCenter, column.label);
        x += columnWidth + 20;
    }
}

void TypingSpeedSheet::mousePressEvent(QMouseEvent* event)
{
    // The input leaves a border of 20 inside the box. Clicks there land on the sheet and are
    // turned into focus for the input.
    if (textBox().contains(event->position()))
        m_input->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void TypingSpeedSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Lets the user type at once, without clicking into the box first.
    m_input->setFocus(Qt::OtherFocusReason);
}

void TypingSpeedSheet::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Covers every way of hiding, including Save, which does not reset the session itself. The
    // next showing starts with a fresh test.
    m_session->stopAndReset();
}

// Sees the input's events before the input does. Escape cancels the test and is swallowed, while
// focus changes only ask for a repaint of the outline and pass on.
bool TypingSpeedSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_input) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            cancelTest();
            return true;
        }
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velm
