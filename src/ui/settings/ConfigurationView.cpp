/*
 * Builds the configuration page in its constructor: recording window selector, shortcuts,
 * application group and a card that asks for another tab. Each switch first writes its setting to
 * the defaults, then calls an optional hook or posts a notification. Retention works differently:
 * the picker and m_retention keep each other in step through signals, and the confirming phase
 * opens a box that ends in confirm or cancel. showEvent reloads the retention, so the page catches
 * up each time it is shown.
 */
#include "ui/settings/ConfigurationView.h"

#include "ui/kit/HoverTooltip.h"
#include "ui/kit/InfoButton.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/QuestionBox.h"
#include "ui/kit/SecondaryButtonStyle.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/VelmoToggleSwitch.h"
#include "ui/pickers/VelmoPicker.h"
#include "ui/settings/ConfigurationToggle.h"
#include "ui/settings/RecordingWindowSelectorView.h"
#include "ui/settings/SettingOptionTables.h"
#include "ui/settings/SettingsCard.h"
#include "ui/settings/SettingsScrollView.h"
#include "ui/settings/ShortcutsConfigurationView.h"
#include "ui/settings/StoredSettingValues.h"
#include "ui/settings/TopBar.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include "ui/kit/WidgetBase.h"

#include <memory>

namespace velm {

namespace {

/// A row: the title, an info button with the help text (when there is
/// one), a flexible gap and the control.
QWidget* settingsRow(const QString& title, const QString& help, QWidget* control, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new QLabel(title, row));
    // Stays null without help text, which is why both later uses test it.
    InfoButton* info = help.isEmpty() ? nullptr : new InfoButton(help, 300, std::nullopt, row);
    if (info)
        line->addWidget(info);
    line->addStretch(1);
    // Callers may build the control without a parent; from here on the row owns it.
    control->setParent(row);
    line->addWidget(control);
    // The control is built before its row; Tab still reaches the info
    // button beside the title first, as the row reads.
    if (info)
        QWidget::setTabOrder(info, control);
    // A name the caller has already set is kept, as with the retention picker; otherwise the row's
    // title serves.
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(title);
    // A screen reader lands on the switch itself, not on its frame.
    if (auto* toggle = qobject_cast<ConfigurationToggle*>(control))
        toggle->toggleSwitch()->setAccessibleName(control->accessibleName());
    return row;
}

/// The chevron at the end of the advanced-settings card.
class ChevronSymbol final : public WidgetBase {
public:
    explicit ChevronSymbol(QWidget* parent) : WidgetBase(parent) { setFixedSize(12, 12); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolIcons::paint(painter, QRectF(rect()), QStringLiteral("chevron.right"),
                           palette().color(QPalette::WindowText));
    }
};

/// A card that reports a click anywhere on it; Tab reaches it (with a
/// ring), Space or Return presses it, and a screen reader sees a button.
class ClickableCard final : public SettingsCard {
public:
    // Used for both the card's corners and the focus ring, so that the ring follows the card's
    // outline.
    static constexpr qreal kRadius = 18;

    ClickableCard(std::function<void()> onClick, QWidget* parent)
        : SettingsCard(kRadius, std::nullopt, parent), m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        // Tab can focus the card, but a mouse click does not, so clicking leaves the focus where
        // it was.
        setFocusPolicy(Qt::TabFocus);
        KitFocusRing::attach(this, kRadius);
        registerAccessibility();
    }

