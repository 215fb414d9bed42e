#include "shell/QtStatusTrayView.h"

#include "shell/OpenMenusAccessible.h"
#include "util/DeferredIconEngine.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <algorithm>
#include <optional>

namespace velm {

QtStatusTrayView::QtStatusTrayView(QObject* parent)
    : StatusTrayView(parent), m_menu(std::make_unique<QMenu>()), m_tray(std::make_unique<QSystemTrayIcon>())
{
    // Without a status notifier host Qt pops the menu up itself, as a popup
    // window that the accessible tree leaves out.
    OpenMenusAccessible::install();
    m_tray->setToolTip(QStringLiteral("Velmorandine"));
    m_tray->setContextMenu(m_menu.get());
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        const bool control = QApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
        if (reason == QSystemTrayIcon::Trigger)
            emit clicked(true, control);
        else if (reason == QSystemTrayIcon::Context)
            emit clicked(false, control);
    });
    // An icon first: a tray item shown without one is an empty slot (and Qt warns).
    const QIcon ready = drawnIcon(QStringLiteral("IconReady"));
    m_tray->setIcon(ready);
    // An XEmbed tray's item is a little window of ours, which would take the
    // program's icon as its window icon, read from its files at every size
    // for a window the desktop never shows as one: it gets the smallest
    // drawn image, which later images leave in place.
    const QIcon programIcon = QApplication::windowIcon();
    const QIcon itemWindowIcon(ready.pixmap(QSize(16, 16)));
    const QWidgetList windowsBefore = QApplication::topLevelWidgets();
    QApplication::setWindowIcon(itemWindowIcon);
    m_tray->show();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!windowsBefore.contains(window))
            window->setWindowIcon(itemWindowIcon);
    QApplication::setWindowIcon(programIcon);
}

bool QtStatusTrayView::isHostAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QtStatusTrayView::~QtStatusTrayView()
{
    m_tray->setContextMenu(nullptr);
}

