/*
 * A square picker button, the leading part of a pill, that shows and changes who may view the
 * shared meeting. The picker base holds the options and the selection; this class supplies the row
 * drawing, the labels and the button's face. A selection made through the picker is passed on as
 * accessChosen, while one set by showAccess() is kept quiet by the m_showing flag. Hover state
 * lives in a helper that tints the fill and the ink and asks for repaints.
 */
#include "ui/meeting/share/ShareAccessSegment.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/meeting/share/ShareHoverFill.h"
#include "ui/meeting/share/SharePillSegment.h"
#include "ui/meeting/share/ShareSheetRules.h"

#include <QFontMetricsF>
#include <QPainter>

namespace velm {

namespace {

MeetingShareAccess accessOf(const QVariant& option)
{
    // QVariant::value() gives a default-constructed value when the variant holds another type, so
    // no failure is reported here.
    return option.value<MeetingShareAccess>();
}

QColor inkColor(ColorScheme scheme, qreal alpha)
{
    QColor ink = scheme == ColorScheme::dark ? QColor(Qt::white) : QColor(Qt::black);
    ink.setAlphaF(float(alpha));
    return ink;
}

} // namespace

ShareAccessSegment::ShareAccessSegment(QWidget* parent, PanelEnvironment& environment)
    : VelmoPicker(QStringLiteral("MeetingShare-access"),
                  pickerOptions(QList<MeetingShareAccess>{MeetingShareAccess::publicAccess}),
                  QVariant::fromValue(MeetingShareAccess::publicAccess), parent, environment),
      m_hover(new ShareHoverFill(this))
{
    setFixedSize(int(kSide), int(kSide));
    setPanelWidth(240);
    setPanelHeight(std::nullopt);
    setPanelAlignment(Qt::AlignLeading);
    setLabelWidth(std::nullopt);
    setSearchable(false);
    setSearchPlaceholder(tr("Search"));
    setSwallowsDismissalClicks(true);
    setOnHover([this](bool hovering) { m_hover->setHovering(hovering); });
    connect(m_hover, &ShareHoverFill::changed, this, qOverload<>(&QWidget::update));
    // The label functions read m_organization when called, so a new organization name needs no new
    // functions.
    setLabelText([this](const QVariant& option) {
        return ShareSheetRules::accessLabel(accessOf(option), m_organization);
    });
    rows().row = [this](QPainter& painter, const QRectF& content, const QVariant& option,
                        const PickerRowState& state) {
        const MeetingShareAccess access = accessOf(option);
        // The symbol is 14 points square, so 7 above the centre line centres it. The text starts
        // at 22, leaving a gap of 8.
        const QRectF symbol(content.left(), content.center().y() - 7, 14, 14);
        SymbolIcons::paint(painter, symbol, ShareSheetRules::accessSymbol(access), state.textColor);
        QFont font = painter.font();
        font.setPixelSize(13);
        painter.setFont(font);
        painter.setPen(state.textColor);
        const QRectF text = content.adjusted(22, 0, 0, 0);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(font).elidedText(ShareSheetRules::accessLabel(access, m_organization),
                                                        Qt::ElideRight, text.width()));
    };
    // Gives the full label, even where the drawn row is shortened with an ellipsis.
    rows().accessibleText = [this](const QVariant& option) {
        return ShareSheetRules::accessLabel(accessOf(option), m_organization);
    };
    connect(this, &VelmoPicker::selectionChanged, this, [this](const QVariant& selection) {
        if (!m_showing)
            emit accessChosen(accessOf(selection));
    });
    // Runs last, when the label functions and the selection handler are in place, and fills in the
    // first tooltip and accessible name.
    showAccess(MeetingShareAccess::publicAccess);
}

void ShareAccessSegment::setChoices(const QList<MeetingShareAccess>& options, const QString& organizationName)
{
    // Set before the options, so labels requested while they are replaced already use the new
    // name.
    m_organization = organizationName;
    setOptions(pickerOptions(options));
    update();
}

void ShareAccessSegment::showAccess(MeetingShareAccess access)
{
    // The flag covers just the signal sent during setSelection(). Without it, showing a stored
    // value would be reported as a user's choice. The label uses the current organization name, so
    // call setChoices() first when that changes too.
    m_showing = true;
    setSelection(QVariant::fromValue(access));
    m_showing = false;
    const QString label = ShareSheetRules::accessLabel(access, m_organization);
    setToolTip(tr("%1. Click to change.").arg(label));
    setAccessibleName(tr("Who can view: %1").arg(label));
}

MeetingShareAccess ShareAccessSegment::shownAccess() const
{
    // Read from the picker's selection, so there is no second copy to keep in step.
    return accessOf(selection());
}

void ShareAccessSegment::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(palette());
    const QRectF frame(0, 0, kSide, kSide);
    painter.fillPath(sharePillSegmentPath(frame, SharePillSegment::leading),
                     inkColor(scheme, m_hover->fillAlpha()));
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // A pen 2 points wide reaches 1 point to each side of its path, so the inset of 1 keeps
        // the ring inside the frame.
        painter.drawPath(sharePillSegmentPath(frame.adjusted(1, 1, -1, -1), SharePillSegment::leading));
    }
    // A disabled button keeps a fixed faint ink whatever the hover state.
    const qreal opacity = isEnabled() ? m_hover->mix(0.55, 0.82) : 0.3;
    const QColor ink = inkColor(scheme, opacity);
    // Symbol (13 points), 3 points, chevron (8 points), centred as a row.
    constexpr qreal symbolSide = 13;
    constexpr qreal chevronSide = 8;
    constexpr qreal gap = 3;
    // The row is 13 + 3 + 8 = 24 points wide. A side of 40, for example, would leave 8 on the left
    // and put the chevron at 24.
    const qreal left = (kSide - (symbolSide + gap + chevronSide)) / 2;
    SymbolIcons::paint(painter, QRectF(left, (kSide - symbolSide) / 2, symbolSide, symbolSide),
                       ShareSheetRules::accessSymbol(shownAccess()), ink);
    SymbolIcons::paint(painter,
                       QRectF(left + symbolSide + gap, (kSide - chevronSide) / 2, chevronSide, chevronSide),
                       QStringLiteral("chevron.up.chevron.down"), ink);
}

} // namespace velm
