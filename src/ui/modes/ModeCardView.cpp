/*
 * Draws one mode as a row that can be pressed, dragged by its owner, and changed through a context
 * menu. The card holds its own copy of the mode: showMode() replaces what is shown, while
 * setMode() also schedules a delayed save. Background, icon, name, active dot and grip are painted
 * by the card, whereas the activation icons and the models badge are child widgets that
 * rebuildBadge() makes anew and refreshProgress() keeps up to date. Which mode is active is asked
 * of the mode manager each time, so its signals merely cause a repaint and a new accessible name.
 * Opening and dragging are passed on as signals.
 */
#include "ui/modes/ModeCardView.h"

#include "catalog/ModelManager.h"
#include "modes/ModeManager.h"
#include "ui/content/InstalledAppIcon.h"
#include "ui/content/ModelDownloadProgressLogo.h"
#include "ui/dialogs/ModeCardActionButton.h"
#include "ui/kit/CardBackground.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/PillStyle.h"
#include "ui/kit/QuestionBox.h"
#include "ui/kit/ShapeStamps.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/motion/SpringAnimation.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

constexpr int kIconBox = 22; // 20 points framed, 1 point padding each side
constexpr int kGripSize = 20;
constexpr qreal kLogoSize = 19;

ColorScheme schemeOf(const QWidget* widget)
{
    return colorSchemeOf(widget->palette());
}

/// The cards of a list share their size: their rounded shapes are stamped
/// rather than rasterised again on every frame of a drag.
ShapeStamps& cardStamps()
{
    // One set for the whole process, shared by the card backgrounds and the models badges.
    static ShapeStamps stamps;
    return stamps;
}

/// The row of activation icons: up to four, applications first, each 19
/// points with a continuous corner of 5, overlapping by 6 points.
class ActivationIcons final : public WidgetBase {
public:
    ActivationIcons(InstalledAppIconIndex* index, const QStringList& apps, const QStringList& sites, QWidget* parent)
        : WidgetBase(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_entries = apps.mid(0, 4);
        // Sites fill what the apps leave free: three apps and two sites give three app icons and
        // one site tile. From four apps on no site is taken.
        if (apps.size() <= 3)
            m_entries += sites.mid(0, 4 - int(m_entries.size()));
        // Entries below this index are apps and the rest are sites. paintEvent relies on that
        // order to tell them apart.
        m_appCount = int(std::min<qsizetype>(apps.size(), 4));
        // Each icon adds 13 points after the first: three take 3 * 19 - 2 * 6 = 45, and 6 points
        // of padding on each side make 57.
        const int width = int(m_entries.size()) * 19 - (int(m_entries.size()) - 1) * 6 + 12;
        setFixedSize(std::max(width, 0), 19 + 12);
        for (int i = 0; i < m_appCount && index; ++i) {
            // With an index the apps are child widgets placed by hand at the same 13 point step
            // that the painted tiles use.
            auto* icon = new InstalledAppIcon(*index, m_entries.at(i), this);
            icon->setGeometry(6 + i * 13, 6, 19, 19);
        }
        m_hasIcons = index != nullptr;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = schemeOf(this);
        PillStyle{8, 1}.paint(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), scheme);
        // Painted from the last to the first, so that an earlier tile lies over the one after it.
        for (int i = int(m_entries.size()) - 1; i >= 0; --i) {
            if (i < m_appCount && m_hasIcons)
                continue;
            // A site, or an application without the icon index: a lettered tile.
            const QRectF tile(6 + i * 13, 6, 19, 19);
            QPainterPath path;
            path.addRoundedRect(tile, 5, 5);
            painter.fillPath(path, scheme == ColorScheme::dark ? QColor(70, 70, 76) : QColor(228, 228, 232));
            painter.setPen(palette().color(QPalette::WindowText));
            QFont font = painter.font();
            font.setPixelSize(10);
            font.setWeight(QFont::DemiBold);
            painter.setFont(font);
            painter.drawText(tile, Qt::AlignCenter, m_entries.at(i).left(1).toUpper());
        }
    }