    // The one way in for mouse, keyboard and screen reader, so all three do the same; an empty
    // callback does nothing.
    void press()
    {
        if (m_onClick)
            m_onClick();
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Letting go outside the card does nothing, so a click can be abandoned by dragging off
        // it.
        if (rect().contains(event->position().toPoint()))
            press();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if (event->modifiers() == Qt::NoModifier &&
            (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
            press();
            return;
        }
        // Other keys, and combinations such as Shift+Space, go on to the base class instead of
        // being swallowed here.
        SettingsCard::keyPressEvent(event);
    }

private:
    // Reports the card as a button and puts a press action ahead of the inherited ones, so
    // assistive tools can trigger it without a simulated click.
    class Accessible final : public QAccessibleWidget {
    public:
        explicit Accessible(ClickableCard* card) : QAccessibleWidget(card, QAccessible::Button) {}
        QStringList actionNames() const override
        {
            return QStringList{pressAction()} + QAccessibleWidget::actionNames();
        }
        void doAction(const QString& action) override
        {
            // The cast holds because the constructor accepts nothing but a ClickableCard.
            if (action == pressAction())
                static_cast<ClickableCard*>(widget())->press();
            else
                QAccessibleWidget::doAction(action);
        }
    };
    static void registerAccessibility()
    {
        // Without Q_OBJECT the card is asked for as a SettingsCard; other
        // cards get the default.
        static const bool registered = [] {
            KitAccessibility::registerInterface(SettingsCard::staticMetaObject.className(),
                                                [](QObject* object) -> QAccessibleInterface* {
                                                    // qobject_cast needs Q_OBJECT, which this class
                                                    // lacks, so the run-time type has to tell it from
                                                    // other settings cards.
                                                    auto* card = dynamic_cast<ClickableCard*>(object);
                                                    return card ? new Accessible(card) : nullptr;
                                                });
            return true;
        }();
        Q_UNUSED(registered);
    }

    std::function<void()> m_onClick;
};

} // namespace

