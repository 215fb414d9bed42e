#include "ui/settings/SettingsScrollView.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/ThinScrollBar.h"
#include "ui/settings/SettingsPage.h"
#include "ui/settings/TopEdgeTint.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

namespace velm {

namespace {

constexpr qreal kFocusRadius = 10;

/// The page's scrolling pane as a reader sees it: a pane named after its
/// page, which takes the focus while it scrolls so the keyboard can scroll it.
class SettingsScrollViewAccessible final : public QAccessibleWidget {
public:
    explicit SettingsScrollViewAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Pane) {}

    QString text(QAccessible::Text kind) const override
    {
        QString own = QAccessibleWidget::text(kind);
        if (kind != QAccessible::Name || !own.isEmpty())
            return own;
        for (QWidget* up = widget()->parentWidget(); up; up = up->parentWidget())
            if (auto* page = qobject_cast<SettingsPage*>(up))
                return page->title();
        return own;
    }
};

QAccessibleInterface* makeScrollViewAccessible(QObject* object)
{
    return new SettingsScrollViewAccessible(static_cast<QWidget*>(object));
}

} // namespace

SettingsScrollView::SettingsScrollView(Padding padding, bool scrollsUnderTopBar, QWidget* parent)
    : QScrollArea(parent), m_padding(padding)
{
    setObjectName(QStringLiteral("SettingsScrollView"));
    static const bool registered = [] {
        KitAccessibility::registerInterface(staticMetaObject.className(), &makeScrollViewAccessible);
        return true;
    }();
    Q_UNUSED(registered);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The drawn page's own thin bar: the style's has a trough and arrows.
    setVerticalScrollBar(new ThinScrollBar(this));
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);

    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(holder);
    const int top = padding.top + (scrollsUnderTopBar ? kScrollUnderMargin : 0);
    row->setContentsMargins(0, std::max(0, top), 0, padding.bottom);
    row->setSpacing(0);
    m_columnWidget = new QWidget(holder);
    m_columnWidget->setObjectName(QStringLiteral("SettingsColumn"));
    m_column = new QVBoxLayout(m_columnWidget);
    m_column->setContentsMargins(padding.horizontal, 0, padding.horizontal, 0);
    m_column->setSpacing(0);
    m_column->setAlignment(Qt::AlignTop);
    if (padding.contentWidth)
        m_columnWidget->setMaximumWidth(*padding.contentWidth + 2 * padding.horizontal);
    row->addStretch(1);
    row->addWidget(m_columnWidget, 1000, Qt::AlignTop);
    row->addStretch(1);
    setWidget(holder);

    // The pane takes Tab only while it has something to scroll, so the
    // keyboard can scroll it; then its ring shows inside its edges.
    KitFocusRing::attach(this, kFocusRadius)->setShape(QMargins(3, 3, 3, 3), kFocusRadius);
    setFocusPolicy(Qt::ClickFocus);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int, int maximum) { setFocusPolicy(maximum > 0 ? Qt::StrongFocus : Qt::ClickFocus); });

    if (scrollsUnderTopBar) {
        m_band = new TopEdgeTintBand(false, this);
        m_band->raise();
        m_band->setContent(viewport());
        connect(verticalScrollBar(), &QScrollBar::valueChanged, m_band, &TopEdgeTintBand::refresh);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, m_band,
                [band = m_band](int value) { band->setScrolled(value > 0); });
        // Rows that arrive later change what lies beneath the band.
        holder->installEventFilter(this);
    }
}

bool SettingsScrollView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_band && watched == widget() && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(m_band, &TopEdgeTintBand::refresh, Qt::QueuedConnection);
    return QScrollArea::eventFilter(watched, event);
}

void SettingsScrollView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    if (m_band)
        m_band->setGeometry(0, -kScrollUnderReach, viewport()->width(), TopEdgeTintBand::kHeight);
}

} // namespace velm
