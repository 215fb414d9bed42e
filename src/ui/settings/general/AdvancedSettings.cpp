/*
 * Builds a scrolling settings page from titled groups of rows and ties the controls to stored
 * values or to callbacks handed in by the owner. The constructor runs the build methods in the
 * order the groups appear; each takes a card from group() and fills it through addRow(), which
 * records the rows and dividers by key. Switches made by storedToggle() write to the user
 * defaults, while file sync, experimental models and the folder move go through m_deps.
 * updateDependentRows() and refreshFileSync() work on widgets made by the build methods, so they
 * run last in the constructor and again on later changes.
 */
#include "ui/settings/general/AdvancedSettings.h"

#include "ui/kit/FolderSelectionView.h"
#include "ui/kit/InfoButton.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/TabOrder.h"
#include "ui/kit/SFCircleProgress.h"
#include "ui/kit/VelmoToggleSwitch.h"
#include "ui/pickers/PickerRowTag.h"
#include "ui/pickers/PickerRows.h"
#include "ui/pickers/VelmoPicker.h"
#include "ui/settings/ConfigurationToggle.h"
#include "ui/settings/SettingOptionTables.h"
#include "ui/settings/SettingsCard.h"
#include "ui/settings/SettingsScrollView.h"
#include "ui/settings/StoredSettingValues.h"
#include "ui/settings/TopBar.h"
#include "ui/settings/general/AppFolderMove.h"
#include "util/UserDefaults.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace velm {

namespace {

// One clipboard choice as the user reads it: the title labels the picker and its rows, the
// description fills the row's tooltip.
struct ClipboardBehaviourText {
    QString title;
    QString description;
};

// Keyed by the stored value. Besides giving the texts, the table decides which values the
// clipboard picker may write: a selection missing from it is not stored.
const QHash<QString, ClipboardBehaviourText>& clipboardBehaviourTable()
{
    // Filled on the first call and then kept, so the texts stay in the language that was active at
    // that moment.
    static const QHash<QString, ClipboardBehaviourText> table{
        {QStringLiteral("bypass"),
         {AdvancedSettings::tr("Keep what I have copied"),
          AdvancedSettings::tr("What you had copied goes back on your clipboard once the dictation is pasted.")}},
        {QStringLiteral("default"),
         {AdvancedSettings::tr("Replace with dictation"),
          AdvancedSettings::tr("The dictation stays on your clipboard. What you had copied is gone.")}},
    };
    return table;
}

// A QHash has no dependable order, so the order of the picker's rows is kept here. A value added
// here also needs an entry in the table, or its row shows the bare stored text and picking it
// stores nothing.
const QStringList& clipboardBehaviourOrder()
{
    static const QStringList order{QStringLiteral("bypass"), QStringLiteral("default")};
    return order;
}

/// Two help paragraphs as one text.
QString helpParagraphs(const QString& first, const QString& second)
{
    return first + QStringLiteral("\n\n") + second;
}

} // namespace

