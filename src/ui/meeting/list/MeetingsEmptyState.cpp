/*
 * Builds the placeholder for an empty list and plays its entrance. The constructor picks one
 * variant, which stays for the widget's life, and creates the title, subtitle and button for it. A
 * single animation counts elapsed milliseconds, and applyEntrance passes them on: the three child
 * widgets fade and rise through graphics effects, while the illustration is painted by the widget
 * itself from the stored time. Both get their progress from pieceProgress, so they share one
 * timing.
 */
#include "ui/meeting/list/MeetingsEmptyState.h"

#include "ui/dialogs/PageActionButton.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SpeakerColorPalette.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velm {

namespace {

QFont meetingsEmptyFont(QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(13);
    font.setWeight(weight);
    return font;
}

/// One note card of the illustration at `depth` (0 front).
void paintMeetingsEmptyCard(QPainter& painter, const QRectF& rect, int depth, bool dark, bool lines,
                            const QColor& secondary)
{
    // Saved and restored around the whole card, so its pen and brush do not leak into the next
    // layer.
    const QPainterPath shape = continuousRoundedRect(rect, 12);
    painter.save();
    // The shadow: one point down, radius 2.
    painter.fillPath(continuousRoundedRect(rect.translated(0, 1).adjusted(-0.5, -0.5, 0.5, 0.5), 12.5),
                     blackAt(dark ? 0.2 : 0.06));
    // Cards further back are darker in both schemes: at depth 2 the grey is 0.24 - 0.08 = 0.16 in
    // dark and 1.0 - 0.06 = 0.94 in light.
    const qreal level = dark ? 0.24 - 0.04 * depth : 1.0 - 0.03 * depth;
    painter.fillPath(shape, QColor::fromRgbF(float(level), float(level), float(level)));
    painter.setPen(QPen(dark ? whiteAt(0.08) : blackAt(0.075), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 11.5));
    if (lines) {
        painter.setPen(Qt::NoPen);
        QColor first = secondary;
        first.setAlphaF(float(secondary.alphaF() * 0.5));
        painter.setBrush(first);
        painter.drawRoundedRect(QRectF(rect.left() + 14, rect.top() + 14, 50, 6), 3, 3);
        QColor second = secondary;
        second.setAlphaF(float(secondary.alphaF() * 0.25));
        painter.setBrush(second);
        painter.drawRoundedRect(QRectF(rect.left() + 14, rect.top() + 14 + 6 + 7, 84, 6), 3, 3);
    }
    painter.restore();
}

} // namespace

MeetingsEntranceEffect::MeetingsEntranceEffect(QObject* parent) : QGraphicsEffect(parent) {}

void MeetingsEntranceEffect::setProgress(qreal progress)
{
    // Avoids a repaint for a piece whose progress stands still, such as one waiting at 0 while the
    // others already move.
    if (qFuzzyCompare(progress, m_progress))
        return;
    m_progress = progress;
    update();
}

QRectF MeetingsEntranceEffect::boundingRectFor(const QRectF& rect) const
{
    // draw shifts the piece down by up to kRise, so the bounds must reach that far below it or its
    // bottom edge would be cut off.
    return rect.adjusted(0, 0, 0, kRise);
}

void MeetingsEntranceEffect::draw(QPainter* painter)
{
    // Nothing is drawn yet, but the piece already holds its place in the layout, so nothing jumps
    // when it comes in.
    if (m_progress <= 0)
        return;
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset);
    painter->save();
    // Multiplied into the painter's own opacity rather than replacing it. At progress 0.5 the
    // piece is half opaque and 3 points low.
    painter->setOpacity(painter->opacity() * m_progress);
    painter->drawPixmap(offset + QPointF(0, kRise * (1 - m_progress)), picture);
    painter->restore();
}

MeetingsEmptyState::Variant MeetingsEmptyState::variantFor(const std::optional<QString>& searchText, bool needsSetup)
{
    // Tests whether a search text is present, not what it contains.
    if (searchText)
        return Variant::noResults;
    return needsSetup ? Variant::needsSetup : Variant::noMeetings;
}

