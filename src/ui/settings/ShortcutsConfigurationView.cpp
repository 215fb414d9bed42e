/*
 * Builds the card of shortcut rows and the tip below it. The constructor turns a fixed table into
 * labels and recorders and keeps the widgets of each row in m_rows, in table order; the later
 * methods walk that list. A row is hidden, not removed, when too few modes exist, so its recorder
 * can still be found by name. Recording itself is left to the capsules and the shortcut manager
 * they share.
 */
#include "ui/settings/ShortcutsConfigurationView.h"

#include "ui/settings/ConfigurationToggle.h"
#include "ui/settings/GlobeKeyActionTip.h"
#include "ui/settings/SettingsCard.h"
#include "ui/settings/ShortcutCapsule.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velm {

namespace {

struct RowText {
    VLKeyboardShortcutName name;
    const char* title;
    const char* help;
};

} // namespace

// setModeCount() comes last, as it looks through the finished m_rows. Every recorder keeps a
// reference to `shortcuts`, which therefore has to outlive this view.
ShortcutsConfigurationView::ShortcutsConfigurationView(ShortcutManager& shortcuts, GlobeKeyActions& globeKey,
                                                       int modeCount, QWidget* parent)
    : WidgetBase(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SettingsCardTitle(tr("Keyboard Shortcuts"), {}, this));
    m_card = new SettingsCard(18, std::nullopt, this);
    column->addWidget(m_card);

    // QT_TR_NOOP only marks the literals for translation; the lookup is the tr() in the loop
    // below.
    const RowText texts[] = {
        {VLKeyboardShortcutName::pushToTalk, QT_TR_NOOP("Push to Talk"),
         QT_TR_NOOP("Hold to record, release when done")},
        {VLKeyboardShortcutName::toggleRecording, QT_TR_NOOP("Toggle Recording"),
         QT_TR_NOOP("Starts and stops recordings")},
        {VLKeyboardShortcutName::clickToTalk, QT_TR_NOOP("Mouse shortcut"),
         QT_TR_NOOP("Tap to toggle, or hold and release when done")},
        {VLKeyboardShortcutName::changeMode, QT_TR_NOOP("Change mode"), QT_TR_NOOP("Activates the mode switcher")},
        {VLKeyboardShortcutName::cancelRecording, QT_TR_NOOP("Cancel Recording"),
         QT_TR_NOOP("Discards the active recording")},
    };
    for (const RowText& text : texts) {
        Row entry;
        // No divider above the first row: five rows get four dividers, and the first entry's
        // dividerBefore stays null.
        if (!m_rows.isEmpty()) {
            entry.dividerBefore = new ConfigurationDivider(m_card);
            m_card->rows()->addWidget(entry.dividerBefore);
        }
        entry.row = new QWidget(m_card);
        auto* line = new QHBoxLayout(entry.row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* words = new QVBoxLayout();
        words->setSpacing(2);
        auto* title = new QLabel(tr(text.title), entry.row);
        auto* help = new QLabel(tr(text.help), entry.row);
        QFont helpFont = help->font();
        helpFont.setPixelSize(11);
        help->setFont(helpFont);
        // Faded, yet in the ink of whichever appearance is in force.
        auto* fade = new QGraphicsOpacityEffect(help);
        fade->setOpacity(0.9);
        help->setGraphicsEffect(fade);
        words->addWidget(title);
        words->addWidget(help);
        line->addLayout(words);
        line->addStretch(1);
        entry.capsule = new ShortcutCapsule(shortcuts, text.name, tr(text.title), entry.row);
        line->addWidget(entry.capsule);
        m_card->rows()->addWidget(entry.row);
        m_rows.append(entry);
    }
    m_tip = new GlobeKeyActionTip(shortcuts, globeKey, this);
    column->addWidget(m_tip);
    setModeCount(modeCount);
}

void ShortcutsConfigurationView::setModeCount(int count)
{
    for (const Row& entry : std::as_const(m_rows)) {
        if (entry.capsule->name() != VLKeyboardShortcutName::changeMode)
            continue;
        // The divider goes with its row, or two lines would meet above Cancel Recording: with one
        // mode, four rows and three dividers remain.
        entry.row->setVisible(count >= 2);
        if (entry.dividerBefore)
            entry.dividerBefore->setVisible(count >= 2);
    }
}

int ShortcutsConfigurationView::visibleRowCount() const
{
    // isHidden() reports an explicit hide; isVisible() would be false for every row until the
    // window is shown.
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const Row& entry) { return !entry.row->isHidden(); }));
}

// Compares with the name each recorder holds now; null when none has `name`.
ShortcutCapsule* ShortcutsConfigurationView::capsule(const VLKeyboardShortcutName& name) const
{
    for (const Row& entry : m_rows)
        if (entry.capsule->name() == name)
            return entry.capsule;
    return nullptr;
}

} // namespace velm