namespace {

/// One state of the tray image: the disc's colour, the glyph's colour, and
/// the blue progress arc of the ready animation (0 to 5 fifths; -1: none).
struct TrayImage {
    QColor disc;
    QColor glyph;
    int progress = -1;
    bool check = false;
    bool warning = false;
};

std::optional<TrayImage> trayImage(const QString& assetName)
{
    const QColor white(Qt::white);
    const QColor ink(0x1C, 0x1C, 0x1E);
    if (assetName == QLatin1String("IconLoading"))
        return TrayImage{QColor(0x8E, 0x8E, 0x93), white};
    if (assetName == QLatin1String("IconReady"))
        return TrayImage{QColor(0x3A, 0x3A, 0x3C), white};
    if (assetName.startsWith(QLatin1String("IconReady")) && assetName.size() == 10 && assetName.back().isDigit()) {
        const int frame = assetName.back().digitValue();
        if (frame < 1 || frame > 5)
            return std::nullopt;
        return TrayImage{QColor(0x3A, 0x3A, 0x3C), white, frame};
    }
    if (assetName == QLatin1String("IconRecording"))
        return TrayImage{QColor(0xFF, 0x3B, 0x30), white};
    if (assetName == QLatin1String("IconWorking"))
        return TrayImage{QColor(0xFF, 0x9F, 0x0A), ink};
    if (assetName == QLatin1String("IconComplete"))
        return TrayImage{QColor(0x34, 0xC7, 0x59), white, -1, true};
    if (assetName == QLatin1String("IconWarning"))
        return TrayImage{QColor(0xFF, 0xD6, 0x0A), ink, -1, false, true};
    return std::nullopt;
}

void drawMicrophone(QPainter& painter, const QRectF& box, const QColor& colour)
{
    // A capsule, the cradle around its lower half, and the stand.
    const double w = box.width();
    const QRectF capsule(box.center().x() - w * 0.13, box.top() + w * 0.18, w * 0.26, w * 0.40);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(capsule, capsule.width() / 2, capsule.width() / 2);
    QPen pen(colour, w * 0.065, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF cradle(box.center().x() - w * 0.22, box.top() + w * 0.30, w * 0.44, w * 0.40);
    painter.drawArc(cradle, 0, -180 * 16);
    const double stemTop = cradle.bottom();
    painter.drawLine(QPointF(box.center().x(), stemTop), QPointF(box.center().x(), box.top() + w * 0.80));
}

void drawCheck(QPainter& painter, const QRectF& box, const QColor& colour)
{
    const double w = box.width();
    QPen pen(colour, w * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(box.left() + w * 0.28, box.top() + w * 0.52);
    path.lineTo(box.left() + w * 0.44, box.top() + w * 0.67);
    path.lineTo(box.left() + w * 0.73, box.top() + w * 0.35);
    painter.drawPath(path);
}

void drawExclamation(QPainter& painter, const QRectF& box, const QColor& colour)
{
    const double w = box.width();
    QPen pen(colour, w * 0.12, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(box.center().x(), box.top() + w * 0.24), QPointF(box.center().x(), box.top() + w * 0.56));
    painter.drawPoint(QPointF(box.center().x(), box.top() + w * 0.76));
}

} // namespace

QIcon QtStatusTrayView::drawnIcon(const QString& assetName)
{
    // A filled disc with a glyph, edged by a dark hairline outside a light
    // ring: the dark edge reads on light panels, the light ring on dark
    // ones. The state is the disc's colour: grey loading, graphite ready
    // (with a blue arc while the ready animation runs), red recording,
    // amber working, green with a check mark when complete, yellow with an
    // exclamation mark when the text did not land.
    const std::optional<TrayImage> image = trayImage(assetName);
    if (!image)
        return {};
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 44, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const double edge = std::max(1.0, size / 22.0);
        const QRectF outer = QRectF(0, 0, size, size).adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2);
        painter.setPen(QPen(QColor(0, 0, 0, 150), edge));
        painter.setBrush(QColor(255, 255, 255, 235));
        painter.drawEllipse(outer);
        const double ring = std::max(1.0, size / 14.0);
        const QRectF disc = outer.adjusted(ring, ring, -ring, -ring);
        painter.setPen(Qt::NoPen);
        painter.setBrush(image->disc);
        painter.drawEllipse(disc);
        if (image->progress > 0) {
            painter.setPen(QPen(QColor(0x0A, 0x84, 0xFF), ring * 1.2, Qt::SolidLine, Qt::FlatCap));
            painter.setBrush(Qt::NoBrush);
            const QRectF arc = outer.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2);
            painter.drawArc(arc, 90 * 16, -image->progress * 72 * 16);
        }
        if (image->check)
            drawCheck(painter, disc, image->glyph);
        else if (image->warning)
            drawExclamation(painter, disc, image->glyph);
        else
            drawMicrophone(painter, disc, image->glyph);
        painter.end();
        // A copy is kept: the painted pixmap holds its paint engine and the
        // rasterizer's buffers for as long as it lives, several times the
        // image itself.
        icon.addPixmap(pixmap.copy());
    }
    return icon;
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
        // A panel's menu has no mnemonics: an "&" in a device or mode name is shown as written.
        QString text = item.title;
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = nullptr;
        if (!item.submenu.isEmpty()) {
            // Named for what it holds, with the current choice after it.
            if (!item.accessibilityDescription.isEmpty())
                text = tr("%1: %2").arg(item.accessibilityDescription, text);
            QMenu* submenu = menu->addMenu(text);
            fill(submenu, item.submenu);
            // One choice per submenu: picking an entry moves the checkmark to it.
            auto* group = new QActionGroup(submenu);
            group->setExclusive(true);
            for (QAction* entry : submenu->actions())
                if (entry->isCheckable())
                    group->addAction(entry);
            action = submenu->menuAction();
        } else {
            action = menu->addAction(text);
            connect(action, &QAction::triggered, this, [this, item] { emit itemTriggered(item); });
        }
        action->setObjectName(item.identifier);
        action->setEnabled(item.enabled);
        action->setCheckable(item.checked || item.action == StatusMenuAction::selectMode ||
                             item.action == StatusMenuAction::selectAudioDevice);
        action->setChecked(item.checked);
        // No shortcuts: the panel's menu cannot act on them, so it would show keys that do nothing.
        // Looked up in the icon theme once the menu shows: the first lookup
        // reads the theme's indexes, which a menu never opened needs not.
        if (!item.iconName.isEmpty())
            action->setIcon(DeferredIconEngine::icon([name = item.iconName] { return QIcon::fromTheme(name); }));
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
