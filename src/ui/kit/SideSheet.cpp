#include "ui/kit/SideSheet.h"

#include "ui/kit/DelayScheduler.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusTrap.h"
#include "ui/kit/PanelStyle.h"
#include "ui/kit/TimingCurves.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/motion/SpringAnimation.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

/// The sheet's panel: material fill, the separating line on its leading
/// edge; the shadow is drawn by the overlay.
class SheetPanel : public WidgetBase {
public:
    SheetPanel(QWidget* parent, bool frosted) : WidgetBase(parent), m_frosted(frosted)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        setCursor(Qt::ArrowCursor); // the panel's own cursor region
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const ColorScheme s = colorSchemeOf(palette());
        if (m_frosted) {
            // The tint over the page (no blur of the page behind it here).
            p.fillRect(rect(), palette().color(QPalette::Window));
            p.fillRect(rect(), forScheme(s, whiteAt(0.45), blackAt(0.1)));
        } else {
            // The thin material, drawn opaque enough to read content on.
            QColor material = palette().color(QPalette::Window);
            p.fillRect(rect(), material);
            p.fillRect(rect(), forScheme(s, whiteAt(0.35), whiteAt(0.04)));
        }
        p.fillRect(QRect(0, 0, 1, height()), forScheme(s, blackAt(0.1), whiteAt(0.1)));
    }

private:
    bool m_frosted;
};

} // namespace

SideSheet::SideSheet(QWidget* page, ContentFactory content, bool frosted, DelayScheduler* scheduler)
    : WidgetBase(page), m_page(page), m_factory(std::move(content)), m_frosted(frosted),
      m_scheduler(scheduler ? *scheduler : DelayScheduler::qtTimers())
{
    setObjectName(QStringLiteral("SideSheet"));
    // The page's interface must be ours, which leaves out what the sheet covers.
    KitAccessibility::install();
    m_panel = new SheetPanel(this, frosted);
    m_focusTrap = std::make_unique<KitFocusTrap>(m_panel);
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escape->setContext(Qt::WindowShortcut);
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, &SideSheet::dismiss);
    page->installEventFilter(this);
    setGeometry(page->rect());
    // Closed: no clicks, nothing drawn.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_panel->hide();
    raise();
}

SideSheet::~SideSheet() = default;

void SideSheet::dismissEnclosing(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* sheet = qobject_cast<SideSheet*>(w)) {
            sheet->dismiss();
            return;
        }
    }
}

bool SideSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_page && event->type() == QEvent::Resize) {
        setGeometry(m_page->rect());
        layoutPanel();
    }
    return QWidget::eventFilter(watched, event);
}

void SideSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    NotificationCenter::defaultCenter().post(QString(notifications::windowDidMove));
}

void SideSheet::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    NotificationCenter::defaultCenter().post(QString(notifications::windowDidMove));
}

void SideSheet::mountContent()
{
    if (m_content || !m_factory)
        return;
    m_content = m_factory();
    if (m_content)
        m_panel->layout()->addWidget(m_content);
}

void SideSheet::layoutPanel()
{
    // The width the content fixes for itself, which its layout's hint may
    // fall short of.
    const int panelWidth =
        m_content ? std::clamp(m_content->sizeHint().width(), m_content->minimumWidth(), m_content->maximumWidth()) : 0;
    // Open at the trailing edge; closed, the whole area's width further on.
    const qreal offset = (1 - m_amount) * width();
    m_panel->setGeometry(int(width() - panelWidth + offset + 0.5), 0, panelWidth, height());
    update();
}