MeetingsEmptyState::MeetingsEmptyState(std::optional<QString> searchText, bool needsSetup, Actions actions,
                                       QWidget* parent)
    : WidgetBase(parent), m_variant(variantFor(searchText, needsSetup)), m_entrance(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("MeetingsEmptyState"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 72, 0, 40);
    stack->setSpacing(6);
    m_illustrationSlot = new QWidget(this);
    // An empty widget that only reserves the space: 76 points for the picture, which paintEvent
    // draws on this widget, and 14 more above the title.
    m_illustrationSlot->setFixedSize(kIllustrationWidth, kIllustrationHeight + 14);
    m_illustrationSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addWidget(m_illustrationSlot, 0, Qt::AlignHCenter);

    QString title;
    QString subtitle;
    switch (m_variant) {
    case Variant::noResults:
        // The text can be dereferenced here because variantFor gives noResults only when it is
        // present.
        title = tr("No results for \u201c%1\u201d").arg(*searchText);
        subtitle = tr("Check the spelling, or search for a word from the transcript, notes or summary.");
        break;
    case Variant::needsSetup:
        title = tr("Set up meetings");
        subtitle = tr("Pick the models meetings run on and you're ready to record.");
        break;
    case Variant::noMeetings:
        title = tr("Your meetings will show up here");
        subtitle = tr("Velmorandine offers to record when it detects a call, then writes the summary for you.");
        break;
    }
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("MeetingsEmptyStateTitle"));
    // The title can contain what was typed into the search; as plain text, any markup in it is
    // shown as typed.
    m_title->setTextFormat(Qt::PlainText);
    // Set before the label is measured, since the fixed width and height below depend on the font.
    m_title->setFont(meetingsEmptyFont(QFont::Medium));
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    // A wrapping label's own hint is narrow: the title takes its text's width.
    m_title->setFixedWidth(std::min(480, m_title->fontMetrics().horizontalAdvance(title) + 2));
    // Needs the fixed width first. A title 600 points wide is held to 480 and wraps, and its
    // height then covers both lines.
    m_title->setFixedHeight(m_title->heightForWidth(m_title->width()));
    stack->addWidget(m_title, 0, Qt::AlignHCenter);
    m_subtitle = new QLabel(subtitle, this);
    m_subtitle->setObjectName(QStringLiteral("MeetingsEmptyStateSubtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setFont(meetingsEmptyFont(QFont::Normal));
    m_subtitle->setAlignment(Qt::AlignHCenter);
    m_subtitle->setWordWrap(true);
    // At most 300 points wide; an aligned item gets its hint's height, so
    // the wrapped height is fixed here.
    m_subtitle->setFixedWidth(std::min(300, m_subtitle->fontMetrics().horizontalAdvance(subtitle) + 2));
    m_subtitle->setFixedHeight(m_subtitle->heightForWidth(m_subtitle->width()));
    m_subtitle->setForegroundRole(QPalette::PlaceholderText);
    stack->addWidget(m_subtitle, 0, Qt::AlignHCenter);

    std::function<void()> run;
    if (m_variant == Variant::noResults) {
        auto* link = new QPushButton(tr("Clear search"), this);
        link->setFlat(true);
        KitFocusRing::attach(link, 4);
        link->setCursor(Qt::PointingHandCursor);
        link->setFont(meetingsEmptyFont(QFont::Normal));
        link->setStyleSheet(QStringLiteral("QPushButton { border: none; color: palette(link); padding: 0px; }"));
        // The stack already puts 6 points between widgets, so the spacer holds only the
        // difference: -2 here for a gap of 4, and 4 in the other variants for a gap of 10.
        stack->addSpacing(4 - 6);
        m_action = link;
        run = std::move(actions.clearSearch);
    } else if (m_variant == Variant::needsSetup) {
        m_action = new PageActionButton(tr("Set up"), std::nullopt, this);
        stack->addSpacing(10 - 6);
        run = std::move(actions.setUp);
    } else {
        m_action = new PageActionButton(tr("New recording"), QStringLiteral("plus"), this);
        stack->addSpacing(10 - 6);
        run = std::move(actions.newRecording);
    }
    m_action->setObjectName(QStringLiteral("MeetingsEmptyStateAction"));
    // A callback left empty makes the button do nothing; calling an empty std::function would
    // throw.
    connect(m_action, &QAbstractButton::clicked, this, [run] {
        if (run)
            run();
    });
    stack->addWidget(m_action, 0, Qt::AlignHCenter);
    stack->addStretch(1);

    // The illustration is piece 0 and has no widget here, so entry i of this array is piece i + 1
    // in the timing.
    m_pieces = {m_title, m_subtitle, m_action};
    for (std::size_t i = 0; i < m_pieces.size(); ++i) {
        m_effects[i] = new MeetingsEntranceEffect(m_pieces[i]);
        // The widget takes ownership of its effect; m_effects only points to it.
        m_pieces[i]->setGraphicsEffect(m_effects[i]);
    }
    // The value range equals the duration, 180 + 260 = 440, and the default easing is linear, so
    // each value is the elapsed time in milliseconds.
    m_entrance->setStartValue(0);
    m_entrance->setEndValue(kDelaysMs.back() + kEntranceMs);
    m_entrance->setDuration(kDelaysMs.back() + kEntranceMs);
    connect(m_entrance, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyEntrance(value.toInt()); });
}