// The argument is moved into m_deps and m_retention is then built from m_deps, not from the
// emptied argument. Members are initialised in declaration order, so m_deps must stay declared
// ahead of m_retention.
ConfigurationView::ConfigurationView(Dependencies dependencies, QWidget* parent)
    : SettingsPage(parent), m_deps(std::move(dependencies)),
      m_retention({m_deps.defaults, m_deps.retention, m_deps.retentionPolicy})
{
    setObjectName(QStringLiteral("ConfigurationView"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_scroll = new SettingsScrollView({16, 16, 20, 550}, true, this);
    stack->addWidget(m_scroll);
    QWidget* column = m_scroll->columnWidget();

    m_selector = new RecordingWindowSelectorView({m_deps.defaults, m_deps.bus, m_deps.appearance, m_deps.isMinimized,
                                                  m_deps.alwaysShowMiniRecorder, m_deps.setAlwaysShowMiniRecorder},
                                                 column);
    m_scroll->column()->addWidget(m_selector);
    m_scroll->column()->addSpacing(10);
    m_shortcuts = new ShortcutsConfigurationView(m_deps.shortcuts, m_deps.globeKey, m_deps.modeCount, column);
    m_scroll->column()->addWidget(m_shortcuts);
    m_scroll->column()->addSpacing(10);
    m_scroll->column()->addWidget(buildApplicationGroup(column));
    m_scroll->column()->addSpacing(8);

    // The card does not switch pages itself; it emits tabRequested and leaves the change to
    // whoever is connected.
    m_advancedCard = new ClickableCard([this] { emit tabRequested(SettingsViewTab::advConfiguration); }, column);
    m_advancedCard->setAccessibleName(tr("Advanced settings"));
    auto* advanced = new QWidget(m_advancedCard);
    auto* advancedLine = new QHBoxLayout(advanced);
    advancedLine->setContentsMargins(0, 0, 0, 0);
    auto* advancedTitle = new QLabel(tr("Advanced settings"), advanced);
    // The card itself is the button of that name.
    KitAccessibility::setDecorative(advancedTitle);
    advancedLine->addWidget(advancedTitle);
    advancedLine->addStretch(1);
    advancedLine->addWidget(new ChevronSymbol(advanced));
    m_advancedCard->rows()->addWidget(advanced);
    m_scroll->column()->addWidget(m_advancedCard);
    // Takes up spare height at the bottom, so the cards stay together at the top of a tall window.
    m_scroll->column()->addStretch(1);

    // Not part of the stack layout. As a sibling created after the scroll view it is drawn above
    // it.
    m_topBar = new TopBar(title(), {}, false, this);
    // The factory may be unset or return null. A placeholder of zero width then fills the slot, so
    // setTrailing is given a widget either way.
    QWidget* microphone = m_deps.microphoneButton ? m_deps.microphoneButton(m_topBar) : nullptr;
    if (!microphone) {
        microphone = new QWidget(m_topBar);
        microphone->setObjectName(QStringLiteral("AudioDeviceButtonSlot"));
        microphone->setFixedSize(0, 28);
    }
    m_topBar->setTrailing(microphone);
}

QString ConfigurationView::title() const
{
    return tr("Configuration");
}

// Creates the rows in the order they are shown and returns the group for the caller to place.
// Signals are connected after each switch has its stored value, so building the page writes
// nothing back to the defaults.
QWidget* ConfigurationView::buildApplicationGroup(QWidget* parent)
{
    auto* group = new SettingsGroup(tr("Application"), {}, parent);
    SettingsCard* card = group->card();
    QVBoxLayout* rows = group->rows();

    // Without a configured feed both update rows and their dividers are left out, and
    // m_checkForUpdates and m_autoUpdates are not assigned here; code that uses them has to allow
    // for that.
    if (m_deps.updateFeedConfigured) {
        m_checkForUpdates = new QPushButton(tr("Check for Updates..."));
        QFont buttonFont = m_checkForUpdates->font();
        buttonFont.setPixelSize(11);
        m_checkForUpdates->setFont(buttonFont);
        SecondaryButtonStyle::apply(m_checkForUpdates);
        connect(m_checkForUpdates, &QPushButton::clicked, this, [this] {
            // Tested at the moment of the click, so a missing hook makes the button do nothing
            // instead of throwing from an empty function.
            if (m_deps.checkForUpdates)
                m_deps.checkForUpdates();
        });
        rows->addWidget(settingsRow(tr("Update application"), {}, m_checkForUpdates, card));
        rows->addWidget(new ConfigurationDivider(card));

        m_autoUpdates =
            new ConfigurationToggle(storedSetting::boolOr(m_deps.defaults, kAutomaticUpdateChecksKey, true));
        connect(m_autoUpdates, &ConfigurationToggle::toggled, this, [this](bool on) {
            // Stored before the hook runs, so a hook that reads the defaults finds the new value.
            m_deps.defaults.setValue(QLatin1String(kAutomaticUpdateChecksKey), on);
            if (m_deps.setAutomaticUpdateChecks)
                m_deps.setAutomaticUpdateChecks(on);
        });
        rows->addWidget(
            settingsRow(tr("Automatically check for updates"),
                        tr("If enabled, Velmorandine will automatically check for updates every three hours"),
                        m_autoUpdates, card));
        rows->addWidget(new ConfigurationDivider(card));
    }

    m_launchOnLogin = new ConfigurationToggle(storedSetting::boolOr(m_deps.defaults, kLaunchOnLoginKey, false));
    // Has a method of its own because the system may not follow the choice, and the switch must
    // then be set back.
    connect(m_launchOnLogin, &ConfigurationToggle::toggled, this, &ConfigurationView::launchOnLoginChanged);
    rows->addWidget(settingsRow(tr("Launch on login"), tr("If enabled, the Application will start when you log in."),
                                m_launchOnLogin, card));
    rows->addWidget(new ConfigurationDivider(card));

    m_errorLogging = new ConfigurationToggle(storedSetting::boolOr(m_deps.defaults, kErrorLoggingEnabledKey, false));
    connect(m_errorLogging, &ConfigurationToggle::toggled, this, [this](bool on) {
        // The notification is posted with its name alone and carries no value, so the setting has
        // to be stored before listeners are told to look.
        m_deps.defaults.setValue(QLatin1String(kErrorLoggingEnabledKey), on);
        m_deps.bus.post(QString(notifications::toggleErrorTracking));
    });
    rows->addWidget(settingsRow(
        tr("Error logging"),
        tr("If enabled, errors you encounter are recorded as reports in ~/.local/state/velmorandine/crash-reports "
           "to help with fixing the issue. Nothing is sent anywhere. Your recordings, transcripts and other content "
           "are not included."),
        m_errorLogging, card));
    rows->addWidget(new ConfigurationDivider(card));

    // buildRetentionPicker runs as an argument here and connects signals that lead to showStatus,
    // which uses m_status, created further down. The retention must therefore not be loaded during
    // this method; showEvent does that later.
    QWidget* retentionRow = settingsRow(
        tr("Keep recordings for"),
        tr("Sets the length of time that recording files are kept on disk. Older recordings will be automatically "
           "deleted."),
        buildRetentionPicker(card), card);
    retentionRow->layout()->setContentsMargins(0, 4, 0, 0);
    rows->addWidget(retentionRow);

    // Shared by the login switch and the retention model, so the latest message replaces the one
    // before, whichever of them set it.
    m_status = new QLabel(card);
    m_status->setWordWrap(true);
    m_status->setObjectName(QStringLiteral("ConfigurationStatusMessage"));
    QPalette statusPalette = m_status->palette();
    statusPalette.setColor(QPalette::WindowText, QColor(255, 149, 0));
    m_status->setPalette(statusPalette);
    m_status->hide();
    rows->addWidget(m_status);
    return group;
}

// Creates the picker and ties it to m_retention in both directions: a user's selection goes to
// choose, and the model's signals come back to updateRetentionPicker, the status label or the
// confirmation box.
QWidget* ConfigurationView::buildRetentionPicker(QWidget* parent)
{
    m_retentionPicker = new VelmoPicker(QStringLiteral("VelmoPickerPanel-recordingRetention"), m_retention.options(),
                                        m_retention.selection(), parent);
    m_retentionPicker->setAccessibleName(tr("Keep recordings for"));
    // Options travel as doubles inside QVariant. The same function labels the closed picker and
    // the rows of its panel, so both show an option in the same words.
    const auto label = [](const QVariant& option) { return RecordingRetentionOption::labelOf(option.toDouble()); };
    m_retentionPicker->setLabelText(label);
    m_retentionPicker->rows().row = textRowPainter(label);
    m_retentionPicker->setLabelStyleOn(true);
    m_retentionPicker->setLabelWidth(125);
    m_retentionPicker->setPanelWidth(160);
    m_retentionPicker->setPanelHeight(std::nullopt);
    m_retentionPicker->setPanelAlignment(Qt::AlignTrailing);
    m_retentionPicker->setSearchable(false);
    m_retentionPicker->setSwallowsDismissalClicks(false);

    connect(m_retentionPicker, &VelmoPicker::selectionChanged, this, [this](const QVariant& selection) {
        // Stops an echo: when the model moves to 30, updateRetentionPicker selects 30 and this
        // handler runs again, but the values now match and choose is not called a second time.
        if (selection.toDouble() != m_retention.selection())
            m_retention.choose(selection.toDouble());
    });
    connect(&m_retention, &RetentionChoiceModel::selectionChanged, this, &ConfigurationView::updateRetentionPicker);
    // Selection and enabled state share one handler, which sets the whole picker from the model,
    // so the order in which the two signals arrive does not matter.
    connect(&m_retention, &RetentionChoiceModel::pickerEnabledChanged, this, &ConfigurationView::updateRetentionPicker);
    connect(&m_retention, &RetentionChoiceModel::messageChanged, this, [this] { showStatus(m_retention.message()); });
    connect(&m_retention, &RetentionChoiceModel::phaseChanged, this, [this](RetentionChoiceModel::Phase phase) {
        // Only entering the confirming phase opens the box; the other phases need nothing from
        // this handler.
        if (phase == RetentionChoiceModel::Phase::confirming)
            showRetentionAlert();
    });
    return m_retentionPicker;
}

// Copies the model's present state into the picker. It may run any number of times, as it compares
// before selecting and replaces the tooltip instead of adding another.
void ConfigurationView::updateRetentionPicker()
{
    // Options go in before the selection, so that a newly offered value is already in the list
    // when it is selected.
    m_retentionPicker->setOptions(m_retention.options());
    // The null test matters for a retention of 0: an unset QVariant also converts to 0, so
    // comparing numbers alone would take an empty picker for one that already shows it.
    if (m_retentionPicker->selection().toDouble() != m_retention.selection() || m_retentionPicker->selection().isNull())
        m_retentionPicker->setSelection(m_retention.selection());
    m_retentionPicker->setEnabled(m_retention.pickerEnabled());
    // The card's text is fixed when it is attached, so a new organization name needs a new card.
    // Removing the old one first keeps cards from piling up, and clearing the pointer keeps the
    // next call from deleting it twice.
    delete m_retentionTooltip;
    m_retentionTooltip = nullptr;
    if (m_retention.isManaged() && !m_retention.organizationName().isEmpty()) {
        m_retentionTooltip = HoverTooltip::attachCard(
            m_retentionPicker, tr("Managed by %1").arg(m_retention.organizationName()),
            tr("Your organization has set a recording retention policy that cannot be changed."),
            HoverTooltipPlacement::above, QStringLiteral("SettingsWindow"), 2);
    }
}

void ConfigurationView::showEvent(QShowEvent* event)
{
    SettingsPage::showEvent(event);
    m_retention.load();
    // Called directly as well as through the signals, so the picker is right even when load finds
    // nothing changed and emits none.
    updateRetentionPicker();
}

void ConfigurationView::showRetentionAlert()
{
    if (m_retentionAlert)
        m_retentionAlert->close();
    // Only "Continue" deletes; any other way out (Cancel, Escape, closing)
    // keeps the stored retention.
    auto confirmed = std::make_shared<bool>(false);
    // The flag is held by a shared pointer because both callbacks need it and may run after this
    // function's own variables are gone.
    QMessageBox* box = askBeforeDestroying(this, tr("Delete Recordings"), m_retention.confirmationText(),
                                           tr("Continue"), [this, confirmed] {
                                               *confirmed = true;
                                               m_retention.confirm();
                                           });
    box->setObjectName(QStringLiteral("RetentionConfirmation"));
    // finished is also emitted when the box closes through Continue; the flag keeps cancel from
    // following confirm in that case.
    connect(box, &QMessageBox::finished, this, [this, confirmed] {
        if (!*confirmed)
            m_retention.cancel();
    });
    m_retentionAlert = box;
}

// Stores the choice, asks the system to apply it, then checks what took effect. Without a way to
// ask, the choice itself is taken to be in force.
void ConfigurationView::launchOnLoginChanged(bool on)
{
    m_deps.defaults.setValue(QLatin1String(kLaunchOnLoginKey), on);
    if (m_deps.setLaunchOnLogin)
        m_deps.setLaunchOnLogin(on);
    // The switch shows what is in force, and says so when that is not the choice.
    const bool inForce = m_deps.isLaunchOnLoginEnabled ? m_deps.isLaunchOnLoginEnabled() : on;
    if (inForce != on) {
        // Blocks the toggle's forwarded signal while the switch is set back. Otherwise a failed
        // change to on would call this method again with off, overwriting the stored choice and
        // calling setLaunchOnLogin a second time.
        const QSignalBlocker quiet(m_launchOnLogin);
        m_launchOnLogin->setValue(inForce);
        showStatus(on ? tr("Velmorandine could not add itself to the programs started at login.")
                      : tr("Velmorandine could not remove itself from the programs started at login."));
        return;
    }
    // Success clears the label, so a failure message from an earlier attempt does not linger.
    showStatus({});
}

void ConfigurationView::showStatus(const QString& text)
{
    m_status->setText(text);
    // Hidden when empty, so the label takes no room in the card.
    m_status->setVisible(!text.isEmpty());
}

} // namespace velm