private:
    QStringList m_entries;
    int m_appCount = 0;
    bool m_hasIcons = false;
};

/// The models badge: logos, "Downloading" and the update offer on a faint
/// rounded fill.
class ModelsBadge final : public WidgetBase {
public:
    explicit ModelsBadge(QWidget* parent) : WidgetBase(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(6, 6, 6, 6);
        row->setSpacing(6);
    }
    QHBoxLayout* row() const { return static_cast<QHBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = schemeOf(this) == ColorScheme::dark;
        const QRectF bounds(rect());
        // The fill differs between light and dark, so the scheme is part of the key and each gets
        // its own stamp.
        cardStamps().paint(painter, bounds, dark ? QStringLiteral("badge|d") : QStringLiteral("badge|l"),
                           [&](QPainter& p) {
                               QPainterPath path;
                               path.addRoundedRect(bounds, 8, 8);
                               p.fillPath(path, dark ? QColor(255, 255, 255, 15) : QColor(0, 0, 0, 8));
                           });
    }
};

QIcon menuIcon(const QWidget* widget, const QString& symbol)
{
    const QImage image = SymbolIcons::image(symbol, 16, widget->palette().color(QPalette::WindowText), 2);
    // Without an image the menu entry gets an empty icon and keeps its text.
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

bool isDownloading(const ModelManager& models, const Model& model)
{
    // Cloud models are left out, and a status of 0 does not count as downloading. A local model at
    // 0.4 that is not ready does, and it stops counting once it is ready.
    return model.engine != EngineType::cloud && models.downloadStatus(model) > 0 && !models.isModelReady(model);
}

/// A card is a button named by its mode: pressing it opens the mode, and
/// its menu holds what the context menu offers.
class ModeCardAccessible final : public QAccessibleWidget {
public:
    explicit ModeCardAccessible(ModeCardView* card) : QAccessibleWidget(card, QAccessible::Button) {}
    QStringList actionNames() const override
    {
        QStringList names{pressAction()};
        // A meeting mode's card has no menu.
        if (card()->mode().type != ModeType::meeting)
            names << showMenuAction();
        return names;
    }
    void doAction(const QString& action) override
    {
        // There is no pointer position to go by here, so the menu opens at the middle of the card.
        if (action == pressAction())
            card()->open();
        else if (action == showMenuAction())
            card()->showContextMenu(card()->mapToGlobal(card()->rect().center()));
    }

private:
    ModeCardView* card() const { return static_cast<ModeCardView*>(widget()); }
};

} // namespace

