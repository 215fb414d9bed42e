/*
 * Builds and paints one mode offer as a clickable row. The setters store a state and call
 * refresh(), which derives the children's text, visibility and enabled state from those stored
 * values, so the setters may come in any order. Download progress takes a separate path, from the
 * manager's signals through refreshProgress() to the logos. Hover and completion are numbers from
 * 0 to 1 that two animations move and paintEvent() turns into opacities. Clicks leave only as
 * signals; the card does not change its own install state.
 */
#include "ui/dialogs/SuggestedModeCard.h"

#include "catalog/ModelManager.h"
#include "ui/content/ModelDownloadProgressLogo.h"
#include "ui/dialogs/ModeCardActionButton.h"
#include "ui/kit/CardBackground.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

// Asked again at each paint instead of stored, so a changed palette shows with the next repaint.
bool isDark(const QWidget* widget)
{
    return colorSchemeOf(widget->palette()) == ColorScheme::dark;
}

/// The offer's symbol and title, filling the width; the whole area clicks.
class OfferMainButton : public ButtonBase {
public:
    OfferMainButton(QString iconName, const QString& title, QWidget* parent)
        : ButtonBase(parent), m_iconName(std::move(iconName))
    {
        setText(title);
        QFont font = this->font();
        font.setPixelSize(13);
        setFont(font);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    // The 27 pixels before the text match where paintEvent() starts it. A title 80 pixels wide
    // asks for 107, and painting then leaves it exactly 80, so it is elided only when the row is
    // narrower than the hint.
    QSize sizeHint() const override { return {22 + 5 + fontMetrics().horizontalAdvance(text()), 22}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const bool dark = isDark(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF icon(1, (height() - 20) / 2.0, 20, 20);
        // The inset of 2 on each side leaves a 16-pixel symbol centred in the 20-pixel square.
        SymbolIcons::paint(painter, icon.adjusted(2, 2, -2, -2), m_iconName, dark ? whiteAt(0.7) : blackAt(0.5));
        painter.setPen(dark ? Qt::white : Qt::black);
        const QRect textRect(27, 0, width() - 27, height());
        painter.drawText(textRect, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
    }

private:
    QString m_iconName;
};

/// The dismiss cross; keeps its place but is invisible while installing.
class OfferDismissButton : public ButtonBase {
public:
    explicit OfferDismissButton(QWidget* parent) : ButtonBase(parent) { setFixedSize(20, 20); }
    bool invisible = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Painting nothing, instead of hiding the widget, keeps its 20 pixels in the row, so the
        // status box does not shift when an install starts or ends.
        if (invisible)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolIcons::paint(painter, QRectF(5, 5, 10, 10), QStringLiteral("xmark"),
                           isDark(this) ? whiteAt(0.55) : blackAt(0.5));
    }
};

/// The tinted box of logos and the action button.
class OfferStatusBox : public WidgetBase {
public:
    using WidgetBase::WidgetBase;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 8), isDark(this) ? whiteAt(0.06) : blackAt(0.03));
    }
};

} // namespace

// Both value arguments are moved into members, so the body must read m_suggestion and m_models and
// not the parameters.
SuggestedModeCard::SuggestedModeCard(SuggestedMode suggestion, QList<Model> models, ModelManager* manager,
                                     QWidget* parent)
    : WidgetBase(parent), m_suggestion(std::move(suggestion)), m_models(std::move(models)), m_manager(manager),
      m_hoverAnimation(new QVariantAnimation(this)), m_completionAnimation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_Hover);
    m_hoverAnimation->setDuration(100);
    m_hoverAnimation->setEasingCurve(TimingCurves::revealEaseOut());
    m_completionAnimation->setDuration(500);
    m_completionAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hover = value.toReal();
        update();
    });
    connect(m_completionAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_completion = value.toReal();
        update();
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(15, 10, 15, 10);
    row->setSpacing(5);
    const QString title = m_suggestion.localizedCardTitle();
    const QString actionTitle = m_suggestion.localizedCardActionTitle();
    m_main = new OfferMainButton(m_suggestion.iconName, title, this);
    m_main->setAccessibleName(actionTitle + QStringLiteral(": ") + title);
    m_main->setToolTip(actionTitle);
    connect(m_main, &QAbstractButton::clicked, this, &SuggestedModeCard::selected);
    row->addWidget(m_main, 1);

    m_status = new OfferStatusBox(this);
    auto* box = new QHBoxLayout(m_status);
    box->setContentsMargins(6, 6, 6, 6);
    box->setSpacing(6);
    for (const Model& model : m_models) {
        auto* logo = new ModelDownloadProgressLogo(model, 0, false, false, 19, 5, m_status);
        // Keyed by model ID, which is how progress and downloading states find their logo later;
        // the IDs within one offer therefore have to differ.
        m_logos.insert(model.id, logo);
        box->addWidget(logo);
    }
    m_action = new ModeCardActionButton(actionTitle, false, true, m_status);
    connect(m_action, &QAbstractButton::clicked, this, &SuggestedModeCard::selected);
    box->addWidget(m_action);
    row->addWidget(m_status);

    m_dismiss = new OfferDismissButton(this);
    m_dismiss->setAccessibleName(tr("Dismiss %1 suggestion").arg(title));
    m_dismiss->setToolTip(tr("Don't show again"));
    connect(m_dismiss, &QAbstractButton::clicked, this, &SuggestedModeCard::dismissed);
    row->addWidget(m_dismiss);

    // Without a manager the logos stay at the initial 0 until the caller uses setProgress().
    if (m_manager) {
        connect(m_manager, &ModelManager::downloadStateChanged, this, &SuggestedModeCard::refreshProgress);
        connect(m_manager, &ModelManager::downloadStatusTick, this, &SuggestedModeCard::refreshProgress);
    }
    // A download may already be under way when the card is made, so its progress is read once here
    // without waiting for a signal.
    refreshProgress();
    refresh();
}

