#include "shell/QtStatusTrayView.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace velm {

QtStatusTrayView::QtStatusTrayView(QObject* parent)
    : StatusTrayView(parent), m_menu(std::make_unique<QMenu>()), m_tray(std::make_unique<QSystemTrayIcon>())
{
    m_tray->setToolTip(QStringLiteral("Velmorandine"));
    m_tray->setContextMenu(m_menu.get());
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        const bool control = QApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
        if (reason == QSystemTrayIcon::Trigger)
            emit clicked(true, control);
        else if (reason == QSystemTrayIcon::Context)
            emit clicked(false, control);
    });
    m_tray->show();
}

QtStatusTrayView::~QtStatusTrayView()
{
    m_tray->setContextMenu(nullptr);
}

QIcon QtStatusTrayView::drawnIcon(const QString& assetName)
{
    // Simple drawn marks: a ring that fills in over the ready frames, a red
    // dot while recording, amber while working, green when complete.
    QColor fill;
    int ring = -1;
    if (assetName == QLatin1String("IconLoading"))
        fill = QColor(0x8E, 0x8E, 0x93);
    else if (assetName == QLatin1String("IconReady"))
        ring = 0;
    else if (assetName.startsWith(QLatin1String("IconReady")) && assetName.size() == 10 && assetName.back().isDigit())
        ring = assetName.back().digitValue();
    else if (assetName == QLatin1String("IconRecording"))
        fill = QColor(0xFF, 0x3B, 0x30);
    else if (assetName == QLatin1String("IconWorking"))
        fill = QColor(0xFF, 0x9F, 0x0A);
    else if (assetName == QLatin1String("IconComplete"))
        fill = QColor(0x34, 0xC7, 0x59);
    if (!fill.isValid() && (ring < 0 || ring > 5))
        return {};
    QPixmap pixmap(44, 44);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(8, 8, 28, 28));
    } else {
        painter.setPen(QPen(QColor(0xE5, 0xE5, 0xEA), 4));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(8, 8, 28, 28));
        if (ring > 0) {
            painter.setPen(QPen(QColor(0x0A, 0x84, 0xFF), 4));
            painter.drawArc(QRectF(8, 8, 28, 28), 90 * 16, -ring * 72 * 16);
        }
    }
    return QIcon(pixmap);
}

void QtStatusTrayView::setImage(const QString& assetName)
{
    m_tray->setIcon(drawnIcon(assetName));
}

void QtStatusTrayView::setMenu(const QList<StatusMenuItem>& items)
{
    m_menu->clear();
    fill(m_menu.get(), items);
}

void QtStatusTrayView::fill(QMenu* menu, const QList<StatusMenuItem>& items)
{
    for (const StatusMenuItem& item : items) {
        if (item.isSeparator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = nullptr;
        if (!item.submenu.isEmpty()) {
            QMenu* submenu = menu->addMenu(item.title);
            fill(submenu, item.submenu);
            // One choice per submenu: picking an entry moves the checkmark to it.
            auto* group = new QActionGroup(submenu);
            group->setExclusive(true);
            for (QAction* entry : submenu->actions())
                if (entry->isCheckable())
                    group->addAction(entry);
            action = submenu->menuAction();
        } else {
            action = menu->addAction(item.title);
            connect(action, &QAction::triggered, this, [this, item] { emit itemTriggered(item); });
        }
        action->setObjectName(item.identifier);
        action->setEnabled(item.enabled);
        action->setCheckable(item.checked || item.action == StatusMenuAction::selectMode ||
                             item.action == StatusMenuAction::selectAudioDevice);
        action->setChecked(item.checked);
        if (!item.shortcut.isEmpty())
            action->setShortcut(QKeySequence(item.shortcut, QKeySequence::PortableText));
        if (!item.iconName.isEmpty())
            action->setIcon(QIcon::fromTheme(item.iconName));
        if (!item.accessibilityDescription.isEmpty())
            action->setToolTip(item.accessibilityDescription);
    }
}

void QtStatusTrayView::popUpMenu(const QString& activeIdentifier)
{
    QAction* active = nullptr;
    for (QAction* action : m_menu->actions())
        if (!activeIdentifier.isEmpty() && action->objectName() == activeIdentifier)
            active = action;
    const QRect area = m_tray->geometry();
    const QPoint at = area.isValid() ? area.bottomLeft() : QCursor::pos();
    m_menu->popup(at, active);
    if (active)
        m_menu->setActiveAction(active);
}

void QtStatusTrayView::closeMenu()
{
    m_menu->close();
}

} // namespace velm
