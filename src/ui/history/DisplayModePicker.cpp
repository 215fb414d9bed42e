/*
 * Lays out, paints and hit-tests a row of options built afresh from two flags at each use.
 * Painting, hit-testing and the indicator walk the same list with the same widths, so they have to
 * change together. The selected mode colours the labels at once, while the indicator has a mode
 * and rectangle of its own that catch up by animation. Clicks and outside changes meet in
 * slideIndicatorTo; only a click emits the signal.
 */
#include "ui/history/DisplayModePicker.h"

#include "ui/kit/KitColors.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {
constexpr int kSlideMs = 300;
} // namespace

DisplayModePicker::DisplayModePicker(DisplayMode mode, bool hasSpeakers, bool hasLlmResult, QWidget* parent)
    : WidgetBase(parent), m_displayMode(mode), m_hasSpeakers(hasSpeakers), m_hasLlmResult(hasLlmResult),
      m_slide(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QCoreApplication::translate("DisplayModePicker", "Display mode"));
    // A lightly damped slide, as the spring of the other segmented controls.
    m_slide->setDuration(kSlideMs);
    // Overshoots before settling: sliding from x 3 to 83, a progress of 1.1 puts the indicator at
    // 91 before it springs back.
    m_slide->setEasingCurve(QEasingCurve::OutBack);
    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Looked up at each tick, so a slide ends at the right place even if label widths change
        // on the way. Only x and width are interpolated; y and height come straight from the
        // target.
        const auto target = indicatorTarget();
        if (!target)
            return;
        const double t = value.toDouble();
        m_indicatorNow =
            QRectF(m_indicatorFrom.x() + (target->x() - m_indicatorFrom.x()) * t, target->y(),
                   m_indicatorFrom.width() + (target->width() - m_indicatorFrom.width()) * t, target->height());
        update();
    });
    // Placed without a slide, since there is no earlier position to come from.
    slideIndicatorTo(m_displayMode, false);
}

QList<DisplayModePicker::Option> DisplayModePicker::optionsFor(bool hasSpeakers, bool hasLlmResult)
{
    QList<Option> options;
    // List order is the order on screen. The AI option exists only with a result, while the last
    // option keeps its mode whichever label it carries.
    if (hasLlmResult)
        options << Option{QCoreApplication::translate("DisplayModePicker", "AI Processed"), DisplayMode::Ai};
    options << Option{QCoreApplication::translate("DisplayModePicker", "Original"), DisplayMode::Voice};
    options << Option{hasSpeakers ? QCoreApplication::translate("DisplayModePicker", "Speakers")
                                  : QCoreApplication::translate("DisplayModePicker", "Segmented"),
                      DisplayMode::Speakers};
    return options;
}

QFont DisplayModePicker::labelFont() const
{
    QFont font = this->font();
    font.setPointSizeF(11);
    font.setWeight(QFont::Medium);
    return font;
}

int DisplayModePicker::optionWidth(const Option& option) const
{
    const QFontMetricsF metrics(labelFont());
    // Rounded up so that a label is not cut: a text 41.2 wide gives 42 + 16 = 58.
    return int(std::ceil(metrics.horizontalAdvance(option.label))) + 2 * kButtonHorizontalPadding;
}

QSize DisplayModePicker::sizeHint() const
{
    int width = 0;
    for (const auto& option : options())
        width += optionWidth(option);
    // Options 58 and 70 wide give 134 by 28.
    return QSize(width + 2 * kPadding, kButtonHeight + 2 * kPadding);
}

std::optional<QRectF> DisplayModePicker::indicatorTarget() const
{
    const QList<Option> all = options();
    if (all.isEmpty())
        return std::nullopt;
    DisplayMode mode = m_indicatorMode.value_or(m_displayMode);
    const bool offered = std::any_of(all.begin(), all.end(), [&](const Option& o) { return o.mode == mode; });
    // A mode that is not offered, such as Ai without a result, marks the first option instead. The
    // stored selection stays as it is.
    if (!offered)
        mode = all.front().mode;
    double x = 0;
    for (const auto& option : all) {
        const int width = optionWidth(option);
        if (option.mode == mode)
            return QRectF(kPadding + x, kPadding, width, kButtonHeight);
        x += width;
    }
    return std::nullopt;
}