ModeCardView::ModeCardView(Dependencies dependencies, Mode mode, QWidget* parent)
    : WidgetBase(parent), m_deps(std::move(dependencies)), m_mode(std::move(mode))
{
    setObjectName(QStringLiteral("ModeCard-") + m_mode.key);
    setAttribute(Qt::WA_Hover);
    // Moves must arrive without a pressed button too, as the open hand over the grip depends on
    // them.
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    setAcceptDrops(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    KitFocusRing::attach(this, kCornerRadius);
    // A static initialiser runs once, so the first card registers the factory for the class and
    // later cards skip it.
    static const bool registered = [] {
        KitAccessibility::registerInterface(staticMetaObject.className(), [](QObject* object) {
            return static_cast<QAccessibleInterface*>(new ModeCardAccessible(static_cast<ModeCardView*>(object)));
        });
        return true;
    }();
    Q_UNUSED(registered);

    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(15, 10, 12, 10);
    m_row->setSpacing(5);
    // Icon and name are painted into the room these keep.
    m_row->addSpacing(kIconBox);
    // Keeps a fixed width for the name whatever its length, so a long name is shortened and does
    // not push the badges aside.
    m_row->addSpacing(kNameWidth);
    m_row->addStretch(1);
    // Holds the place of the grip, which the card paints itself. It also marks where
    // rebuildBadge() inserts its widgets, and it lets mouse events through so that the card sees
    // presses on the grip.
    m_gripSpace = new QWidget(this);
    m_gripSpace->setFixedSize(kGripSize, kGripSize);
    m_gripSpace->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_row->addWidget(m_gripSpace);

    m_gripSpring = new SpringAnimation(0.15, 0.85, this);
    connect(m_gripSpring, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_gripOpacity = value.toReal();
        // Only the grip changes during the fade, so the rest of the card is not repainted on each
        // step.
        update(gripRect());
    });

    // The model manager is optional. Without it the card shows no logos and follows no progress.
    if (m_deps.models) {
        for (auto signal : {&ModelManager::downloadStateChanged, &ModelManager::downloadStatusTick,
                            &ModelManager::modelUpdateDownloadStateChanged})
            connect(m_deps.models, signal, this, &ModeCardView::refreshProgress);
    }
    connect(&m_deps.modes, &ModeManager::modesChanged, this, [this] {
        update();
        refreshAccessibleName();
    });
    m_deps.notifications.addObserver(notifications::modeActiveUpdate, this, [this](const Notification&) {
        update();
        refreshAccessibleName();
    });
    rebuildBadge();
    refreshAccessibleName();
}

ModeCardView::~ModeCardView()
{
    if (m_pendingSave)
        m_pendingSave->cancel();
}

QSize ModeCardView::sizeHint() const
{
    // The tallest part sets the height, and 20 is the sum of the 10 point margins above and below.
    // With activation icons, 31 points high, and nothing taller, the card is 51 high.
    const int content = std::max({kIconBox, fontMetrics().height(), m_badge ? m_badge->sizeHint().height() : 0,
                                  m_activation ? m_activation->height() : 0});
    return QSize(550, content + 20);
}

bool ModeCardView::isActive() const
{
    return m_mode.key == m_deps.modes.activeModeKey();
}

bool ModeCardView::isDragged() const
{
    // An empty key means that no drag is going on, so it must not be taken for a match.
    return !m_draggingKey.isEmpty() && m_draggingKey == m_mode.key;
}

QRect ModeCardView::gripRect() const
{
    return m_gripSpace->geometry();
}

void ModeCardView::showMode(const Mode& mode)
{
    // Changes the display and saves nothing, which makes it the way to show a state that is
    // already stored.
    if (mode == m_mode)
        return;
    // These are the fields the child widgets are built from. A change of name alone leaves them in
    // place and just repaints the card.
    const bool modelsChanged = mode.voiceModelID != m_mode.voiceModelID ||
                               mode.languageModelID != m_mode.languageModelID || mode.type != m_mode.type ||
                               mode.activationApps != m_mode.activationApps ||
                               mode.activationSites != m_mode.activationSites;
    m_mode = mode;
    if (modelsChanged)
        rebuildBadge();
    update();
    refreshAccessibleName();
}

void ModeCardView::setMode(const Mode& mode)
{
    if (mode == m_mode)
        return;
    showMode(mode);
    const QList<Mode>& listed = m_deps.modes.modes();
    // A deleted (or never stored) mode's late edits must not bring its file back.
    if (std::none_of(listed.cbegin(), listed.cend(), [&](const Mode& m) { return m.key == m_mode.key; }))
        return;
    // Each edit restarts the delay, so a quick run of edits ends in one save. save() reads m_mode
    // when it runs and thus writes the last state.
    if (m_pendingSave)
        m_pendingSave->cancel();
    // The task may come due after the card is gone, so it holds a guarded pointer and does nothing
    // then.
    QPointer<ModeCardView> self(this);
    m_pendingSave = m_deps.scheduler.schedule(kSaveDelaySeconds, [self] {
        if (self)
            self->save();
    });
}

