/*
 * Shows and edits what switches a mode on: its apps, its sites and its own shortcut. The editor
 * session's working copy is the source for the widgets: edits from the side sheet and the recorder
 * are written into it through edit(), and modeChanged() refills the widgets from it, on the
 * session's signal and once at construction. The chip keeps its own copy of both lists and derives
 * its icons and placeholder from iconIds() and text(), so measuring and painting agree. The
 * sheet's content comes from a callback, so it is reached through a guarded pointer that may be
 * null.
 */
#include "ui/modes/ModeActivationCard.h"

#include "ui/activation/ActivationWebsiteIcon.h"
#include "ui/activation/AppActivationComponent.h"
#include "ui/activation/SecondaryLabel.h"
#include "ui/content/InstalledAppIconIndex.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/InfoButton.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SideSheet.h"
#include "ui/modes/ActivationSideSheetContent.h"
#include "ui/modes/ModeEditorSession.h"
#include "ui/modes/ModeShortcutRecorder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velm {

namespace {

constexpr int kIconSize = 19;
// Negative, so that neighbours overlap: each icon starts 19 - 6 = 13 points after the one before
// it.
constexpr int kIconSpacing = -6;
constexpr int kMaxIcons = 4;

QLabel* title(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setWeight(QFont::Medium);
    label->setFont(font);
    return label;
}

QFont chipFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(12);
    return font;
}

} // namespace

ActivationSummaryChip::ActivationSummaryChip(InstalledAppIconIndex& icons, QWidget* parent)
    : ButtonBase(parent), m_icons(icons)
{
    setObjectName(QStringLiteral("ActivationSummaryChip"));
    setCursor(Qt::PointingHandCursor);
    KitFocusRing::attach(this, 8);
    // A change in the index needs a repaint but no new layout, as the chip's size depends on the
    // number of icons and not on their pictures.
    connect(&m_icons, &InstalledAppIconIndex::changed, this, qOverload<>(&QWidget::update));
    // Runs the empty case once, so that the accessible name and description are set before the
    // first lists arrive.
    setActivation({}, {});
}

void ActivationSummaryChip::setActivation(const QStringList& apps, const QStringList& sites)
{
    m_apps = apps;
    m_sites = sites;
    QStringList names = apps + sites;
    setAccessibleName(tr("Activate for apps"));
    // text() reads the two members, so they have to be set first. The description names every app
    // and site, also those that get no icon.
    setAccessibleDescription(names.isEmpty() ? text() : names.join(QStringLiteral(", ")));
    // Another number of icons means another width, so the surrounding layout has to ask for the
    // size hint again.
    updateGeometry();
    update();
}

QStringList ActivationSummaryChip::iconIds() const
{
    QStringList ids;
    for (const QString& app : m_apps.mid(0, kMaxIcons))
        ids << QStringLiteral("app-") + app;
    // The test is needed besides the subtraction: with five apps the length would be 4 - 5 = -1,
    // which mid() takes as "all the rest", and every site would be added. With three apps and five
    // sites, one site is taken.
    if (m_apps.size() <= 3)
        for (const QString& site : m_sites.mid(0, kMaxIcons - int(m_apps.size())))
            ids << QStringLiteral("site-") + site;
    return ids;
}

QString ActivationSummaryChip::text() const
{
    return m_apps.isEmpty() && m_sites.isEmpty() ? tr("Add apps and sites") : QString();
}

QSize ActivationSummaryChip::sizeHint() const
{
    const qsizetype count = iconIds().size();
    // The placeholder is measured in the font that paintEvent draws it with, plus 8 points on each
    // side. The height of 31 equals 19 + 12 below, so the chip keeps its height when the first
    // icon comes.
    if (count == 0)
        return {QFontMetrics(chipFont(font())).horizontalAdvance(text()) + 16, 31};
    // Two icons take 2 * 19 - 6 = 32 points, and 6 points of padding on each side make 44. Four
    // icons make 58 + 12 = 70.
    const int icons = int(count) * kIconSize + int(count - 1) * kIconSpacing;
    return {icons + 12, kIconSize + 12};
}

void ActivationSummaryChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(palette());
    const QColor ink = forScheme(scheme, Qt::black, Qt::white);
    // Half a point inside the edge, so that the 1 point outline falls within the widget and is not
    // cut off.
    const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = continuousRoundedRect(plate, 8);
    QColor fill = ink;
    fill.setAlphaF(0.06);
    painter.fillPath(shape, fill);
    QColor outline = ink;
    outline.setAlphaF(0.12);
    painter.setPen(QPen(outline, 1));
    painter.drawPath(shape);

    const QStringList ids = iconIds();
    if (ids.isEmpty()) {
        QColor textColor = palette().color(QPalette::WindowText);
        textColor.setAlphaF(0.9);
        painter.setPen(textColor);
        painter.setFont(chipFont(font()));
        painter.drawText(rect(), Qt::AlignCenter, text());
        return;
    }
    QColor secondary = palette().color(QPalette::WindowText);
    secondary.setAlphaF(0.55);
    // Later icons lie under earlier ones: paint from the last back.
    for (qsizetype index = ids.size() - 1; index >= 0; --index) {
        // Must match sizeHint(): the fourth icon starts at 6 + 3 * 13 = 45 and ends at 64, which
        // leaves 6 of the 70 points.
        const QRectF box(6 + index * (kIconSize + kIconSpacing), 6, kIconSize, kIconSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(blackAt(0.25));
        painter.drawPath(continuousRoundedRect(box.translated(0.3, 0), 5));
        const QString& id = ids.at(index);
        // The prefix set by iconIds() tells the two kinds apart, and mid(4) drops "app-" to get
        // back the name to look up.
        if (id.startsWith(QLatin1String("app-"))) {
            // The clip to the rounded box has to end with this icon, or the icons painted after it
            // would be cut to its shape.
            painter.save();
            painter.setClipPath(continuousRoundedRect(box, 5));
            m_icons.icon(id.mid(4)).paint(&painter, box.toRect());
            painter.restore();
        } else {
            ActivationWebsiteIcon::paintIcon(painter, box, QImage(), secondary);
        }
    }
}

ModeActivationCard::ModeActivationCard(ModeEditorSession& editor, const Services& services, QWidget* page,
                                       QWidget* parent)
    : WidgetBase(parent), m_editor(editor), m_services(services)
{
    setObjectName(QStringLiteral("ModeActivationCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* activation = new QHBoxLayout;
    activation->setSpacing(5);
    activation->addWidget(title(tr("Activate for apps"), this));
    activation->addWidget(
        new InfoButton(tr("Automatically switch to this mode when using specific applications or websites."), 300,
                       std::nullopt, this));
    activation->addStretch(1);
    m_chip = new ActivationSummaryChip(services.icons, this);
    activation->addWidget(m_chip);
    column->addLayout(activation);

    auto* shortcut = new QHBoxLayout;
    shortcut->setSpacing(5);
    auto* shortcutTitles = new QVBoxLayout;
    shortcutTitles->setSpacing(2);
    shortcutTitles->addWidget(title(tr("Keyboard shortcut"), this));
    auto* subtitle = new SecondaryLabel(tr("Start a recording in this mode"), 11, 0.6, this);
    shortcutTitles->addWidget(subtitle);
    shortcut->addLayout(shortcutTitles);
    shortcut->addStretch(1);
    m_recorder = new ModeShortcutRecorder(services.shortcuts, editor.mode().key, editor.mode().shortcut, this);
    shortcut->addWidget(m_recorder);
    column->addLayout(shortcut);

    // The sheet covers the page when there is one, else the card. The callback reads the lists
    // from the session when it runs, so the component starts with the mode's current values.
    m_sheet = new SideSheet(page ? page : this, [this]() -> QWidget* {
        auto* component = new AppActivationComponent(
            {m_services.apps, m_services.icons, m_services.favicons, m_services.panelEnvironment},
            m_editor.mode().activationApps, m_editor.mode().activationSites);
        // Lets modeChanged() reach the component. The guarded pointer turns null by itself when
        // the component is destroyed.
        m_component = component;
        connect(component, &AppActivationComponent::activationAppsEdited, this, [this](const QStringList& apps) {
            m_editor.edit([&apps](Mode& mode) { mode.activationApps = apps; });
        });
        connect(component, &AppActivationComponent::activationSitesEdited, this, [this](const QStringList& sites) {
            m_editor.edit([&sites](Mode& mode) { mode.activationSites = sites; });
        });
        return new ActivationSideSheetContent(component);
    });

    connect(m_chip, &QAbstractButton::clicked, this, &ModeActivationCard::openActivationSheet);
    connect(m_recorder, &ModeShortcutRecorder::shortcutConfigEdited, this,
            [this](std::optional<ModeShortcutConfig> config) {
                m_editor.edit([config](Mode& mode) { mode.shortcut = config; });
            });
    connect(&m_editor, &ModeEditorSession::modeChanged, this, &ModeActivationCard::modeChanged);
    // The chip was made empty, so the first fill has to be done here.
    modeChanged();
}

ModeActivationCard::~ModeActivationCard() = default;

void ModeActivationCard::openActivationSheet()
{
    m_sheet->setPresented(true);
}

void ModeActivationCard::modeChanged()
{
    const Mode& mode = m_editor.mode();
    m_chip->setActivation(mode.activationApps, mode.activationSites);
    m_recorder->setModeKey(mode.key);
    m_recorder->setShortcutConfig(mode.shortcut);
    // Null until the sheet has made its content and again after that content is gone. While it is
    // there, changes made elsewhere in the editor reach it too.
    if (m_component)
        m_component->setActivation(mode.activationApps, mode.activationSites);
}

} // namespace velm