std::optional<QRectF> DisplayModePicker::indicatorRect() const
{
    // The drawn rectangle counts only while there is an option to mark.
    if (!indicatorTarget())
        return std::nullopt;
    return m_indicatorNow;
}

std::optional<DisplayMode> DisplayModePicker::modeAt(QPointF point) const
{
    double x = kPadding;
    for (const auto& option : options()) {
        const int width = optionWidth(option);
        // The hit area spans the full height, so the padding above and below an option belongs to
        // it; the strips at the left and right ends do not. A point exactly on a shared edge goes
        // to the left option.
        if (QRectF(x, 0, width, height()).contains(point))
            return option.mode;
        x += width;
    }
    return std::nullopt;
}

void DisplayModePicker::setDisplayMode(DisplayMode mode)
{
    if (mode == m_displayMode)
        return;
    m_displayMode = mode;
    // A picker that is not visible jumps, as nobody would see the slide.
    slideIndicatorTo(mode, isVisible());
}

void DisplayModePicker::slideIndicatorTo(DisplayMode mode, bool animated)
{
    m_slide->stop();
    // Taken from where the indicator is drawn now, so a slide interrupted halfway continues from
    // there.
    m_indicatorFrom = m_indicatorNow;
    m_indicatorMode = mode;
    for (const Option& option : options()) {
        // Gives assistive technology the name of the selected option, which is otherwise only
        // painted.
        if (option.mode == mode)
            setAccessibleDescription(option.label);
    }
    const auto target = indicatorTarget();
    // A null starting rectangle means the indicator was not placed before; sliding from it would
    // grow out of the corner.
    if (!animated || !target || m_indicatorFrom.isNull()) {
        m_indicatorNow = target.value_or(QRectF());
        update();
        return;
    }
    m_slide->start();
    update();
}

void DisplayModePicker::finishAnimation()
{
    m_slide->stop();
    // Stopping leaves the indicator wherever the last tick put it, so it is moved to its end
    // explicitly.
    m_indicatorNow = indicatorTarget().value_or(QRectF());
    update();
}

void DisplayModePicker::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Coming on screen the indicator is placed, not slid.
    m_slide->stop();
    // Measured again here, because the font may have changed since the last placement.
    m_indicatorMode = m_displayMode;
    m_indicatorNow = indicatorTarget().value_or(QRectF());
}

void DisplayModePicker::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const auto mode = modeAt(event->position());
    if (!mode || event->button() != Qt::LeftButton)
        return;
    // Compared before the selection is overwritten, or it would always be false.
    const bool changed = *mode != m_displayMode;
    m_displayMode = *mode;
    // Tests the indicator's mode, so clicking the option it is already heading for does not
    // restart the slide.
    if (!m_indicatorMode || *m_indicatorMode != *mode)
        slideIndicatorTo(*mode, true);
    update();
    // Emitted last, so a handler that asks for the mode gets the new one. Clicking the selected
    // option emits nothing.
    if (changed)
        emit displayModeChosen(*mode);
}

void DisplayModePicker::paintEvent(QPaintEvent*)
{
    const ColorScheme scheme = colorSchemeOf(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(forScheme(scheme, blackAt(0.05), whiteAt(0.08)));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    if (const auto indicator = indicatorRect(); indicator && !indicator->isNull()) {
        // A shadow one pixel lower, drawn first so that the indicator covers most of it.
        painter.setBrush(forScheme(scheme, blackAt(0.08), blackAt(0.2)));
        painter.drawRoundedRect(indicator->translated(0, 1), 5, 5);
        painter.setBrush(forScheme(scheme, QColor(Qt::white), whiteAt(0.15)));
        painter.drawRoundedRect(*indicator, 5, 5);
    }
    painter.setFont(labelFont());
    QColor secondary = forScheme(scheme, blackAt(0.5), whiteAt(0.55));
    // Unselected labels are fainter than ordinary secondary text: an alpha of 0.5 becomes 0.3.
    secondary.setAlphaF(secondary.alphaF() * 0.6f);
    double x = kPadding;
    for (const auto& option : options()) {
        const int width = optionWidth(option);
        painter.setPen(option.mode == m_displayMode ? forScheme(scheme, blackAt(0.85), QColor(Qt::white)) : secondary);
        painter.drawText(QRectF(x, kPadding, width, kButtonHeight), Qt::AlignCenter, option.label);
        x += width;
    }
}

} // namespace velm