void ModeCardView::save()
{
    m_pendingSave.reset();
    const QList<Mode>& listed = m_deps.modes.modes();
    // Asked again here because the mode may have been deleted while the save was waiting.
    if (std::none_of(listed.cbegin(), listed.cend(), [&](const Mode& m) { return m.key == m_mode.key; }))
        return;
    m_deps.modes.saveMode(m_mode);
}

void ModeCardView::setUpdate(std::optional<ModeUpdate> update, bool applying)
{
    // Offers are compared by id alone. The same offer still rebuilds the badge when its applying
    // state flips, as the button's look and accessible name depend on it.
    const bool same = update.has_value() == m_update.has_value() && (!update || update->id == m_update->id);
    if (same && applying == m_applying)
        return;
    m_update = std::move(update);
    // Without an offer nothing can be applying, whatever the caller passed.
    m_applying = m_update && applying;
    rebuildBadge();
}

void ModeCardView::setDraggingKey(const QString& key)
{
    if (key == m_draggingKey)
        return;
    m_draggingKey = key;
    // The grip stays visible on the dragged card even when the pointer has left it, and fades on
    // the others unless they are hovered.
    refreshGrip();
    refreshCursor();
    update();
}

void ModeCardView::setHoveredForDisplay(bool hovered)
{
    m_hovered = hovered;
    // Sets the opacity directly, without the fade that refreshGrip() runs.
    m_gripOpacity = hovered ? 1 : 0;
    update();
}

bool ModeCardView::showsDownloadingBadge() const
{
    // No flag is kept for this: the answer is read from the badge's children, so the object name
    // must stay the same as the one set in rebuildBadge().
    return m_badge && m_badge->findChild<ModeCardActionButton*>(QStringLiteral("ModeCardDownloading")) != nullptr;
}

void ModeCardView::rebuildBadge()
{
    // The pointers are cleared right after the deletion because sizeHint() and refreshProgress()
    // take null to mean that the part is absent.
    delete m_activation;
    m_activation = nullptr;
    delete m_badge;
    m_badge = nullptr;
    // Read after the old widgets are gone, since their removal shifts the index of the grip.
    const int insertAt = m_row->indexOf(m_gripSpace);
    if (!m_mode.activationApps.isEmpty() || !m_mode.activationSites.isEmpty()) {
        m_activation = new ActivationIcons(m_deps.appIcons, m_mode.activationApps, m_mode.activationSites, this);
        m_activation->setObjectName(QStringLiteral("ModeCardActivation"));
    }

    QList<Model> models;
    if (m_deps.models) {
        // The language model's logo comes before the voice model's. A model that the manager does
        // not find gets no logo.
        if (m_mode.usesLanguageModel())
            if (const auto language = m_deps.models->languageModel(m_mode.languageModelID))
                models.append(*language);
        if (const auto voice = m_deps.models->voiceModel(m_mode.voiceModelID))
            models.append(*voice);
    }
    // An update offer is enough for a badge, even when no model was found.
    if (!models.isEmpty() || m_update) {
        auto* badge = new ModelsBadge(this);
        badge->setObjectName(QStringLiteral("ModeCardModels"));
        bool anyDownloading = false;
        for (const Model& model : models) {
            auto* logo = new ModelDownloadProgressLogo(model, 0, false, false, kLogoSize, 5, badge);
            logo->setObjectName(QStringLiteral("ModeCardLogo-") + model.id);
            // refreshProgress() walks the logos and reads this property to find out which model
            // each one stands for.
            logo->setProperty("modelID", model.id);
            badge->row()->addWidget(logo);
            anyDownloading = anyDownloading || isDownloading(*m_deps.models, model);
        }
        if (anyDownloading) {
            auto* downloading = new ModeCardActionButton(tr("Downloading"), true, true, badge);
            downloading->setObjectName(QStringLiteral("ModeCardDownloading"));
            badge->row()->addWidget(downloading);
        }
        if (m_update) {
            auto* offer = new ModeUpdateAvailableButton(m_update->title, m_update->applyingTitle, m_applying, badge);
            offer->setObjectName(QStringLiteral("ModeCardUpdate"));
            offer->setAccessibleName(m_applying ? m_update->applyingTitle : m_update->title);
            connect(offer, &QAbstractButton::clicked, this, [this] {
                if (m_update)
                    emit updateSelected(*m_update);
            });
            badge->row()->addWidget(offer);
        }
        m_badge = badge;
    }
    // Activation icons and the models badge sit together, 8 points apart.
    if (m_badge)
        m_row->insertWidget(insertAt, m_badge);
    // Inserted at the same index after the badge, so it pushes the badge to the right and stands
    // before it.
    if (m_activation) {
        m_row->insertWidget(insertAt, m_activation);
        if (m_badge)
            m_row->insertSpacing(insertAt + 1, 3);
    }
    // The logos were made with zero progress and not downloading, so their real state is filled in
    // here.
    refreshProgress();
    updateGeometry();
}

