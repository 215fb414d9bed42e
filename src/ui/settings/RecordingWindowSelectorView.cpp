/*
 * Lets the user pick a theme and a recording window from picture tiles, and reveals one more
 * switch while Mini is chosen. A click updates the members and the highlight first, then writes
 * the setting and tells the rest of the application. In the other direction, a show event or the
 * toggleIsMinimized notification reads the stored state back through syncSelection(). Both
 * directions meet in setSelection(), which repaints the highlight and animates the card's height
 * only when the choice really changed.
 */
#include "ui/settings/RecordingWindowSelectorView.h"

#include "shell/AppearanceService.h"
#include "ui/kit/InfoButton.h"
#include "ui/kit/TimingCurves.h"
#include "ui/kit/VelmoToggleSwitch.h"
#include "ui/settings/ConfigurationToggle.h"
#include "ui/settings/SelectionTile.h"
#include "ui/settings/SettingsCard.h"
#include "ui/settings/StoredSettingValues.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace velm {

namespace {

constexpr int kAnimationMs = 250;

// The tiles arrive without a parent; the row adopts them here and so owns them from then on.
QWidget* makeTileRow(const QString& title, const QList<SelectionTile*>& tiles, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new QLabel(title, row), 0, Qt::AlignTop);
    line->addStretch(1);
    auto* tileLine = new QHBoxLayout();
    tileLine->setSpacing(12);
    for (SelectionTile* tile : tiles) {
        tile->setParent(row);
        tileLine->addWidget(tile);
    }
    line->addLayout(tileLine);
    return row;
}

// The number paintTheme() takes for a tile's picture: 0 for light, 1 for dark and -1 for system,
// which leaves the switch and reaches the last return.
int themeLook(AppTheme theme)
{
    switch (theme) {
    case AppTheme::light: return 0;
    case AppTheme::dark: return 1;
    case AppTheme::system: break;
    }
    return -1;
}

} // namespace