ModeCardActionButton* SuggestedModeCard::actionButton() const
{
    return m_completing ? nullptr : m_action;
}

QList<ModelDownloadProgressLogo*> SuggestedModeCard::logos() const
{
    // Follows m_models and not the map, which iterates in the order of its ID keys and would lose
    // the offer's order.
    QList<ModelDownloadProgressLogo*> ordered;
    for (const Model& model : m_models)
        ordered.append(m_logos.value(model.id));
    return ordered;
}

QString SuggestedModeCard::actionTitle() const
{
    // Installing wins over failed: a retry reads "Downloading" even while the failure flag is
    // still set.
    if (m_installing)
        return tr("Downloading");
    if (m_failed)
        return tr("Try again");
    return m_suggestion.localizedCardActionTitle();
}

void SuggestedModeCard::setInstalling(bool installing)
{
    m_installing = installing;
    refresh();
}

void SuggestedModeCard::setCompleting(bool completing)
{
    // Only a real change starts the fade; a repeated call with the same value would otherwise
    // restart it at its full duration. The flag is stored before refresh(), which hides the action
    // button by it.
    if (completing != m_completing)
        animate(m_completionAnimation, m_completion, completing ? 1 : 0);
    m_completing = completing;
    refresh();
}

// The IDs take effect only while installing; set earlier, they are kept and apply once
// setInstalling(true) runs.
void SuggestedModeCard::setDownloadingModelIDs(const QSet<QString>& ids)
{
    m_downloading = ids;
    refresh();
}

void SuggestedModeCard::setDownloadFailed(bool failed)
{
    m_failed = failed;
    refresh();
}

void SuggestedModeCard::setProgress(const QString& modelID, qreal progress)
{
    // An ID that is not among the offer's models finds a null logo and is ignored.
    if (ModelDownloadProgressLogo* logo = m_logos.value(modelID))
        logo->setProgress(progress);
}

void SuggestedModeCard::refreshProgress()
{
    // The guarded pointer also turns null when the manager is destroyed before the card.
    if (!m_manager)
        return;
    for (const Model& model : m_models)
        setProgress(model.id, m_manager->downloadStatus(model));
}

void SuggestedModeCard::refresh()
{
    m_main->setEnabled(!m_installing);
    m_action->setText(actionTitle());
    m_action->setEnabled(!m_installing);
    m_action->setVisible(!m_completing);
    // The text may have changed its width, so the layout has to ask for the size again.
    m_action->updateGeometry();
    m_dismiss->setEnabled(!m_installing);
    // The cast holds because the constructor puts nothing but an OfferDismissButton in m_dismiss.
    // The flag is a plain field, so the repaint has to be requested separately.
    static_cast<OfferDismissButton*>(m_dismiss)->invisible = m_installing;
    m_dismiss->update();
    for (auto it = m_logos.constBegin(); it != m_logos.constEnd(); ++it)
        it.value()->setDownloading(m_installing && m_downloading.contains(it.key()));
}

void SuggestedModeCard::animate(QVariantAnimation* animation, qreal& value, qreal target)
{
    animation->stop();
    animation->setStartValue(value);
    animation->setEndValue(target);
    animation->start();
}

void SuggestedModeCard::enterEvent(QEnterEvent* event)
{
    animate(m_hoverAnimation, m_hover, 1);
    QWidget::enterEvent(event);
}

void SuggestedModeCard::leaveEvent(QEvent* event)
{
    animate(m_hoverAnimation, m_hover, 0);
    QWidget::leaveEvent(event);
}

void SuggestedModeCard::paintEvent(QPaintEvent*)
{
    const bool dark = isDark(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    // The offer's look fades out as the ordinary card background fades in: at completion 0.25 they
    // are painted at 0.75 and 0.25.
    painter.setOpacity(1 - m_completion);
    // Hover raises the fill's alpha from 0.025 to 0.05 in dark and from 0.015 to 0.035 in light.
    const QColor fill = dark ? whiteAt(0.025 + 0.025 * m_hover) : blackAt(0.015 + 0.02 * m_hover);
    painter.fillPath(continuousRoundedRect(area, kCornerRadius), fill);
    painter.setPen(QPen(dark ? whiteAt(0.12) : blackAt(0.10), 1));
    // The half-pixel inset keeps the 1-pixel outline wholly inside the widget, and the radius
    // shrinks by the same 0.5 to stay concentric with the fill.
    painter.drawPath(continuousRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5));
    if (m_completion > 0) {
        painter.setOpacity(m_completion);
        CardBackground{kCornerRadius}.paint(painter, area, dark ? ColorScheme::dark : ColorScheme::light, m_hover);
    }
}

} // namespace velm
