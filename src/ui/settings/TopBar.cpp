/*
 * Builds a strip of controls that lies over a page without being part of the page's layout. One
 * row holds the back button, the title and a stretch, and trailing controls join after that
 * stretch. An event filter on the page keeps the strip as wide as the page. Each change of size or
 * layout also recuts the strip's mask to its visible controls, which decides where it takes
 * clicks.
 */
#include "ui/settings/TopBar.h"

#include "ui/kit/GlassIconButton.h"
#include "ui/kit/InfoButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QStyle>

#include <algorithm>

namespace velm {

TopBarTitle::TopBarTitle(const QString& title, const QString& info, QWidget* parent) : WidgetBase(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_label = new QLabel(title, this);
    m_label->setTextFormat(Qt::PlainText);
    QFont font = m_label->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    m_label->setFont(font);
    m_label->setWordWrap(false);
    row->addWidget(m_label);
    if (!info.isEmpty()) {
        m_info = new InfoButton(info, 300, std::nullopt, this);
        row->addWidget(m_info);
    }
    setFixedHeight(28);
}

TopBarSpacer::TopBarSpacer(QWidget* parent) : WidgetBase(parent)
{
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

int TopBar::cornerInset(qreal windowCornerRadius)
{
    // The inset never drops below 10: a radius of 12 gives max(10, -2) = 10, while a radius of 30
    // would give 16.
    return int(std::max<qreal>(10, windowCornerRadius - 14));
}

TopBar::TopBar(const QString& title, const QString& titleInfo, bool hasBack, QWidget* page)
    : WidgetBase(page), m_page(page)
{
    setObjectName(QStringLiteral("TopBar"));
    setFixedHeight(kHeight);
    const int inset = cornerInset(kWindowCornerRadius);
    m_row = new QHBoxLayout(this);
    m_row->setSpacing(kBackTitleSpacing);
    // Scroll bars here take room beside the content and run up under the
    // bar: trailing controls stay clear of them.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_row->setContentsMargins(kLeadingPadding, inset, inset + scrollBar, 0);
    m_row->setAlignment(Qt::AlignTop);
    if (hasBack) {
        // Without a title the word "Back" shows beside the chevron on hover.
        const auto edge = title.isEmpty() ? GlassIconButton::LabelEdge::trailing : GlassIconButton::LabelEdge::none;
        m_back = new GlassIconButton(QStringLiteral("chevron.left"), tr("Back"), edge, this);
        m_back->setAccessibleName(tr("Back"));
        m_back->circle()->setAccessibleName(tr("Back"));
        m_row->addWidget(m_back, 0, Qt::AlignVCenter);
        connect(m_back, &GlassIconButton::clicked, this, &TopBar::backRequested);
        // Ctrl+[ is the desktop's form of the back key; Alt+Left is the browser's.
        for (const QKeySequence& keys :
             {QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
            // The shortcut belongs to the page and fires while the page or one of its descendants
            // has the focus, so it works when the bar itself does not.
            auto* shortcut = new QShortcut(keys, page, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, &TopBar::backRequested);
            m_backKeys << shortcut;
        }
    }
    if (!title.isEmpty()) {
        m_title = new TopBarTitle(title, titleInfo, this);
        // Without a back button the title starts at 12 + 4 = 16 instead of at the leading padding.
        if (!hasBack)
            m_row->addSpacing(kTitleOnlyPadding);
        m_row->addWidget(m_title, 0, Qt::AlignVCenter);
    }
    m_row->addStretch(1);
    // The bar holds only its controls: clicks between them reach the page.
    setAttribute(Qt::WA_NoSystemBackground);
    // The page does not lay the bar out, so its resize events are the cue to follow. The direct
    // call after this sets the first geometry, as no resize may come, and raising puts the bar
    // above the children the page already has.
    page->installEventFilter(this);
    follow();
    raise();
}

void TopBar::setTrailing(QWidget* trailing)
{
    if (m_trailing)
        m_trailing->deleteLater();
    m_trailing = trailing;
    if (trailing) {
        trailing->setParent(this);
        m_row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    updateMask();
}

bool TopBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_page && event->type() == QEvent::Resize)
        follow();
    return QWidget::eventFilter(watched, event);
}

bool TopBar::event(QEvent* event)
{
    // A layout request arrives when a control is shown, hidden or changes its size hint. The mask
    // has to be recut then too, even though the bar keeps its size.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
        updateMask();
    return handled;
}

void TopBar::follow()
{
    setGeometry(0, 0, m_page->width(), kHeight);
    updateMask();
}

void TopBar::updateMask()
{
    // Applies any pending layout first; otherwise the mask would be cut from outdated child
    // positions.
    m_row->activate();
    // Only the controls take clicks; the rest of the strip lets them through.
    QRegion controls;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Visibility is asked relative to the bar, so controls count even before the window is
        // shown, while explicitly hidden ones do not.
        if (child->isVisibleTo(this))
            controls += child->geometry();
    }
    // An empty region would remove the mask and let the whole strip take clicks, so a single
    // corner pixel stands in when no control is visible.
    setMask(controls.isEmpty() ? QRegion(0, 0, 1, 1) : controls);
}

} // namespace velm