RecordingWindowSelectorView::RecordingWindowSelectorView(Dependencies dependencies, QWidget* parent)
    : WidgetBase(parent), m_deps(std::move(dependencies))
{
    // Both waves exist before the tiles because the previews below capture their pointers. As
    // children of the view they last as long as the tiles that paint them.
    m_classicWave =
        new WaveRipple({2, 4, 8, 6, 9, 4, 10, 6, 2, 8, 4, 6, 6, 4, 8, 12, 10, 9, 6, 4, 6, 2, 8, 4, 2}, this);
    m_miniWave = new WaveRipple({4, 10, 6, 3, 8, 4, 6, 3}, this);

    // This order becomes the index order of m_themeTiles. updateTiles() repeats it and themeTile()
    // indexes by the enum's number, so a change here has to be made in all of them. The titles are
    // only marked for translation here; tr() looks them up in the loop.
    const std::pair<AppTheme, const char*> themes[] = {{AppTheme::system, QT_TR_NOOP("Auto")},
                                                       {AppTheme::light, QT_TR_NOOP("Light")},
                                                       {AppTheme::dark, QT_TR_NOOP("Dark")}};
    for (const auto& [theme, title] : themes) {
        const int look = themeLook(theme);
        auto* tile =
            new SelectionTile(tr(title), QSizeF(73, 50), 9, [look](QPainter& painter, const QRectF& box, bool, bool) {
                SelectionTile::paintTheme(painter, box, look, 9);
            });
        tile->setAccessibleName(tr("Theme %1").arg(tr(title)));
        // The init-capture copies the value: a structured binding cannot be captured by plain name
        // before C++20, and the handler outlives the loop.
        connect(tile, &QAbstractButton::clicked, this, [this, theme = theme] { selectTheme(theme); });
        m_themeTiles.append(tile);
    }
    WaveRipple* classic = m_classicWave;
    WaveRipple* mini = m_miniWave;
    // The order follows RecordingWindowType (classic 0, mini 1, none 2), which windowTile(),
    // updateTiles() and the two connections after the loop rely on. The classic and mini previews
    // ask their wave for its heights at each paint, so a repaint is enough to show a new step of
    // the ripple.
    const std::tuple<RecordingWindowType, const char*, SelectionTile::Preview> windows[] = {
        {RecordingWindowType::classic, QT_TR_NOOP("Classic"),
         [classic](QPainter& painter, const QRectF& box, bool, bool) {
             SelectionTile::paintClassic(painter, box, classic->heights());
         }},
        {RecordingWindowType::mini, QT_TR_NOOP("Mini"),
         [mini](QPainter& painter, const QRectF& box, bool, bool) {
             SelectionTile::paintMini(painter, box, mini->heights());
         }},
        {RecordingWindowType::none, QT_TR_NOOP("None"),
         [](QPainter& painter, const QRectF& box, bool, bool dark) { SelectionTile::paintNone(painter, box, dark); }},
    };
    for (const auto& [type, title, preview] : windows) {
        auto* tile = new SelectionTile(tr(title), QSizeF(100, 50), 12, preview);
        tile->setAccessibleName(tr("Recording window %1").arg(tr(title)));
        connect(tile, &QAbstractButton::clicked, this, [this, type = type] { selectWindowType(type); });
        m_windowTiles.append(tile);
    }
    connect(m_classicWave, &WaveRipple::changed, m_windowTiles.at(0), qOverload<>(&QWidget::update));
    connect(m_miniWave, &WaveRipple::changed, m_windowTiles.at(1), qOverload<>(&QWidget::update));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = new SettingsCard(18, std::nullopt, this);
    outer->addWidget(m_card);
    m_themeRow = makeTileRow(tr("Theme"), m_themeTiles, m_card);
    m_rowDivider = new ConfigurationDivider(m_card);
    m_windowRow = makeTileRow(tr("Recording window"), m_windowTiles, m_card);
    m_card->rows()->addWidget(m_themeRow);
    m_card->rows()->addWidget(m_rowDivider);
    m_card->rows()->addWidget(m_windowRow);

    // The divider belongs to the block, so it comes and goes together with the switch below it.
    m_alwaysShowBlock = new QWidget(m_card);
    auto* block = new QVBoxLayout(m_alwaysShowBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->addWidget(new ConfigurationDivider(m_alwaysShowBlock));
    auto* line = new QHBoxLayout();
    line->addWidget(new QLabel(tr("Always show"), m_alwaysShowBlock));
    line->addWidget(new InfoButton(
        tr("If enabled, the mini window will always be visible. Useful if you want to activate with your mouse."), 300,
        std::nullopt, m_alwaysShowBlock));
    line->addStretch(1);
    m_alwaysShowToggle = new ConfigurationToggle(false, m_alwaysShowBlock);
    m_alwaysShowToggle->setAccessibleName(tr("Always show"));
    // A screen reader lands on the switch itself, not on its frame.
    m_alwaysShowToggle->toggleSwitch()->setAccessibleName(tr("Always show"));
    line->addWidget(m_alwaysShowToggle);
    block->addLayout(line);
    m_card->rows()->addWidget(m_alwaysShowBlock);
    // Stops when the application's flag already has this value, so a change that syncAlwaysShow()
    // made to follow the flag is not written back to it. Without a getter, every change goes to
    // the setter.
    connect(m_alwaysShowToggle, &ConfigurationToggle::toggled, this, [this](bool on) {
        if (m_deps.alwaysShowMiniRecorder && m_deps.alwaysShowMiniRecorder() == on)
            return;
        if (m_deps.setAlwaysShowMiniRecorder)
            m_deps.setAlwaysShowMiniRecorder(on);
    });

    m_cardHeight.setDuration(kAnimationMs);
    m_cardHeight.setEasingCurve(TimingCurves::revealEaseOut());
    connect(&m_cardHeight, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_card->setContentClipHeight(value.toInt()); });
    // The block stays visible while the card shrinks and is hidden only at the end. The check
    // keeps it in place when the animation that ended was the growth towards Mini.
    connect(&m_cardHeight, &QVariantAnimation::finished, this, [this] {
        if (m_selection != RecordingWindowType::mini)
            m_alwaysShowBlock->hide();
    });

    // The application flips its flag on the same notification; read it once
    // every observer has run, so the highlight ends on the new value.
    m_deps.bus.addObserver(QString(notifications::toggleIsMinimized), this, [this](const Notification&) {
        QTimer::singleShot(0, this, &RecordingWindowSelectorView::syncSelection);
    });

    // The first state is set directly, without animation. m_syncedSelection is still false, so
    // updateTiles() highlights nothing until the view is first shown or a choice is made.
    m_selection = storedSelection();
    m_selectedTheme = storedTheme();
    m_alwaysShowBlock->setVisible(m_selection == RecordingWindowType::mini);
    m_card->setContentClipHeight(m_selection == RecordingWindowType::mini ? expandedHeight() : collapsedHeight());
    syncAlwaysShow();
    updateTiles();
}

// The enabled setting decides first: when it is false the answer is none, whatever isMinimized
// says. When it is true, isMinimized chooses between mini and classic, and a missing callback
// means classic.
RecordingWindowType RecordingWindowSelectorView::storedSelection() const
{
    if (!storedSetting::boolOr(m_deps.defaults, kRecordingViewEnabledKey, true))
        return RecordingWindowType::none;
    return m_deps.isMinimized && m_deps.isMinimized() ? RecordingWindowType::mini : RecordingWindowType::classic;
}

AppTheme RecordingWindowSelectorView::storedTheme() const
{
    return appThemeFromRawValue(m_deps.defaults.stringValue(QLatin1String(kAppThemeKey))).value_or(AppTheme::system);
}

void RecordingWindowSelectorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // This already repaints the tiles, but with the theme from before; the updateTiles() at the
    // end brings in the theme read on the next line.
    syncSelection();
    m_selectedTheme = storedTheme();
    m_syncedSelection = true;
    syncAlwaysShow();
    updateTiles();
}

