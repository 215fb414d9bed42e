#include "ui/onboarding/kit/OnboardingPermissionCard.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"
#include "ui/motion/EndWhenHidden.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/kit/OnboardingPermissionCardAccessible.h"
#include "ui/onboarding/kit/OnboardingSmallButton.h"
#include "ui/onboarding/kit/OnboardingSurfaces.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

constexpr qreal kSealSize = 15;
constexpr int kStatusMaximumWidth = 150;
constexpr int kStatusMinimumWidth = 110;

/// The seal of a granted row, scaled and faded by the card's seal amount.
class PermissionSeal : public WidgetBase {
public:
    PermissionSeal(const QColor& color, const qreal& amount, QWidget* parent)
        : WidgetBase(parent), m_color(color), m_amount(amount)
    {
        setFixedSize(int(kSealSize) + 4, int(kSealSize) + 4);
        setAccessibleName(OnboardingPermissionCard::tr("Allowed"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setOpacity(m_amount);
        const QPointF centre = QRectF(rect()).center();
        p.translate(centre);
        p.scale(m_amount, m_amount);
        SymbolIcons::paint(p, QRectF(-kSealSize / 2, -kSealSize / 2, kSealSize, kSealSize),
                           QStringLiteral("checkmark.seal.fill"), m_color);
    }

private:
    QColor m_color;
    const qreal& m_amount;
};

/// An application's own icon: 42 points drawn, 34 taken in the row.
class AppIconView : public WidgetBase {
public:
    AppIconView(QImage image, QWidget* parent) : WidgetBase(parent), m_image(std::move(image)) { setFixedSize(34, 34); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The overhang of 4 points on each side is cut by the slot here.
        p.drawImage(QRectF(-4, -4, 42, 42), m_image);
    }

private:
    QImage m_image;
};

} // namespace

OnboardingPermissionRow::Trailing OnboardingPermissionRow::trailing() const
{
    if (granted)
        return Trailing::seal;
    if (showsButton)
        return denied ? Trailing::openSettingsButton : Trailing::allowButton;
    if (status)
        return Trailing::status;
    return Trailing::nothing;
}

QColor OnboardingPermissionCard::accentColor(const OnboardingKnobs& knobs, bool dark, int index)
{
    static constexpr double kLift[3] = {0, 0.25, 0.35};
    const int i = std::clamp(index, 0, 2);
    return mixedWithWhite(knobs.auroraPalette(!dark)[size_t(i)], kLift[i]);
}

OnboardingPermissionCard::OnboardingPermissionCard(OnboardingKnobs& knobs, const OnboardingPermissionRow& row,
                                                   QWidget* parent)
    : WidgetBase(parent), m_knobs(knobs), m_card(new OnboardingCard(this)), m_title(new QLabel),
      m_badge(new QLabel(tr("Optional"))), m_detail(new QLabel), m_sealAnimation(new QVariantAnimation(this))
{
    registerOnboardingPermissionCardAccessibility();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);
    m_rowLayout = new QHBoxLayout(m_card);
    m_rowLayout->setContentsMargins(0, 0, 0, 0); // the card's own margins apply
    m_rowLayout->setSpacing(12);

    QFont titleFont = font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::Medium);
    m_title->setFont(titleFont);
    QFont badgeFont = font();
    badgeFont.setPixelSize(10);
    badgeFont.setWeight(QFont::Medium);
    m_badge->setFont(badgeFont);
    m_badge->setContentsMargins(5, 1, 5, 1);
    QFont detailFont = font();
    detailFont.setPixelSize(11);
    m_detail->setFont(detailFont);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(m_title);
    titleRow->addWidget(m_badge);
    titleRow->addStretch();
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addLayout(titleRow);
    column->addWidget(m_detail);
    m_rowLayout->addLayout(column);
    m_rowLayout->addStretch();

    m_sealAnimation->setDuration(250);
    EndWhenHidden::attach(m_sealAnimation, this);
    m_sealAnimation->setEasingCurve(TimingCurves::revealEaseOut());
    connect(m_sealAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_sealAmount = value.toReal();
        if (m_trailing)
            m_trailing->update();
    });
    setRow(row);
}