void ModeCardView::refreshProgress()
{
    if (!m_badge || !m_deps.models)
        return;
    // Progress of updates is kept apart from that of first downloads, and a model that is not
    // downloading shows the former.
    const QHash<QString, double> updates = m_deps.models->modelUpdateDownloadState();
    bool anyDownloading = false;
    for (auto* logo : m_badge->findChildren<ModelDownloadProgressLogo*>()) {
        const QString id = logo->property("modelID").toString();
        std::optional<Model> model = m_deps.models->model(id);
        // A model that the manager no longer knows is passed over, and its logo keeps its last
        // state.
        if (!model)
            continue;
        if (isDownloading(*m_deps.models, *model)) {
            anyDownloading = true;
            logo->setProgress(m_deps.models->downloadStatus(*model));
            logo->setDownloading(true);
        } else {
            logo->setProgress(updates.value(id, 0));
            // Marked as downloading only while this card's own offer is being applied and concerns
            // this very model. The progress of other updates is set without the mark.
            logo->setDownloading(m_applying && m_update && m_update->presentation.modelID == id);
        }
    }
    // Queued because rebuildBadge() deletes the logos and ends by calling this method, so a direct
    // call would nest the two. Progress ticks that leave the "Downloading" label as it is do not
    // rebuild anything.
    if (anyDownloading != showsDownloadingBadge())
        QMetaObject::invokeMethod(this, &ModeCardView::rebuildBadge, Qt::QueuedConnection);
}

void ModeCardView::refreshGrip()
{
    const qreal target = (m_hovered || isDragged()) ? 1 : 0;
    m_gripSpring->stop();
    // Starts from the opacity reached so far, so a change of direction does not jump: leaving the
    // card at 0.4 fades from 0.4 to 0.
    m_gripSpring->setStartValue(m_gripOpacity);
    m_gripSpring->setEndValue(target);
    m_gripSpring->startSpring();
}

void ModeCardView::refreshCursor()
{
    // Dragging comes before hovering, so the closed hand stays even while the pointer is over the
    // grip.
    if (isDragged())
        setCursor(Qt::ClosedHandCursor);
    else if (m_gripHovered)
        setCursor(Qt::OpenHandCursor);
    else
        unsetCursor();
}

void ModeCardView::refreshAccessibleName()
{
    const QString name = Mode::displayName(m_mode.name, m_mode.type);
    // The active state is part of the name, so this has to run whenever the active mode, the name
    // or the type changes.
    setAccessibleName(isActive() ? tr("%1, active mode").arg(name) : name);
    setAccessibleDescription(tr("Opens the mode; the context menu makes it active, duplicates or deletes it"));
}

void ModeCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = schemeOf(this);
    const bool dark = scheme == ColorScheme::dark;
    const bool dragInProgress = !m_draggingKey.isEmpty();
    // Another card is being dragged: this one steps back.
    if (dragInProgress && !isDragged())
        painter.setOpacity(0.5);
    // While a drag goes on every card takes the hovered background, not just the one under the
    // pointer.
    CardBackground{kCornerRadius}.paint(painter, QRectF(rect()), scheme, (m_hovered || dragInProgress) ? 1.0 : 0.0,
                                        &cardStamps());

    // The same margins as the row layout, so what is painted here falls into the room the layout
    // keeps free.
    const QRect padded = rect().marginsRemoved(m_row->contentsMargins());
    // One point in from the left gives the 20 point frame its padding within the 22 point icon
    // box. The symbol itself is drawn 4 points further in on each side, at 12 points.
    const QRectF icon(padded.left() + 1, padded.center().y() - 10 + 0.5, 20, 20);
    SymbolIcons::paint(painter, icon.adjusted(4, 4, -4, -4), m_mode.resolvedIconName(),
                       dark ? QColor(Qt::white) : QColor(0, 0, 0, 89));

    const QRectF name(padded.left() + kIconBox + 5, padded.top(), kNameWidth, padded.height());
    QFont regular = font();
    regular.setWeight(QFont::Normal);
    painter.setFont(regular);
    const QString text = Mode::displayName(m_mode.name, m_mode.type);
    const QFontMetrics metrics(regular);
    // The 14 points held back are the gap of 6 and the dot of 8 below, so the dot fits into the
    // name's width even after a shortened name. They are held back for inactive modes too, so the
    // text does not change when a mode becomes active.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, kNameWidth - 14);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(name, Qt::AlignVCenter | Qt::AlignLeft, shown);
    if (isActive()) {
        // Placed after the text as shown, so the dot follows the end of a short name as well as
        // that of a shortened one.
        const qreal x = name.left() + metrics.horizontalAdvance(shown) + 6;
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? QColor(0xA0, 0xFF, 0x64) : QColor(52, 199, 89));
        painter.drawEllipse(QRectF(x, name.center().y() - 4, 8, 8));
    }

    if (m_gripOpacity > 0.001) {
        painter.save();
        // Multiplied and not replaced, so a grip that is still fading on a dimmed card stays
        // dimmed: 0.5 * 0.6 gives 0.3.
        painter.setOpacity(painter.opacity() * m_gripOpacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::PlaceholderText));
        const QRectF grip(gripRect());
        // Two columns of three dots.
        for (int column = 0; column < 2; ++column)
            for (int dot = 0; dot < 3; ++dot)
                painter.drawEllipse(QPointF(grip.center().x() - 2.5 + column * 5, grip.center().y() - 5 + dot * 5), 1.3,
                                    1.3);
        painter.restore();
    }
}

void ModeCardView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    refreshCursor();
    refreshGrip();
    update();
}

void ModeCardView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    // No move event follows once the pointer is outside, so the grip's hover state has to be
    // cleared here.
    m_gripHovered = false;
    refreshCursor();
    refreshGrip();
    update();
}

void ModeCardView::mousePressEvent(QMouseEvent* event)
{
    // A left press is kept from the base class, which would ignore it, and then the moves and the
    // release might not come to this card.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_dragStarted = false;
    m_pressPos = event->position().toPoint();
}