void RecordingWindowSelectorView::syncSelection()
{
    setSelection(storedSelection());
}

void RecordingWindowSelectorView::syncAlwaysShow()
{
    // With no getter the switch shows as on.
    const bool on = m_deps.alwaysShowMiniRecorder ? m_deps.alwaysShowMiniRecorder() : true;
    if (m_alwaysShowToggle->value() != on)
        m_alwaysShowToggle->setValue(on);
}

// The setting is written before the notification goes out, so an observer that reads it finds the
// new value. Classic and Mini both store true and differ only in the notification's text: Mini
// stores true and posts "mini", None stores false and posts "none".
void RecordingWindowSelectorView::selectWindowType(RecordingWindowType type)
{
    setSelection(type);
    m_deps.defaults.setValue(QLatin1String(kRecordingViewEnabledKey), type != RecordingWindowType::none);
    m_deps.bus.post(QString(notifications::setRecordingWindowType), notificationObject(type));
    // Does not depend on a change, so clicking the tile that is already selected plays its ripple
    // again.
    if (type == RecordingWindowType::mini)
        m_miniWave->ripple(0.2, 0.05);
    else if (type == RecordingWindowType::classic)
        m_classicWave->ripple(0.2, 0.025);
}

void RecordingWindowSelectorView::selectTheme(AppTheme theme)
{
    m_selectedTheme = theme;
    m_syncedSelection = true;
    updateTiles();
    m_deps.defaults.setValue(QLatin1String(kAppThemeKey), rawValue(theme));
    m_deps.appearance.apply(theme);
}

// The only place that changes m_selection after construction. The highlight is refreshed every
// time, because the first call also turns m_syncedSelection on, even if the type stays the same.
void RecordingWindowSelectorView::setSelection(RecordingWindowType type)
{
    const bool changed = m_selection != type;
    m_selection = type;
    m_syncedSelection = true;
    updateTiles();
    if (changed)
        animateCard();
}

// Both arrays repeat the tile order of the constructor. With Mini selected, only index 1 of the
// window tiles matches; before the first sync none does.
void RecordingWindowSelectorView::updateTiles()
{
    const AppTheme themes[] = {AppTheme::system, AppTheme::light, AppTheme::dark};
    for (int index = 0; index < m_themeTiles.size(); ++index)
        m_themeTiles.at(index)->setSelected(m_syncedSelection && themes[index] == m_selectedTheme);
    const RecordingWindowType types[] = {RecordingWindowType::classic, RecordingWindowType::mini,
                                         RecordingWindowType::none};
    for (int index = 0; index < m_windowTiles.size(); ++index)
        m_windowTiles.at(index)->setSelected(m_syncedSelection && types[index] == m_selection);
    // Only the Mini pill has an "Always show"; hidden, it takes no clicks and
    // is not offered to screen readers.
    m_alwaysShowBlock->setEnabled(m_selection == RecordingWindowType::mini);
}

// Three widgets have two gaps between them. With heights of 50, 1 and 50 and a spacing of 10 this
// gives 101 + 20 = 121.
int RecordingWindowSelectorView::collapsedHeight() const
{
    const int spacing = m_card->rows()->spacing();
    return m_themeRow->sizeHint().height() + m_rowDivider->sizeHint().height() + m_windowRow->sizeHint().height() +
           2 * spacing;
}

// The block brings one more gap: from 121, a block of 40 with a spacing of 10 gives 171.
int RecordingWindowSelectorView::expandedHeight() const
{
    return collapsedHeight() + m_card->rows()->spacing() + m_alwaysShowBlock->sizeHint().height();
}

void RecordingWindowSelectorView::animateCard()
{
    const bool mini = m_selection == RecordingWindowType::mini;
    // Has to be visible before the card grows, or the growing clip would uncover empty space.
    // Hiding it again is left to the animation's finished handler.
    if (mini)
        m_alwaysShowBlock->show();
    // start() does nothing on an animation that is already running, so a quick second choice needs
    // the stop to begin anew.
    m_cardHeight.stop();
    m_cardHeight.setStartValue(mini ? collapsedHeight() : expandedHeight());
    m_cardHeight.setEndValue(mini ? expandedHeight() : collapsedHeight());
    m_cardHeight.start();
}

// False as soon as another type is chosen, even while the block is still visible in the shrinking
// card.
bool RecordingWindowSelectorView::isAlwaysShowAvailable() const
{
    return m_selection == RecordingWindowType::mini && m_alwaysShowBlock->isEnabled() && !m_alwaysShowBlock->isHidden();
}

// value() returns a null pointer for an index outside the list.
SelectionTile* RecordingWindowSelectorView::windowTile(RecordingWindowType type) const
{
    return m_windowTiles.value(int(type));
}

SelectionTile* RecordingWindowSelectorView::themeTile(AppTheme theme) const
{
    return m_themeTiles.value(int(theme));
}

} // namespace velm