void OnboardingPermissionCard::setRow(const OnboardingPermissionRow& row)
{
    const bool grantedChanged = row.granted != m_row.granted;
    const bool first = m_icon == nullptr;
    m_row = row;

    delete m_icon;
    if (!row.appIcon.isNull())
        m_icon = new AppIconView(row.appIcon, m_card);
    else
        m_icon = new OnboardingIconChip(row.icon, row.color, 24, m_card);
    m_rowLayout->insertWidget(0, m_icon);
    // A child made after its parent showed is shown only on a later turn of
    // the event loop; a picture taken at once (a palette change re-making
    // the row just before it) would lack it.
    m_icon->show();
    m_title->setText(row.title);
    m_detail->setText(row.detail);
    m_badge->setVisible(row.optional);
    const QColor ink = palette().color(QPalette::WindowText);
    QColor secondary = ink;
    secondary.setAlphaF(0.68f); // read text: 4.5:1 on the card
    QColor badgeFill = ink;
    badgeFill.setAlphaF(0.08f);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name(QColor::HexArgb)));
    m_detail->setStyleSheet(QStringLiteral("color: %1;").arg(secondary.name(QColor::HexArgb)));
    m_badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 7px;")
                               .arg(secondary.name(QColor::HexArgb), badgeFill.name(QColor::HexArgb)));
    rebuildTrailing(grantedChanged && !first);
    if (grantedChanged && !first) {
        QAccessible::State changed;
        changed.checked = true;
        KitAccessibility::notifyStateChanged(this, changed);
    }
}

void OnboardingPermissionCard::rebuildTrailing(bool animateSeal)
{
    // The old piece goes once the new one is in: deleted with the keyboard
    // focus, it would hand the focus to nothing. It leaves the row at once
    // though, so the new one is laid out where it stays when it shows, not
    // on later layout passes that draw the step again.
    QWidget* const previous = m_trailing;
    const bool hadFocus = previous && window()->focusWidget() == previous;
    if (previous)
        m_rowLayout->removeWidget(previous);
    m_trailing = nullptr;
    m_button = nullptr;
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    switch (m_row.trailing()) {
    case OnboardingPermissionRow::Trailing::seal:
        m_trailing = new PermissionSeal(accentColor(m_knobs, dark, m_row.index), m_sealAmount, m_card);
        break;
    case OnboardingPermissionRow::Trailing::openSettingsButton:
    case OnboardingPermissionRow::Trailing::allowButton: {
        const bool denied = m_row.trailing() == OnboardingPermissionRow::Trailing::openSettingsButton;
        //: Context: onboarding.permissions.initial; Button after a permission was denied. Opens System Settings.
        const QString openSettings = tr("Open Settings");
        //: Context: onboarding.permissions.initial; Button that asks for a permission.
        const QString allow = tr("Allow");
        m_button = new OnboardingSmallButton(m_knobs, denied ? openSettings : allow, m_card);
        m_button->setAccessibleName(denied ? tr("Open %1 Settings").arg(m_row.title) : tr("Allow %1").arg(m_row.title));
        connect(m_button, &QAbstractButton::clicked, this, &OnboardingPermissionCard::actionRequested);
        m_trailing = m_button;
        break;
    }
    case OnboardingPermissionRow::Trailing::status: {
        auto* label = new QLabel(*m_row.status, m_card);
        QFont f = font();
        f.setPixelSize(11);
        label->setFont(f);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A long status wraps at the side rather than running into the detail.
        if (label->fontMetrics().horizontalAdvance(*m_row.status) > kStatusMaximumWidth) {
            label->setWordWrap(true);
            label->setMaximumWidth(kStatusMaximumWidth);
            label->setMinimumWidth(kStatusMinimumWidth);
        }
        QColor secondary = palette().color(QPalette::WindowText);
        secondary.setAlphaF(0.68f); // read text: 4.5:1 on the card
        label->setStyleSheet(QStringLiteral("color: %1;").arg(secondary.name(QColor::HexArgb)));
        m_trailing = label;
        break;
    }
    case OnboardingPermissionRow::Trailing::nothing: break;
    }
    m_sealAnimation->stop();
    const qreal sealTarget = m_row.granted ? 1 : 0;
    if (animateSeal && m_row.granted && !ReducedMotion::shared().isOn()) {
        m_sealAnimation->setStartValue(0.0);
        m_sealAnimation->setEndValue(1.0);
        m_sealAmount = 0;
        m_sealAnimation->start();
    } else {
        m_sealAmount = sealTarget;
    }
    if (m_trailing) {
        m_rowLayout->addWidget(m_trailing, 0, Qt::AlignVCenter);
        m_trailing->show();
        // A new widget joins the end of the Tab order: it takes the old one's place.
        if (previous)
            QWidget::setTabOrder(previous, m_trailing);
    }
    if (hadFocus) {
        if (m_button)
            m_button->setFocus(Qt::OtherFocusReason);
        else
            focusNextChild(); // a granted permission has nothing to press: the step's next control
    }
    delete previous;
}

void OnboardingPermissionCard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_icon)
        setRow(m_row);
}

} // namespace velm