void SideSheet::setPresented(bool presented, bool animate)
{
    if (presented == m_presented)
        return;
    m_presented = presented;
    m_escape->setEnabled(presented);
    // Plain sheets catch clicks over the whole page; frosted ones only on the panel.
    setAttribute(Qt::WA_TransparentForMouseEvents, !presented || m_frosted);
    if (presented) {
        mountContent();
        m_panel->show();
        m_panel->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        show(); // a sheet made after its page was shown starts hidden
        raise();
        animateTo(1, animate);
        // The page stays dimmed and untouchable under a plain sheet, so the
        // keyboard goes into the sheet, and comes back where it was afterwards.
        if (!m_frosted) {
            m_focusTrap->take();
            coverPage(true);
        }
    } else {
        m_focusTrap->release();
        coverPage(false);
        m_panel->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        animateTo(0, animate);
        std::weak_ptr<bool> alive = m_alive;
        m_scheduler.schedule(m_frosted ? kFrostedExitDuration : kPlainDuration, [this, alive] {
            if (!alive.lock() || m_presented)
                return; // opened again meanwhile: same content stays
            if (m_content)
                m_content->deleteLater();
            m_content.clear();
            m_panel->hide();
        });
    }
    emit presentedChanged(presented);
}

void SideSheet::coverPage(bool covered)
{
    // A screen reader reads what a sighted user can use: under a plain
    // sheet, only the sheet.
    for (const QPointer<QWidget>& widget : std::as_const(m_coveredPage))
        if (widget)
            KitAccessibility::setCovered(widget, false);
    m_coveredPage.clear();
    if (!covered || !m_page)
        return;
    for (QObject* object : m_page->children()) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget || widget == this || widget->isWindow() || KitAccessibility::isCovered(widget))
            continue;
        KitAccessibility::setCovered(widget, true);
        m_coveredPage << widget;
    }
}

bool SideSheet::focusNextPrevChild(bool next)
{
    // While a plain sheet is open Tab goes round its panel only.
    if (m_focusTrap->moveFocus(next))
        return true;
    return QWidget::focusNextPrevChild(next);
}

void SideSheet::animateTo(qreal target, bool animate)
{
    if (m_animation) {
        m_animation->stop();
        m_animation->deleteLater();
        m_animation = nullptr;
    }
    const bool frostedWithoutMotion = m_frosted && ReducedMotion::shared().isOn();
    if (!animate || frostedWithoutMotion) {
        m_amount = target;
        layoutPanel();
        return;
    }
    QVariantAnimation* animation = nullptr;
    if (m_frosted && target > 0) {
        animation = new SpringAnimation(0.42, 0.86, this);
    } else {
        animation = new QVariantAnimation(this);
        if (m_frosted) {
            animation->setDuration(int(kFrostedExitDuration * 1000));
            animation->setEasingCurve(TimingCurves::cubic(0.165, 0.84, 0.44, 1));
        } else {
            animation->setDuration(int(kPlainDuration * 1000));
            animation->setEasingCurve(TimingCurves::revealEaseOut());
        }
    }
    animation->setStartValue(m_amount);
    animation->setEndValue(target);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_amount = v.toDouble();
        layoutPanel();
    });
    m_animation = animation;
    if (auto* spring = qobject_cast<SpringAnimation*>(animation))
        spring->startSpring();
    else
        animation->start();
}

void SideSheet::mousePressEvent(QMouseEvent* event)
{
    // Only plain, open sheets get here: a click beside the panel closes them.
    if (m_presented && !m_panel->geometry().contains(event->position().toPoint()))
        dismiss();
}

void SideSheet::paintEvent(QPaintEvent*)
{
    if (m_amount <= 0 && !m_panel->isVisible())
        return;
    QPainter p(this);
    const ColorScheme s = colorSchemeOf(palette());
    if (!m_frosted && m_amount > 0) {
        // The page at opacity 0.6: the window colour laid over it at 0.4.
        QColor wash = palette().color(QPalette::Window);
        wash.setAlphaF(float(0.4 * std::min<qreal>(1, m_amount)));
        p.fillRect(rect(), wash);
    }
    if (m_panel->isVisible()) {
        // The panel's shadow, cast towards the page: as far as a 24-point
        // blur moved 10 points towards it reaches, fading all the way to the
        // panel's edge (moved, the shadow's even core would show beside the
        // panel as a hard strip, like a piece cut out of the page).
        const QRectF panel(m_panel->geometry());
        const bool faded = m_frosted && !m_presented;
        paintSoftShadow(p, panel, 0, faded ? 8 : 24 + 10, QPointF(0, 0),
                        faded ? QColor(Qt::transparent) : forScheme(s, blackAt(0.12), blackAt(0.35)));
    }
}

} // namespace velm
