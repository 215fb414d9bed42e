/*
 * Keeps at most one device-menu panel current and positions it beside an anchor in one of the
 * application's windows. `present` builds the menu and its panel and finds the owner window by
 * object name; `place` then passes the stored anchor and the live window and panel sizes to
 * `placeInputDeviceMenu`. Placement runs again when the owner moves or resizes and when the menu's
 * height changes. Both `dismiss` and the panel's own `closed` signal clear `m_panel` before
 * `setShown(false)`.
 */
#include "ui/recording/InputDevicePickerPresenter.h"

#include "ui/panel/Panel.h"
#include "ui/panel/PanelEnvironment.h"
#include "ui/panel/PanelGeometry.h"
#include "ui/recording/InputDeviceMenuView.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <limits>

namespace velm {

namespace {

constexpr qreal kGap = 4;
constexpr qreal kExcludeMargin = 5;

// Several top-level widgets can carry the same name: a visible one wins, else the first hidden
// match is returned, and null when none matches.
QWidget* windowWithIdentifier(const QString& identifier)
{
    QWidget* fallback = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() != identifier)
            continue;
        if (widget->isVisible())
            return widget;
        if (!fallback)
            fallback = widget;
    }
    return fallback;
}

} // namespace

InputDeviceMenuPlacement placeInputDeviceMenu(QRectF window, std::optional<QRectF> anchor,
                                              std::optional<QRectF> excluded, bool alignTrailing, QSizeF panelSize,
                                              qreal inset, std::optional<QRectF> screenArea)
{
    const QRectF a = anchor.value_or(QRectF(0, 0, window.width(), window.height()));
    // Without trailing alignment the reference starts at the anchor's left and is one menu wide,
    // so lining up the right edges puts the menu's left edge on the anchor's left.
    const QRectF reference = alignTrailing ? a : QRectF(a.left(), a.top(), InputDeviceMenuView::kWidth, a.height());
    const qreal menuHeight = panelSize.height() - 2 * inset;
    const qreal floor = screenArea ? screenArea->bottom() : std::numeric_limits<qreal>::max();

    InputDeviceMenuPlacement placement;
    const qreal menuTopBelow = window.top() + a.bottom() + kGap;
    placement.below = menuTopBelow + menuHeight <= floor;
    const qreal left = window.left() + reference.right() + inset - panelSize.width();
    // The result is the panel's corner, shadow included, hence `inset` on both axes. With the
    // window's top at 500, an anchor from 20 to 44, a panel 200 high and an inset of 20, the menu
    // is 160 high and would span 548 to 708. A floor of 700 sends it above: the panel's top is 500
    // + 20 - 4 - 160 - 20 = 336, and the menu ends at 516.
    const qreal top = placement.below ? window.top() + reference.bottom() + kGap - inset
                                      : window.top() + reference.top() - kGap - menuHeight - inset;
    placement.panelTopLeft = {left, top};
    if (excluded) {
        placement.excludeFrame =
            QRectF(window.left() + excluded->left() - kExcludeMargin, window.top() + excluded->top() - kExcludeMargin,
                   excluded->width() + 2 * kExcludeMargin, excluded->height() + 2 * kExcludeMargin);
    }
    return placement;
}

InputDevicePickerPresenter::InputDevicePickerPresenter(InputDeviceMenuModel& model, PanelEnvironment* environment,
                                                       QObject* parent)
    : QObject(parent), m_model(model), m_environment(environment)
{
}

InputDevicePickerPresenter::~InputDevicePickerPresenter()
{
    if (m_owner)
        m_owner->removeEventFilter(this);
    // A panel already handed to `dismissAnimated` is no longer in `m_panel` and is left alone
    // here.
    delete m_panel.data();
}

void InputDevicePickerPresenter::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit isShownChanged(shown);
}

void InputDevicePickerPresenter::toggle(std::optional<QRectF> anchorRect, std::optional<QRectF> excludedRect,
                                        bool alignTrailing, const QString& windowIdentifier)
{
    if (m_shown)
        dismiss();
    else
        present(anchorRect, excludedRect, alignTrailing, windowIdentifier);
}