// The dependencies hold references to the defaults and to the folder move, so both objects must
// outlive the page. The connections use the page as context and end with it.
AdvancedSettings::AdvancedSettings(Dependencies dependencies, QWidget* parent)
    : SettingsPage(parent), m_deps(std::move(dependencies))
{
    setObjectName(QStringLiteral("AdvancedSettings"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_scroll = new SettingsScrollView({16, 16, 20, 550}, true, this);
    stack->addWidget(m_scroll);
    QWidget* column = m_scroll->columnWidget();
    buildApplication(column);
    buildVoiceModel(column);
    buildAudioProcessing(column);
    buildFolder(column);
    buildTextInput(column);
    // Two tests are needed: calling an empty std::function throws, and a callback that is set may
    // still return null. In either case the column goes on without this section.
    if (m_deps.agentPlugins)
        m_agents = m_deps.agentPlugins(column);
    if (m_agents)
        m_scroll->column()->addWidget(m_agents);
    buildModels(column);
    m_scroll->column()->addStretch(1);

    m_topBar = new TopBar(title(), {}, true, this);
    connect(m_topBar, &TopBar::backRequested, this, [this] { emit tabRequested(SettingsViewTab::configuration); });
    // The same two cases as for the agent section, but here a zero-width widget takes the place of
    // the button, so the bar is given a trailing widget either way.
    QWidget* microphone = m_deps.microphoneButton ? m_deps.microphoneButton(m_topBar) : nullptr;
    if (!microphone) {
        microphone = new QWidget(m_topBar);
        microphone->setObjectName(QStringLiteral("AudioDeviceButtonSlot"));
        microphone->setFixedSize(0, 28);
    }
    m_topBar->setTrailing(microphone);
    // The bar floats over the content made before it; Tab reads it first.
    TabOrder::arrange(QList<QWidget*>{m_scroll} + TabOrder::chainOf(m_topBar) + TabOrder::chainOf(m_scroll).mid(1));

    connect(&m_deps.folderMove, &AppFolderMove::refused, this, &AdvancedSettings::showRefusal);
    // The chooser is locked for as long as a move runs, so a second folder cannot be picked there
    // meanwhile. The status label shares the same flag: text and visible while moving, empty and
    // hidden afterwards.
    connect(&m_deps.folderMove, &AppFolderMove::movingChanged, this, [this](bool moving) {
        m_folderChooser->setEnabled(!moving);
        m_folderStatus->setText(moving ? tr("Moving the velmorandine folder...") : QString());
        m_folderStatus->setVisible(moving);
    });
    // The path is read again from appFolder and not taken from the picked folder, so the label
    // shows what the callback reports.
    connect(&m_deps.folderMove, &AppFolderMove::finished, this, [this] {
        m_folderPath->setText(QDir::toNativeSeparators(m_deps.appFolder ? m_deps.appFolder() : QString()));
    });
    // These two switches govern other rows. The handler ignores the value passed to it and reads
    // both keys again, so one function serves either change.
    for (const char* key : {kRecordingViewEnabledKey, kAutoPasteEnabledKey})
        m_deps.defaults.observe(QLatin1String(key), this, [this](const QVariant&) { updateDependentRows(); });
    // Sets the starting state. The call looks up rows by key, and refreshFileSync() below touches
    // the sync controls, so neither can move above the build methods.
    updateDependentRows();
    refreshFileSync();
}

QString AdvancedSettings::title() const
{
    return tr("Advanced settings");
}

QString AdvancedSettings::clipboardTitle(const QString& stored)
{
    const auto it = clipboardBehaviourTable().constFind(stored);
    return it == clipboardBehaviourTable().cend() ? stored : it->title;
}

// Unlike the title, an unknown value gives an empty text here, since the raw value would explain
// nothing.
QString AdvancedSettings::clipboardDescription(const QString& stored)
{
    const auto it = clipboardBehaviourTable().constFind(stored);
    return it == clipboardBehaviourTable().cend() ? QString() : it->description;
}

// Falls back to the default row in two cases: the stored value cannot be read as seconds, or it
// can but no row has that duration. It only reads, so the odd value stays stored.
int AdvancedSettings::shownDelayRow(const UserDefaults& defaults)
{
    const auto seconds = storedSetting::toSeconds(defaults.value(QLatin1String(TimeDelay::kStorageKey)));
    if (!seconds)
        return TimeDelay::kDefaultRow;
    return TimeDelay::rowOf(*seconds).value_or(TimeDelay::kDefaultRow);
}

// Finds the switches registered by storedToggle() and buildModels(), and gives null for any other
// key. The file sync switch is not among them; it has its own accessor.
ConfigurationToggle* AdvancedSettings::toggle(const QString& key) const
{
    return m_toggles.value(key);
}

// Gives the whole row, with title and help button, for a key passed to addRow(), or null for an
// unknown key.
QWidget* AdvancedSettings::row(const QString& key) const
{
    return m_rows.value(key);
}

// Makes an empty titled card and appends it to the scrolling column below a gap of 8. The caller
// gets the card's row layout through `rows` and passes it on to addRow().
QWidget* AdvancedSettings::group(const QString& title, QWidget* parent, QVBoxLayout*& rows)
{
    auto* group = new SettingsGroup(title, {}, parent);
    rows = group->rows();
    m_scroll->column()->addSpacing(8);
    m_scroll->column()->addWidget(group);
    return group;
}

// Lays out title, help button and control in one line and files the row under `key`. `rows` must
// already belong to a widget, because that widget becomes the parent of the row. The first row of
// a group passes false for `divider`, so no line is drawn at the top of the card.
QWidget* AdvancedSettings::addRow(QVBoxLayout* rows, const QString& key, const QString& title, const QString& help,
                                  QWidget* control, bool divider)
{
    QWidget* card = rows->parentWidget();
    if (divider) {
        auto* line = new ConfigurationDivider(card);
        rows->addWidget(line);
        // Filed under the key of the row below the line, so that the two can be hidden together.
        m_dividers.insert(key, line);
    }
    auto* row = new QWidget(card);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    if (!title.isEmpty())
        line->addWidget(new QLabel(title, row));
    InfoButton* info = nullptr;
    // Help is shown only beside a title. A row without one has to bring its own help button inside
    // the control, as the folder row does.
    if (!help.isEmpty() && !title.isEmpty()) {
        info = new InfoButton(help, 300, std::nullopt, row);
        line->addWidget(info);
    }
    // Controls arrive without a parent or as children of the column. From here the row owns them
    // and deletes them with itself.
    control->setParent(row);
    // Pickers are made before their row; Tab reads the row left to right.
    if (info)
        TabOrder::arrange(TabOrder::chainOf(info) + TabOrder::chainOf(control));
    if (title.isEmpty()) {
        // A row without a title is all control (the folder path and its chooser).
        line->addWidget(control, 1);
    } else {
        // The stretch takes the spare width and pushes the control to the far edge of the card.
        line->addStretch(1);
        line->addWidget(control);
    }
    // A name the caller has set wins; the row's title is only the fallback.
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(title);
    // The toggle wraps an inner switch, which needs the same name for assistive tools. The cast
    // fails for a switch packed in a badge box, so withExperimentalBadge() sets the names itself.
    if (auto* toggle = qobject_cast<ConfigurationToggle*>(control))
        toggle->toggleSwitch()->setAccessibleName(control->accessibleName());
    rows->addWidget(row);
    m_rows.insert(key, row);
    return row;
}

// `fallback` only decides what is shown while no usable value is stored. Nothing is written when
// the page is built: the connection to the defaults is made after the switch has its first value.
// The new switch has no parent until addRow() or a badge box takes it.
ConfigurationToggle* AdvancedSettings::storedToggle(const QString& key, bool fallback)
{
    // The Latin-1 copy of the key is a temporary that lives until the end of this statement, long
    // enough for the call. Keys must therefore be plain Latin-1 text.
    auto* toggle = new ConfigurationToggle(storedSetting::boolOr(m_deps.defaults, key.toLatin1().constData(), fallback));
    // The key is captured by value, because the reference passed in may be gone by the time the
    // user clicks.
    connect(toggle, &ConfigurationToggle::toggled, this, [this, key](bool on) { m_deps.defaults.setValue(key, on); });
    m_toggles.insert(key, toggle);
    return toggle;
}

/// A switch with the experimental badge before it, the badge following the value.
static QWidget* withExperimentalBadge(ConfigurationToggle* toggle, const QString& name)
{
    // Made without a parent; addRow() takes it into the row.
    auto* box = new QWidget;
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto* badge = new ExperimentalFeatureIcon(toggle->value(), box);
    line->addWidget(badge);
    toggle->setParent(box);
    line->addWidget(toggle);
    // The name goes on the box, the toggle and the inner switch, as addRow() sees only the box and
    // cannot reach the other two.
    box->setAccessibleName(name);
    toggle->setAccessibleName(name);
    toggle->toggleSwitch()->setAccessibleName(name);
    QObject::connect(toggle, &ConfigurationToggle::toggled, badge, &ExperimentalFeatureIcon::setOn);
    return box;
}

void AdvancedSettings::buildApplication(QWidget* column)
{
    QVBoxLayout* rows = nullptr;
    group(tr("Application"), column, rows);
    // A tray program has no dock entry here, so "showApplicationInDock" has no row.
    addRow(rows, QLatin1String(kMenubarClickStartsRecordingKey), tr("Start Recording on Tray Icon Click"),
           tr("If enabled, left clicking the tray icon will start a new recording"),
           storedToggle(QLatin1String(kMenubarClickStartsRecordingKey), false), false);
    addRow(rows, QLatin1String(kCloseRecordingViewEnabledKey), tr("Close after transcription"),
           tr("If enabled, the recording window closes whenever dictation completes, even if paste is not detected. "
              "If disabled, it stays open only when paste is not detected."),
           storedToggle(QLatin1String(kCloseRecordingViewEnabledKey), true));
}

void AdvancedSettings::buildVoiceModel(QWidget* column)
{
    QVBoxLayout* rows = nullptr;
    group(tr("Voice model"), column, rows);
    QWidget* row = addRow(rows, QLatin1String(TimeDelay::kStorageKey), tr("Voice model active duration"),
                          tr("How many minutes should the Voice model be kept loaded and ready."),
                          buildDelayPicker(column), false);
    // addRow() has just set all margins to zero, so this row's top margin of 4 has to be set after
    // it.
    row->layout()->setContentsMargins(0, 4, 0, 0);
}

// The picker's options are row numbers, not durations. The label function turns a number into
// text, and the selection handler turns it into the duration to store.
VelmoPicker* AdvancedSettings::buildDelayPicker(QWidget* parent)
{
    QVariantList options;
    for (int index = 0; index < TimeDelay::options().size(); ++index)
        options << index;
    m_delay = new VelmoPicker(QStringLiteral("VelmoPickerPanel-voiceModelActiveDuration"), options,
                              shownDelayRow(m_deps.defaults), parent);
    m_delay->setAccessibleName(tr("Voice model active duration"));
    // One function serves both the closed picker and the rows of its panel, so the two cannot show
    // different texts.
    const auto label = [](const QVariant& option) { return TimeDelay::options().value(option.toInt()).label; };
    m_delay->setLabelText(label);
    m_delay->rows().row = textRowPainter(label);
    m_delay->setLabelStyleOn(true);
    m_delay->setLabelWidth(125);
    m_delay->setPanelWidth(160);
    m_delay->setPanelHeight(std::nullopt);
    m_delay->setPanelAlignment(Qt::AlignTrailing);
    m_delay->setSearchable(false);
    // A stored duration in no row is shown as the third row and kept until the user picks one.
    connect(m_delay, &VelmoPicker::selectionChanged, this, [this](const QVariant& selection) {
        const int index = selection.toInt();
        // The number is used as an index below, so it is checked first. With five rows, 0 to 4
        // would pass and 5 or -1 would be dropped without a write.
        if (index < 0 || index >= TimeDelay::options().size())
            return;
        // The duration is stored, not the row number, so adding or reordering rows does not change
        // the meaning of a value already saved.
        m_deps.defaults.setValue(QLatin1String(TimeDelay::kStorageKey), TimeDelay::options()[index].duration);
    });
    return m_delay;
}

void AdvancedSettings::buildAudioProcessing(QWidget* column)
{
    QVBoxLayout* rows = nullptr;
    group(tr("Audio processing"), column, rows);
    addRow(rows, QLatin1String(kEnableSilenceRemovalKey), tr("Silence removal"),
           helpParagraphs(tr("If enabled, silence will be removed from your recordings before processing, improving "
                             "accuracy and reducing hallucinations."),
                          tr("For long recordings with a lot of silence, this significantly improves processing "
                             "times.")),
           storedToggle(QLatin1String(kEnableSilenceRemovalKey), true), false);
    // With nothing stored, this switch shows off, while silence removal above shows on.
    addRow(rows, QLatin1String(kEnableDynamicNormalizationKey), tr("Dynamic normalization"),
           tr("If enabled, recordings will be normalized and filtered dynamically based on the particular "
              "characteristics of the audio. This feature is intended to maintain consistent loudness levels and "
              "speech intelligibility across recordings."),
           storedToggle(QLatin1String(kEnableDynamicNormalizationKey), false));
}

// Builds the folder row, the status line of a move and the file sync row. The sync row gets both
// of its forms here, the switch with its badge and the e-mail button; refreshFileSync() later
// shows one and hides the other.
void AdvancedSettings::buildFolder(QWidget* column)
{
    QVBoxLayout* rows = nullptr;
    group(tr("App folder location"), column, rows);
    auto* folder = new QWidget;
    auto* line = new QHBoxLayout(folder);
    line->setContentsMargins(0, 0, 0, 0);
    m_folderPath = new QLabel(QDir::toNativeSeparators(m_deps.appFolder ? m_deps.appFolder() : QString()), folder);
    m_folderPath->setObjectName(QStringLiteral("AppFolderPath"));
    m_folderPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_folderPath->setAccessibleName(tr("App folder location"));
    line->addWidget(m_folderPath, 1);
    m_folderChooser = new FolderSelectionView({}, folder);
    m_folderChooser->setAccessibleName(tr("Change app folder location"));
    connect(m_folderChooser, &FolderSelectionView::folderSelected, this, &AdvancedSettings::folderPicked);
    line->addWidget(m_folderChooser);
    // The help button sits inside the control because addRow() leaves out help for a row without a
    // title.
    line->addWidget(new InfoButton(
        tr("The folder where all velmorandine configuration, recordings and modes are saved."), 300, std::nullopt,
        folder));
    folder->setAccessibleName(tr("App folder location"));
    // The empty title makes addRow() give the whole width to the path and its chooser. The key
    // only names the row for row(); the folder is not stored under it here.
    addRow(rows, QLatin1String("appFolderDirectory"), {}, {}, folder, false);

    // Added straight to the card, without key or divider. A hidden widget takes no room in a
    // layout, so the line uses space only while a move runs.
    m_folderStatus = new QLabel(rows->parentWidget());
    m_folderStatus->setObjectName(QStringLiteral("AppFolderMoveStatus"));
    m_folderStatus->hide();
    rows->addWidget(m_folderStatus);

    m_fileSyncControl = new QWidget;
    auto* syncLine = new QHBoxLayout(m_fileSyncControl);
    syncLine->setContentsMargins(0, 0, 0, 0);
    syncLine->setSpacing(6);
    m_fileSyncBadge = new ExperimentalFeatureIcon(false, m_fileSyncControl);
    syncLine->addWidget(m_fileSyncBadge);
    // Starts off without asking for the real state, which refreshFileSync() fills in at the end of
    // the constructor.
    m_fileSyncToggle = new ConfigurationToggle(false, m_fileSyncControl);
    m_fileSyncToggle->setAccessibleName(tr("Filesync enabled"));
    m_fileSyncToggle->toggleSwitch()->setAccessibleName(tr("Filesync enabled"));
    connect(m_fileSyncToggle, &ConfigurationToggle::toggled, this, [this](bool on) {
        m_fileSyncBadge->setOn(on);
        // The callback runs only when it would change something: switching on while isEnabled()
        // already reports true calls nothing. Without an isEnabled callback there is nothing to
        // compare with, so the wish is passed on as it is.
        if (m_deps.fileSync.setEnabled && (!m_deps.fileSync.isEnabled || m_deps.fileSync.isEnabled() != on))
            m_deps.fileSync.setEnabled(on);
    });
    syncLine->addWidget(m_fileSyncToggle);
    m_addEmail = new QPushButton(tr("Add email to enable"), m_fileSyncControl);
    m_addEmail->setFlat(true);
    KitFocusRing::attach(m_addEmail, 4);
    QFont font = m_addEmail->font();
    font.setPixelSize(12);
    m_addEmail->setFont(font);
    m_addEmail->setAccessibleName(tr("Add email to enable"));
    // No page takes the account e-mail yet: say what file sync needs instead.
    m_addEmail->setEnabled(false);
    m_addEmail->setToolTip(tr("File sync needs a signed-in account."));
    syncLine->addWidget(m_addEmail);
    m_fileSyncControl->setAccessibleName(tr("Filesync enabled"));
    addRow(rows, QLatin1String("filesyncEnabled"), tr("Filesync enabled"),
           tr("If enabled, your velmorandine configuration, modes and models are kept in step across your other "
              "installations."),
           m_fileSyncControl);
}

// Asks before anything is moved. The question opens without blocking, so this returns at once and
// the answer arrives later through the finished signal.
void AdvancedSettings::folderPicked(const QString& folder)
{
    // Kept in a member because the move starts only after the answer, when the argument is no
    // longer at hand.
    m_selectedFolder = folder;
    // A new pick replaces a question still open. Closing a message box counts as its escape
    // button, here Cancel, so the old question does not start a move to the new folder.
    if (m_moveAlert)
        m_moveAlert->close();
    auto* box = new QMessageBox(QMessageBox::Question, tr("Move velmorandine folder"),
                                tr("Are you sure you would like to change the velmorandine folder location to %1?")
                                    .arg(QDir::toNativeSeparators(m_selectedFolder.value_or(QString()))),
                                QMessageBox::NoButton, this);
    // The box deletes itself when closed. m_moveAlert is a QPointer and turns null by then, which
    // is what makes the test above valid on the next pick.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("MoveFolderConfirmation"));
    QPushButton* confirm = box->addButton(tr("Confirm"), QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(confirm);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::finished, this, [this, box, confirm] {
        // The clicked button is compared because the result code of a box with custom buttons is
        // opaque and does not tell Confirm from Cancel.
        if (box->clickedButton() == confirm)
            confirmMove();
    });
    m_moveAlert = box;
    box->open();
}

// Only hands over the folder. Progress, refusal and completion come back through the signals
// connected in the constructor.
void AdvancedSettings::confirmMove()
{
    if (m_selectedFolder)
        m_deps.folderMove.start(*m_selectedFolder);
}

// Only the newest refusal stays on screen: an older box is closed first. As with the question, the
// box deletes itself and the QPointer follows.
void AdvancedSettings::showRefusal(const QString& message)
{
    if (m_refusalAlert)
        m_refusalAlert->close();
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Could not move folder"), message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("MoveFolderRefusal"));
    m_refusalAlert = box;
    box->open();
}

// Brings the whole row in line with the callbacks. A missing callback counts as "off", "no e-mail"
// or "not enabling".
void AdvancedSettings::refreshFileSync()
{
    const bool enabled = m_deps.fileSync.isEnabled && m_deps.fileSync.isEnabled();
    const QString email = m_deps.fileSync.userEmail ? m_deps.fileSync.userEmail() : QString();
    // The switch also stays when sync is on without an e-mail, so that it can still be turned off.
    // No e-mail and sync off is the one case that shows the button: empty and true gives the
    // switch, empty and false the button.
    const bool switchShown = !email.isEmpty() || enabled;
    m_fileSyncBadge->setVisible(switchShown);
    m_fileSyncToggle->setVisible(switchShown);
    m_addEmail->setVisible(!switchShown);
    {
        // Without the blocker, setting the value could run the toggled handler and send the state
        // just read back to setEnabled. The inner scope ends the block right after the change.
        const QSignalBlocker quiet(m_fileSyncToggle);
        m_fileSyncToggle->setValue(enabled);
    }
    // Set by hand, since the blocked signal cannot carry the new value to the badge.
    m_fileSyncBadge->setOn(enabled);
    // Locked while a request to enable is still running, so it cannot be flipped halfway.
    m_fileSyncToggle->setEnabled(!(m_deps.fileSync.isEnabling && m_deps.fileSync.isEnabling()));
}

void AdvancedSettings::buildTextInput(QWidget* column)
{
    QVBoxLayout* rows = nullptr;
    group(tr("Text input"), column, rows);
    addRow(rows, QLatin1String(kClipboardBehaviourKey), tr("Clipboard content"),
           tr("To paste a dictation, Velmorandine has to put the text on your clipboard. This sets what your "
              "clipboard holds afterwards."),
           buildClipboardPicker(column), false);
    addRow(rows, QLatin1String(kClipboardHistoryEnabledKey), tr("Clipboard history"),
           helpParagraphs(tr("If enabled, clipboard managers like Klipper, GPaste or CopyQ keep a copy of each "
                             "dictation."),
                          tr("If disabled, dictations are marked as secret so those managers skip them.")),
           storedToggle(QLatin1String(kClipboardHistoryEnabledKey), false));
    addRow(rows, QLatin1String(kAutoPasteEnabledKey), tr("Paste result text"),
           tr("If enabled, the results of your dictation will be automatically pasted into the focused text input "
              "when your dictation completes."),
           storedToggle(QLatin1String(kAutoPasteEnabledKey), true));
    // The switch is made first so that it can be packed with its badge. It is already filed under
    // its key, so toggle() finds the switch itself, while row() finds the whole row around it.
    ConfigurationToggle* submit = storedToggle(QLatin1String(kAutoSubmitAfterPasteKey), false);
    addRow(rows, QLatin1String(kAutoSubmitAfterPasteKey), tr("Hold shift to auto-send after paste"),
           tr("If enabled, hold shift as you're finishing your recording Velmorandine will send your message."),
           withExperimentalBadge(submit, tr("Hold shift to auto-send after paste")));
    ConfigurationToggle* typing = storedToggle(QLatin1String(kSimulateKeypressesEnabledKey), false);
    addRow(rows, QLatin1String(kSimulateKeypressesEnabledKey), tr("Simulate keypresses"),
           helpParagraphs(tr("Warning this is an Experimental feature, only Standard US QWERTY layout keyboards are "
                             "supported"),
                          tr("If enabled, instead of pasting the clipboard, the application will simulate key presses "
                             "from your keyboard and text will stream from your cursor.")),
           withExperimentalBadge(typing, tr("Simulate keypresses")));
}

// Builds the picker over the stored values themselves; titles, tooltips and the tag are looked up
// from the value when they are shown.
VelmoPicker* AdvancedSettings::buildClipboardPicker(QWidget* parent)
{
    // A missing key selects "bypass". A stored value the table does not know is kept as the
    // selection and shown as raw text until the user picks one of the listed choices.
    const QString stored = m_deps.defaults.value(QLatin1String(kClipboardBehaviourKey)).isValid()
                               ? m_deps.defaults.stringValue(QLatin1String(kClipboardBehaviourKey))
                               : QStringLiteral("bypass");
    QVariantList options;
    for (const QString& value : clipboardBehaviourOrder())
        options << value;
    m_clipboard = new VelmoPicker(QStringLiteral("VelmoPickerPanel-clipboardBehaviour"), options, stored, parent);
    m_clipboard->setAccessibleName(tr("Clipboard content"));
    m_clipboard->setLabelText([](const QVariant& option) { return clipboardTitle(option.toString()); });
    m_clipboard->rows().row = [](QPainter& painter, const QRectF& content, const QVariant& option,
                                 const PickerRowState& state) {
        const QString value = option.toString();
        // The same font draws the title and measures it below; a different one would put the tag
        // at the wrong distance.
        QFont font = painter.font();
        font.setPixelSize(13);
        painter.setFont(font);
        painter.setPen(state.textColor);
        const QString title = clipboardTitle(value);
        painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter, title);
        if (value == QLatin1String("bypass")) {
            const QString tag = tr("RECOMMENDED");
            const QSizeF size = PickerRowTag::sizeFor(tag);
            // The tag starts 4 after the end of the title: with the content at 10 and a title 150
            // wide, x is 164. The next line centres it by taking half its height from the middle
            // of the row.
            const qreal x = content.left() + QFontMetricsF(font).horizontalAdvance(title) + 4;
            PickerRowTag::paint(painter, QPointF(x, content.center().y() - size.height() / 2), tag, state.hovering,
                                state.scheme);
        }
    };
    m_clipboard->rows().rowTooltip = [](const QVariant& option) -> std::optional<PickerRowTooltip> {
        return PickerRowTooltip{clipboardTitle(option.toString()), clipboardDescription(option.toString())};
    };
    m_clipboard->setLabelStyleOn(true);
    m_clipboard->setLabelWidth(220);
    m_clipboard->setPanelWidth(260);
    m_clipboard->setPanelHeight(std::nullopt);
    m_clipboard->setPanelAlignment(Qt::AlignTrailing);
    m_clipboard->setSearchable(false);
    connect(m_clipboard, &VelmoPicker::selectionChanged, this, [this](const QVariant& selection) {
        const QString value = selection.toString();
        // Writes only a value the table knows and only when it differs, so picking "default" while
        // "default" is stored does not touch the defaults.
        if (clipboardBehaviourTable().contains(value)
            && m_deps.defaults.stringValue(QLatin1String(kClipboardBehaviourKey)) != value)
            m_deps.defaults.setValue(QLatin1String(kClipboardBehaviourKey), value);
    });
    return m_clipboard;
}

void AdvancedSettings::buildModels(QWidget* column)
{
    QVBoxLayout* rows = nullptr;
    group(tr("AI Models"), column, rows);
    // This value lives behind callbacks and not in the user defaults, so storedToggle() cannot be
    // used. Without the reading callback the switch starts off.
    auto* toggle = new ConfigurationToggle(m_deps.showExperimentalModels && m_deps.showExperimentalModels());
    // Filed by hand, as storedToggle() would have done, so that refreshExperimentalModels() can
    // find the switch.
    m_toggles.insert(QStringLiteral("showExperimentalModels"), toggle);
    connect(toggle, &ConfigurationToggle::toggled, this, [this](bool on) {
        if (m_deps.setShowExperimentalModels)
            m_deps.setShowExperimentalModels(on);
    });
    addRow(rows, QStringLiteral("showExperimentalModels"), tr("Show experimental models"),
           tr("If enabled, experimental AI models will be shown in the models list. These models may be unstable or "
              "in development."),
           withExperimentalBadge(toggle, tr("Show experimental models")), false);
}

void AdvancedSettings::refreshExperimentalModels()
{
    if (ConfigurationToggle* models = toggle(QStringLiteral("showExperimentalModels"))) {
        const QSignalBlocker quiet(models);
        models->setValue(m_deps.showExperimentalModels && m_deps.showExperimentalModels());
    }
}

// Both rows and the divider are used without a null test, so their keys must stay registered
// through addRow(), the shift row with its divider. A missing stored value counts as on for both
// switches.
void AdvancedSettings::updateDependentRows()
{
    // "Close after transcription" only means something while the recording window is used.
    const bool recordingView = storedSetting::boolOr(m_deps.defaults, kRecordingViewEnabledKey, true);
    // Greyed out but still visible, in contrast to the shift row, which disappears.
    m_rows.value(QLatin1String(kCloseRecordingViewEnabledKey))->setEnabled(recordingView);
    // The shift row goes with its divider; its stored value stays.
    const bool paste = storedSetting::boolOr(m_deps.defaults, kAutoPasteEnabledKey, true);
    // With pasting off, the shift row and the line above it vanish together. The row below keeps
    // its own line, so the card shows neither a double line nor a gap.
    m_rows.value(QLatin1String(kAutoSubmitAfterPasteKey))->setVisible(paste);
    m_dividers.value(QLatin1String(kAutoSubmitAfterPasteKey))->setVisible(paste);
}

} // namespace velm