// Depends only on its arguments; index must be 0 to 3. Piece 2 starts at 120 ms, so at 250 ms it
// is 130 ms in and gets the curve's value at 130 / 260 = 0.5.
qreal MeetingsEmptyState::pieceProgress(int index, int elapsedMs)
{
    const int local = elapsedMs - kDelaysMs[std::size_t(index)];
    if (local <= 0)
        return 0;
    if (local >= kEntranceMs)
        return 1;
    static const QEasingCurve curve = TimingCurves::revealEaseOut();
    return curve.valueForProgress(qreal(local) / kEntranceMs);
}

bool MeetingsEmptyState::hasAppeared() const
{
    return m_elapsedMs >= kDelaysMs.back() + kEntranceMs;
}

void MeetingsEmptyState::finishEntrance()
{
    m_entrance->stop();
    // Stopping leaves the time where it was, so the end state is applied by hand. This also works
    // before the first show: the time is then no longer 0 and showEvent does not start the
    // animation.
    applyEntrance(kDelaysMs.back() + kEntranceMs);
}

void MeetingsEmptyState::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Played once, the first time the view is shown.
    if (m_elapsedMs == 0 && m_entrance->state() != QAbstractAnimation::Running)
        m_entrance->start();
}

// The one place that moves the time on, both for the animation and for finishEntrance.
void MeetingsEmptyState::applyEntrance(int elapsedMs)
{
    m_elapsedMs = elapsedMs;
    for (std::size_t i = 0; i < m_pieces.size(); ++i) {
        const qreal progress = pieceProgress(int(i) + 1, elapsedMs);
        if (progress >= 1 && m_effects[i]) {
            // Fully in: the effect goes, so the piece paints (and renders into
            // pictures) as a plain widget.
            m_pieces[i]->setGraphicsEffect(nullptr);
            // Taking the effect off the widget deletes it. The title is done at 320 ms while the
            // animation runs to 440, so later ticks must not find the old pointer.
            m_effects[i] = nullptr;
        } else if (m_effects[i]) {
            m_effects[i]->setProgress(progress);
        }
    }
    // The picture reaches outside its frame: the back card starts about 11 points above it, and
    // the search badge, while still 6 points low, ends about 5 below it and 1 to its right.
    update(illustrationRect().adjusted(-2, -32, 2, 24).toAlignedRect());
}

QRectF MeetingsEmptyState::illustrationRect() const
{
    // Valid once the layout has placed the slot; the 14 points at its bottom are left out.
    return QRectF(m_illustrationSlot->geometry().topLeft(), QSizeF(kIllustrationWidth, kIllustrationHeight));
}

void MeetingsEmptyState::paintEvent(QPaintEvent*)
{
    const qreal progress = pieceProgress(0, m_elapsedMs);
    if (progress <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(progress);
    // The same rise as the other pieces have, done by moving the painter because the illustration
    // has no effect of its own.
    painter.translate(0, 6 * (1 - progress));
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    const QColor secondary = secondaryTextColor().resolved(dark ? ColorScheme::dark : ColorScheme::light);
    const QRectF frame = illustrationRect();
    const QPointF centre = frame.center();
    const bool searching = m_variant == Variant::noResults;
    // Back to front: depth 2 at 0.86 up 28, depth 1 at 0.93 up 14, depth 0 in place.
    const struct {
        int depth;
        qreal scale;
        qreal up;
    } layers[] = {{2, 0.86, 28}, {1, 0.93, 14}, {0, 1.0, 0}};
    for (const auto& layer : layers) {
        // The back card, for example, is 103.2 by 41.28, so it shows above the front one as a
        // narrower edge.
        const QSizeF size(120 * layer.scale, 48 * layer.scale);
        const QPointF middle(centre.x(), centre.y() - layer.up);
        const QRectF card(middle - QPointF(size.width() / 2, size.height() / 2), size);
        // Only the front card carries text lines, and none does in a search, where the badge is
        // drawn instead.
        paintMeetingsEmptyCard(painter, card, layer.depth, dark, layer.depth == 0 && !searching, secondary);
    }
    if (searching) {
        // Places the badge over the front card's lower right corner, which lies 60 right of and 24
        // below the centre: the circle spans 31 to 61 across and 7 to 37 down.
        const QPointF badgeCentre(centre.x() + 46, centre.y() + 22);
        const QRectF badge(badgeCentre - QPointF(15, 15), QSizeF(30, 30));
        painter.setPen(Qt::NoPen);
        const qreal level = dark ? 0.17 : 0.93;
        painter.setBrush(QColor::fromRgbF(float(level), float(level), float(level)));
        painter.drawEllipse(badge);
        painter.setPen(QPen(dark ? whiteAt(0.08) : blackAt(0.075), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(badge.adjusted(0.5, 0.5, -0.5, -0.5));
        SymbolIcons::paint(painter, QRectF(badgeCentre - QPointF(7.5, 7.5), QSizeF(15, 15)),
                           QStringLiteral("magnifyingglass"), secondary);
    }
}

} // namespace velm