void InputDevicePickerPresenter::present(std::optional<QRectF> anchorRect, std::optional<QRectF> excludedRect,
                                         bool alignTrailing, const QString& windowIdentifier)
{
    if (m_panel) {
        // Replaced at once: the old menu does not fade beside the new one.
        Panel* old = m_panel;
        // Cleared and disconnected before `close`, so the old panel's `closed` cannot run the
        // handler below; `m_shown` keeps its value through the swap.
        m_panel = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    if (m_owner)
        m_owner->removeEventFilter(this);

    // The menu may outlive this object, for instance while a dismissed panel fades, so its
    // callback goes through a guarded pointer.
    QPointer<InputDevicePickerPresenter> self(this);
    auto* menu = new InputDeviceMenuView(m_model, [self] {
        if (self)
            self->dismiss();
    });
    m_menu = menu;
    connect(menu, &InputDeviceMenuView::sizeChanged, this, &InputDevicePickerPresenter::fitPanel);
    PanelEnvironment& environment = m_environment ? *m_environment : PanelEnvironment::shared();
    auto* panel = new Panel(windowIdentifier, false, menu, environment);
    panel->setObjectName(QString::fromLatin1(kPanelIdentifier));
    m_panel = panel;
    connect(panel, &Panel::closed, this, [this, panel] {
        // A dismissed panel stays connected, and a late `closed` from it must not clear a newer
        // panel.
        if (m_panel != panel)
            return;
        m_panel = nullptr;
        if (m_owner)
            m_owner->removeEventFilter(this);
        setShown(false);
    });

    m_owner = windowWithIdentifier(windowIdentifier);
    if (!m_owner) {
        // `m_panel` is already set, so this takes down the unused panel too, and turns `isShown`
        // off if an open menu was being replaced.
        dismiss();
        return;
    }
    m_anchor = anchorRect;
    m_excluded = excludedRect;
    m_alignTrailing = alignTrailing;
    m_owner->installEventFilter(this);
    place();
    panel->orderFront();
    setShown(true);
}

void InputDevicePickerPresenter::place()
{
    if (!m_panel || !m_owner)
        return;
    const QRectF window(m_owner->mapToGlobal(QPoint()), QSizeF(m_owner->size()));
    QScreen* screen = m_owner->screen() ? m_owner->screen() : QGuiApplication::primaryScreen();
    const std::optional<QRectF> area = screen ? std::optional<QRectF>(screen->availableGeometry()) : std::nullopt;
    const auto placement = placeInputDeviceMenu(window, m_anchor, m_excluded, m_alignTrailing, QSizeF(m_panel->size()),
                                                m_panel->visibleContentInset(), area);
    m_panel->move(placement.panelTopLeft.toPoint());
    m_panel->setExcludeFrame(placement.excludeFrame);
}

void InputDevicePickerPresenter::refreshMenu()
{
    if (m_menu)
        m_menu->refresh();
}

void InputDevicePickerPresenter::fitPanel()
{
    if (!m_panel || !m_menu)
        return;
    // The panel's size feeds the placement: a taller menu may no longer fit below, and one above
    // the anchor must move up as it grows.
    m_panel->resize(PanelGeometry::panelSize(QSizeF(m_menu->sizeHint())).toSize());
    place();
}

bool InputDevicePickerPresenter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_owner && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        place();
    return QObject::eventFilter(watched, event);
}

void InputDevicePickerPresenter::dismiss()
{
    if (m_owner)
        m_owner->removeEventFilter(this);
    // The state is settled before the fade starts, so a `toggle` during the fade opens a new menu.
    Panel* panel = m_panel;
    m_panel = nullptr;
    setShown(false);
    if (panel)
        panel->dismissAnimated(Qt::TopEdge, kFadeDuration);
}

void InputDevicePickerPresenter::silentMicWarningChanged(bool pending)
{
    if (!pending)
        dismiss();
}

} // namespace velm