void ModeCardView::mouseMoveEvent(QMouseEvent* event)
{
    // Runs before the press is looked at, so the cursor follows the pointer with no button down.
    const bool overGrip = gripRect().contains(event->position().toPoint());
    if (overGrip != m_gripHovered) {
        m_gripHovered = overGrip;
        refreshCursor();
    }
    if (!m_pressed || m_dragStarted)
        return;
    // The distance is the sum of both directions: 3 points right and 4 down count as 7. Below the
    // limit the press can still end as a click.
    if ((event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragStarted = true;
    // Ends the press, so that the release after a drag does not open the mode as well.
    m_pressed = false;
    emit dragRequested(m_mode.key);
}

void ModeCardView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    // The margins do not open the mode: on a card of 550 by 42 points the release must fall
    // between 15 and 538 across and 10 and 32 down. The press itself may start anywhere on the
    // card.
    const QRect hitArea = rect().marginsRemoved(m_row->contentsMargins());
    if (!m_dragStarted && hitArea.contains(event->position().toPoint()))
        open();
}

QList<QAction*> ModeCardView::contextMenuActions()
{
    // Made anew each time because the entries depend on the active mode and the number of modes.
    // This destroys the previous menu, so actions returned earlier must not be kept.
    m_menu = std::make_unique<QMenu>(this);
    m_menu->setAccessibleName(tr("Mode actions"));
    // An empty list tells showContextMenu() that there is nothing to open.
    if (m_mode.type == ModeType::meeting)
        return {};
    if (!isActive()) {
        QAction* activate =
            m_menu->addAction(menuIcon(this, QStringLiteral("checkmark.circle")), tr("Set Active Mode"));
        connect(activate, &QAction::triggered, this, [this] {
            // Checked again on the click, as the active mode may have changed while the menu was
            // open.
            if (m_mode.key != m_deps.modes.activeModeKey())
                m_deps.modes.selectMode(m_mode.key);
            update();
        });
    }
    QAction* duplicate = m_menu->addAction(menuIcon(this, QStringLiteral("doc.on.doc.fill")), tr("Duplicate Mode"));
    // Hands over the card's own copy, which includes edits whose save is still waiting.
    connect(duplicate, &QAction::triggered, this, [this] { m_deps.modes.duplicateMode(m_mode); });
    // With a single mode left no deletion is offered, so the menu cannot empty the list.
    if (m_deps.modes.modes().size() >= 2) {
        QAction* remove = m_menu->addAction(menuIcon(this, QStringLiteral("trash.fill")), tr("Delete Mode"));
        connect(remove, &QAction::triggered, this, [this] {
            // After the menu has closed: the dialog must not run inside it.
            QMetaObject::invokeMethod(this, &ModeCardView::confirmAndDelete, Qt::QueuedConnection);
        });
    }
    return m_menu->actions();
}

void ModeCardView::contextMenuEvent(QContextMenuEvent* event)
{
    showContextMenu(event->globalPos());
}

void ModeCardView::showContextMenu(const QPoint& globalPos)
{
    if (contextMenuActions().isEmpty())
        return;
    // popup() returns at once, so the menu has to live on in m_menu after this method ends.
    m_menu->popup(globalPos);
}

void ModeCardView::open()
{
    // Clicks, keys and the accessible press action all end here, so they open the mode in the same
    // way.
    emit selected(m_mode);
}

void ModeCardView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // The Enter key of the number pad carries the keypad modifier and counts as a plain press.
        // Combinations such as Ctrl+Return go on to the base class.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            event->accept();
            open();
            return;
        }
        break;
    default: break;
    }
    QWidget::keyPressEvent(event);
}

void ModeCardView::confirmAndDelete()
{
    const QString name = Mode::displayName(m_mode.name, m_mode.type);
    const QString title = tr("Delete this mode?");
    const QString message = tr("This will permanently delete the %1 mode.").arg(name);
    const auto remove = [this] {
        // Copied first, so the key does not depend on the card's mode while the deletion runs.
        const QString key = m_mode.key;
        // A save still waiting for this mode has nothing left to store once the mode is deleted.
        if (m_pendingSave)
            m_pendingSave->cancel();
        m_deps.modes.deleteMode(key);
    };
    // When set, this callback takes the place of the dialog. It returns the answer directly, and
    // anything but yes leaves the mode as it is.
    if (m_deps.confirmDelete) {
        if (m_deps.confirmDelete(this, title, message))
            remove();
        return;
    }
    // The deletion is handed over as a callback, to be run once the question has been answered.
    askBeforeDestroying(this, title, message, tr("Delete"), remove);
}

} // namespace velm
