/*
 * Builds the meeting settings sheet and keeps it in step with the stored meeting mode. A picked
 * language or tier goes through m_flow, a picked model straight to m_editor; the editor's
 * modeChanged signal then hands a new voice model to a recording meeting and refreshes the sheet.
 * refresh copies the mode back into the controls with the pickers' signals blocked, so showing a
 * value is not taken for a pick. Changes made elsewhere come in through storedModeChanged.
 * m_editor has to exist before m_flow, and both before the controls are built.
 */
#include "ui/meeting/settings/MeetingSettingsSheetContent.h"
#include "ui/kit/ThinScrollBar.h"

#include "modes/ModeManager.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/kit/InfoButton.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SideSheet.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"
#include "ui/meeting/settings/MeetingAgentsConfigurationView.h"
#include "ui/meeting/settings/MeetingVoiceModelSwitch.h"
#include "ui/meeting/settings/MeetingsConfigurationView.h"
#include "ui/modelpickers/ModelPickerSource.h"
#include "ui/modelpickers/ProcessingSwitch.h"
#include "ui/modelpickers/ProcessingTierSelector.h"
#include "ui/modelpickers/VelmoModelPicker.h"
#include "ui/modes/DictationSettingsFlow.h"
#include "ui/modes/DictationSettingsSectionView.h"
#include "ui/modes/ModeEditorSession.h"
#include "ui/modes/ProcessingTierModels.h"
#include "ui/modes/TierModelLookup.h"
#include "ui/pickers/PickerRows.h"
#include "ui/pickers/VelmoPicker.h"
#include "ui/settings/ConfigurationToggle.h"
#include "ui/settings/SettingsCard.h"
#include "ui/settings/TopEdgeTint.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

/// The "Custom models" disclosure: a chevron that turns a quarter while the
/// block is open, and the text; the whole row takes clicks.
class MeetingSettingsDisclosure final : public ButtonBase {
public:
    MeetingSettingsDisclosure(const QString& text, bool open, bool reduceMotion, QWidget* parent)
        : ButtonBase(parent), m_turn(open ? 1 : 0), m_reduceMotion(reduceMotion)
    {
        setText(text);
        setCheckable(true);
        // Set before toggled is connected below, so the opening state starts no animation; m_turn
        // already holds the matching turn.
        setChecked(open);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        KitFocusRing::attach(this, 6);
        m_animation = new QVariantAnimation(this);
        m_animation->setDuration(int(MeetingSettingsSheetContent::kDisclosureDuration * 1000));
        m_animation->setEasingCurve(TimingCurves::revealEaseOut());
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_turn = value.toReal();
            update();
        });
        // Follows the checked state however it was changed. The run starts from the present turn,
        // so a second click with the chevron at 0.4 (36 degrees) turns it back from there.
        connect(this, &QAbstractButton::toggled, this, [this](bool on) {
            m_animation->stop();
            if (m_reduceMotion || !isVisible()) {
                m_turn = on ? 1 : 0;
                update();
                return;
            }
            m_animation->setStartValue(m_turn);
            m_animation->setEndValue(on ? 1.0 : 0.0);
            m_animation->start();
        });
    }

    qreal turn() const { return m_turn; }

    QSize sizeHint() const override
    {
        return QSize(16 + 6 + fontMetrics().horizontalAdvance(text()), std::max(20, fontMetrics().height() + 4));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor secondary = palette().color(QPalette::PlaceholderText);
        const QRectF chevron(0, (height() - 10) / 2.0, 10, 10);
        painter.save();
        // Moves the origin to the chevron's centre and back again around the rotation, since
        // rotate turns about the origin; without this the symbol would swing off its place.
        painter.translate(chevron.center());
        painter.rotate(90.0 * m_turn);
        painter.translate(-chevron.center());
        SymbolIcons::paint(painter, chevron, QStringLiteral("chevron.right"), secondary);
        painter.restore();
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        painter.drawText(QRectF(16, 0, width() - 16, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        if (hasFocus() && focusPolicy() != Qt::NoFocus) {
            QPen ring(palette().color(QPalette::Highlight), 2);
            painter.setPen(ring);
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
        }
    }

private:
    QVariantAnimation* m_animation;
    qreal m_turn;
    bool m_reduceMotion;
};

// False for an empty list too, so refreshPickers then asks for a fallback model to show.
bool meetingSheetListsModel(const QList<Model>& models, const QString& id)
{
    return std::any_of(models.cbegin(), models.cend(), [&](const Model& model) { return model.id == id; });
}

// Makes the label for the live notice and for the save error. It starts hidden so that it takes no
// room in the layout until there is something to say, and the plain text format keeps angle
// brackets in a message from being read as markup.
QLabel* meetingSheetSmallLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont small = label->font();
    small.setPixelSize(11);
    label->setFont(small);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->hide();
    return label;
}

} // namespace

MeetingSettingsSheetContent::MeetingSettingsSheetContent(Dependencies dependencies, bool scrollsToAgents,
                                                         QWidget* parent)
    : WidgetBase(parent), m_deps(std::move(dependencies)), m_scrollsToAgents(scrollsToAgents)
{
    setObjectName(QStringLiteral("MeetingSettingsSheetContent"));
    setFixedWidth(kWidth);

    // The stored meeting mode, made with the built-in defaults when there is
    // none (or its file cannot be read).
    const Mode meeting = m_deps.modes.ensureSystemMode(ModeType::meeting);
    m_editor = std::make_unique<ModeEditorSession>(ModeEditorSession::Dependencies{m_deps.modes, m_deps.lookup, {}},
                                                   meeting, false, ModeEditorSession::Presentation::meeting);
    // The voice model last seen. modeChanged compares against it to tell a new voice model from
    // other edits.
    m_voiceModelID = meeting.voiceModelID;

    DictationSettingsFlow::Dependencies flow{*m_editor,        m_deps.modes,    m_deps.lookup,      m_deps.selector,
                                             m_deps.downloads, m_deps.defaults, m_deps.tierAllowed, {}};
    flow.pairs = DictationSettingsFlow::TierPairs::meeting;
    // A download that ends after the sheet has closed still reaches a
    // meeting that records then.
    QPointer<MeetingVoiceModelSwitch> live(&m_deps.meeting);
    // Captures the guarded pointer and not this, because the callback may run after the sheet is
    // gone. The pointer turns null if the switch is destroyed, and a meeting that is not recording
    // is left alone.
    flow.storedModeMoved = [live](const Mode& saved) {
        if (live && live->isRecording())
            live->switchLiveVoiceModel(saved);
    };
    m_flow = std::make_unique<DictationSettingsFlow>(std::move(flow));
    // Models that match no tier were picked by hand, so the block starts open to show them. This
    // is settled once: refresh does not open or close the block when the tier changes later.
    m_showsCustomModels = !ProcessingTierModels::forVoiceModel(meeting).has_value();

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("MeetingSettingsScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBar(new ThinScrollBar(m_scroll));
    m_scroll->setWidgetResizable(true);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The rows take Tab and scroll themselves into view; the pane is no stop.
    m_scroll->setFocusPolicy(Qt::NoFocus);

    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("MeetingSettingsColumn"));
    column->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(column);
    // The header covers the column's top, so the top margin keeps the first group clear of it at
    // scroll position 0. agentsScrollTarget subtracts the same kTopContentMargin.
    rows->setContentsMargins(16, kTopContentMargin + 14, 16, 28);
    rows->setSpacing(22);
    rows->addWidget(buildModelsGroup(column));
    m_meetingsSection = new QWidget(column);
    m_meetingsSection->setObjectName(QStringLiteral("MeetingSettingsMeetingsSection"));
    auto* meetingsPlace = new QVBoxLayout(m_meetingsSection);
    meetingsPlace->setContentsMargins(0, 0, 0, 0);
    if (m_deps.calendar) {
        m_meetingsCard = new MeetingsConfigurationView({m_deps.defaults, *m_deps.calendar}, m_meetingsSection);
        meetingsPlace->addWidget(m_meetingsCard);
    }
    rows->addWidget(m_meetingsSection);
    // Made even when there are no agents to show, as agentsScrollTarget measures from this widget.
    m_agentsSection = new QWidget(column);
    m_agentsSection->setObjectName(QStringLiteral("MeetingSettingsAgentsSection"));
    auto* agentsPlace = new QVBoxLayout(m_agentsSection);
    agentsPlace->setContentsMargins(0, 0, 0, 0);
    if (m_deps.agents) {
        m_agentsCard =
            new MeetingAgentsConfigurationView({*m_deps.agents, m_deps.defaults, m_deps.delays}, m_agentsSection);
        agentsPlace->addWidget(m_agentsCard);
    }
    rows->addWidget(m_agentsSection);
    rows->addStretch(1);
    m_scroll->setWidget(column);

    // A child of the scroll area and not of the column, so it stays at the top while the rows move
    // beneath it.
    m_band = new TopEdgeTintBand(false, m_scroll);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &MeetingSettingsSheetContent::scrolled);

    // The header lies over the column's top; the column scrolls beneath it.
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("MeetingSettingsHeader"));
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    auto* backFrame = new QWidget(m_header);
    backFrame->setFixedSize(44, 44);
    auto* backCentre = new QHBoxLayout(backFrame);
    backCentre->setContentsMargins(0, 0, 0, 0);
    m_back =
        new GlassIconButton(QStringLiteral("chevron.left"), tr("Back"), GlassIconButton::LabelEdge::none, backFrame);
    m_back->circle()->setIconSize(13);
    m_back->circle()->setAccessibleName(tr("Back"));
    backCentre->addWidget(m_back, 0, Qt::AlignCenter);
    header->addWidget(backFrame);
    header->addStretch(1);
    m_title = new QLabel(tr("Meeting settings"), m_header);
    m_title->setObjectName(QStringLiteral("MeetingSettingsTitle"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::Medium);
    m_title->setFont(titleFont);
    header->addWidget(m_title);
    header->addStretch(1);
    // As wide as the back button's frame on the left, so that the two equal stretches centre the
    // title.
    header->addSpacing(44);
    // Made last so it lies over the column, the header is still read first:
    // the column, taken out and put back, goes to the Tab chain's end and
    // back under the header.
    m_scroll->setParent(nullptr);
    m_scroll->setParent(this);
    m_scroll->lower();
    // setParent hides the widget, so it has to be shown again.
    m_scroll->show();
    m_titleFade = new QVariantAnimation(this);
    m_titleFade->setDuration(int(kTitleFadeDuration * 1000));
    m_titleFade->setEasingCurve(TimingCurves::easeOut());
    connect(m_titleFade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setTitleOpacity(value.toReal()); });
    connect(m_back, &GlassIconButton::clicked, this, [this] { SideSheet::dismissEnclosing(this); });
    // Last: the band takes its first picture of the column at once.
    m_band->setContent(m_scroll->viewport());
    // The viewport narrows and widens as the scroll bar comes and goes.
    m_scroll->viewport()->installEventFilter(this);

    connect(m_editor.get(), &ModeEditorSession::modeChanged, this, &MeetingSettingsSheetContent::modeChanged);
    connect(m_editor.get(), &ModeEditorSession::saveErrorChanged, this, &MeetingSettingsSheetContent::refresh);
    connect(&m_deps.modes, &ModeManager::meetingModeChanged, this, &MeetingSettingsSheetContent::storedModeChanged);
    connect(&m_deps.selector, &ProcessingTierSelector::changed, this, &MeetingSettingsSheetContent::refresh);
    connect(&m_deps.meeting, &MeetingVoiceModelSwitch::changed, this, &MeetingSettingsSheetContent::refreshNotice);
    connect(&m_deps.pickerSource, &ModelPickerSource::changed, this, &MeetingSettingsSheetContent::refreshPickers);
    refresh();
}

MeetingSettingsSheetContent::~MeetingSettingsSheetContent()
{
    // The flow refers to the editor; it goes first.
    m_flow.reset();
}

// Builds the language picker, the processing switch and the custom model block, top to bottom.
// Called from the constructor once m_editor and m_flow exist, since the first values and the
// language names come from them. Options and model lists are left for refresh to fill in.
QWidget* MeetingSettingsSheetContent::buildModelsGroup(QWidget* parent)
{
    auto* group = new SettingsGroup(tr("Models"), {}, parent);
    group->setObjectName(QStringLiteral("MeetingSettingsModels"));
    QVBoxLayout* rows = group->rows();
    rows->setSpacing(8);
    QWidget* card = group->card();

    m_language = new VelmoPicker(QStringLiteral("MeetingCapture-language"), {}, m_editor->mode().language, card);
    m_language->setAccessibleName(tr("Language"));
    m_language->setLabelStyleOn(true);
    m_language->setLabelWidth(kPickerLabelWidth);
    m_language->setPanelWidth(200);
    m_language->setPanelHeight(270);
    m_language->setPanelAlignment(Qt::AlignRight);
    m_language->setSearchable(true);
    m_language->setSearchPlaceholder(tr("Search languages"));
    m_language->setSwallowsDismissalClicks(false);
    DictationSettingsFlow* flow = m_flow.get();
    m_language->setLabelText([flow](const QVariant& id) { return flow->languageName(id.toString()); });
    m_language->rows().searchText = [flow](const QVariant& id) { return flow->languageName(id.toString()); };
    m_language->rows().row = textRowPainter([flow](const QVariant& id) { return flow->languageName(id.toString()); });
    connect(m_language, &VelmoPicker::selectionChanged, this, [this](const QVariant& id) {
        m_flow->selectLanguage(id.toString());
        refresh();
    });
    rows->addWidget(settingRow(tr("Language"),
                               tr("Pins the transcription language. Auto is usually right when you don't know what "
                                  "a room will speak."),
                               m_language, card));
    rows->addWidget(new ConfigurationDivider(card));

    ProcessingSwitch::Options options;
    options.current = m_flow->matchingTier();
    options.info = tr("Cloud is the fastest and most accurate. Offline keeps meetings on this computer.");
    options.titleWeight = QFont::Normal;
    // With no callback to ask, the key counts as stored.
    options.accountKeyStored = !m_deps.accountKeyStored || m_deps.accountKeyStored();
    m_switch = new ProcessingSwitch({m_deps.selector, m_deps.downloads, m_deps.policy}, options, card);
    m_switch->setAccessibleName(tr("Processing"));
    connect(m_switch, &ProcessingSwitch::tierPicked, this, [this](ProcessingTier tier) {
        m_flow->selectTier(tier, m_editor->mode().language);
        refresh();
    });
    rows->addWidget(m_switch);
    m_notice = meetingSheetSmallLabel(card, QStringLiteral("MeetingSettingsLiveNotice"));
    rows->addWidget(m_notice);
    rows->addWidget(new ConfigurationDivider(card));

    m_disclosure = new MeetingSettingsDisclosure(tr("Custom models"), m_showsCustomModels, m_deps.reduceMotion, card);
    m_disclosure->setObjectName(QStringLiteral("MeetingSettingsCustomModels"));
    m_disclosure->setAccessibleName(tr("Custom models"));
    connect(m_disclosure, &QAbstractButton::toggled, this, [this](bool on) { setShowsCustomModels(on); });
    rows->addWidget(m_disclosure);

    m_customBlock = new QWidget(card);
    m_customBlock->setObjectName(QStringLiteral("MeetingSettingsCustomBlock"));
    auto* custom = new QVBoxLayout(m_customBlock);
    custom->setContentsMargins(0, 0, 0, 0);
    custom->setSpacing(8);
    m_voice = makeModelPicker(QStringLiteral("MeetingCapture-voiceModel"), m_editor->mode().voiceModelID, true,
                              m_customBlock);
    m_voice->setAccessibleName(tr("Voice"));
    connect(m_voice, &VelmoModelPicker::selectionChanged, this, &MeetingSettingsSheetContent::pickVoiceModel);
    custom->addWidget(settingRow(tr("Voice"), tr("Turns speech into text."), m_voice, m_customBlock));
    custom->addWidget(new ConfigurationDivider(m_customBlock));
    m_languageModel = makeModelPicker(QStringLiteral("MeetingCapture-languageModel"), m_editor->mode().languageModelID,
                                      false, m_customBlock);
    m_languageModel->setAccessibleName(tr("LLM"));
    connect(m_languageModel, &VelmoModelPicker::selectionChanged, this,
            &MeetingSettingsSheetContent::pickLanguageModel);
    custom->addWidget(
        settingRow(tr("LLM"), tr("Writes the meeting summary from the transcript."), m_languageModel, m_customBlock));
    m_customBlock->setVisible(m_showsCustomModels);
    rows->addWidget(m_customBlock);
    // Connected after the pick slots above. Qt calls slots in the order of connection, so the name
    // is read when the pick has already reached the mode.
    for (VelmoModelPicker* picker : {m_voice, m_languageModel})
        connect(picker, &VelmoModelPicker::selectionChanged, this, &MeetingSettingsSheetContent::nameModelPickers);
    nameModelPickers();

    m_saveError = meetingSheetSmallLabel(card, QStringLiteral("MeetingSettingsSaveError"));
    rows->addWidget(m_saveError);
    return group;
}

// Lays out a title with its help button on the left and the control on the right. The row becomes
// the control's parent, whatever parent it was made with.
QWidget* MeetingSettingsSheetContent::settingRow(const QString& title, const QString& info, QWidget* control,
                                                 QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setMinimumHeight(28);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* label = new QHBoxLayout;
    label->setSpacing(4);
    label->addWidget(new QLabel(title, row));
    auto* help = new InfoButton(info, 300, std::nullopt, row);
    help->setAccessibleName(title + QStringLiteral(" help"));
    label->addWidget(help);
    line->addLayout(label);
    line->addStretch(1);
    // Made before its row, the control would come before the row's help in
    // the Tab order: taken out and put back, it joins the chain's end.
    control->setParent(nullptr);
    control->setParent(row);
    line->addWidget(control);
    return row;
}

VelmoModelPicker* MeetingSettingsSheetContent::makeModelPicker(const QString& id, const QString& selection,
                                                               bool showsFavorites, QWidget* parent)
{
    VelmoModelPicker::Options options;
    options.id = id;
    options.labelWidth = kPickerLabelWidth;
    options.panelWidth = 260;
    options.panelHeight = 300;
    options.showsFavorites = showsFavorites;
    options.shadowRadius = 10;
    options.panelVerticalGap = 5;
    return new VelmoModelPicker({m_deps.pickerSource, m_deps.settings, m_deps.notifications, m_deps.panelEnvironment},
                                options, selection, parent);
}

const Mode& MeetingSettingsSheetContent::mode() const
{
    return m_editor->mode();
}

qreal MeetingSettingsSheetContent::titleOpacity() const
{
    return m_titleOpacity ? m_titleOpacity->opacity() : 1.0;
}

void MeetingSettingsSheetContent::setTitleOpacity(qreal opacity)
{
    // Fully shown, the title has no effect, so it paints (and grabs) as itself.
    if (opacity >= 1.0) {
        if (m_titleOpacity)
            m_title->setGraphicsEffect(nullptr); // deletes it
        // The effect is gone by now, so the pointer is cleared; the next fade then makes a new
        // one, and until then titleOpacity reports 1.
        m_titleOpacity = nullptr;
        return;
    }
    if (!m_titleOpacity) {
        m_titleOpacity = new QGraphicsOpacityEffect(m_title);
        m_title->setGraphicsEffect(m_titleOpacity);
    }
    m_titleOpacity->setOpacity(opacity);
}

// Keeps the disclosure button and the block in step from either side. Called with true while the
// button is closed, it checks the button and returns; toggled calls it again at once, and this
// second pass, with button and argument equal, shows the block. A click changes the button first
// and so needs just the second pass.
void MeetingSettingsSheetContent::setShowsCustomModels(bool shows)
{
    if (m_disclosure->isChecked() != shows) {
        m_disclosure->setChecked(shows); // comes back here through toggled
        return;
    }
    if (shows == m_showsCustomModels)
        return;
    m_showsCustomModels = shows;
    m_customBlock->setVisible(shows);
}

QString MeetingSettingsSheetContent::customModelsNote()
{
    return tr("Custom models, set below");
}

// Picking the model already set saves nothing. A live meeting is not told here: that happens in
// modeChanged, so that a tier pick that moves the voice model takes the same way.
void MeetingSettingsSheetContent::pickVoiceModel(const QString& id)
{
    if (id == m_editor->mode().voiceModelID)
        return;
    // A language the new model does not know gives way to one it does, in
    // the same save.
    Mode next = m_editor->mode();
    next.voiceModelID = id;
    m_editor->update(m_deps.lookup.withSupportedLanguage(next));
}

void MeetingSettingsSheetContent::pickLanguageModel(const QString& id)
{
    if (id != m_editor->mode().languageModelID)
        m_editor->edit([&](Mode& edited) { edited.languageModelID = id; });
}

// Runs for edits of other fields too, so the voice model is compared with the last one seen: a
// change of language alone refreshes the sheet and leaves the recording as it is. The new ID is
// noted even when nothing records, or a later unrelated edit during a recording would be taken for
// a switch.
void MeetingSettingsSheetContent::modeChanged()
{
    const Mode& mode = m_editor->mode();
    if (mode.voiceModelID != m_voiceModelID) {
        m_voiceModelID = mode.voiceModelID;
        if (m_deps.meeting.isRecording())
            m_deps.meeting.switchLiveVoiceModel(mode);
    }
    refresh();
}

void MeetingSettingsSheetContent::storedModeChanged()
{
    // The stored mode moved without this sheet (a tier download of an
    // earlier sheet, a file sync): the sheet shows it and edits from it.
    const std::optional<Mode>& stored = m_deps.modes.meetingMode();
    // Nothing to take over when there is no stored mode, when it is a different mode from the one
    // being edited, or when the two are equal, as after a save by this sheet.
    if (!stored || stored->key != m_editor->mode().key || *stored == m_editor->mode())
        return;
    // Whoever moved it has handed the live meeting its voice model already.
    m_voiceModelID = stored->voiceModelID;
    // m_voiceModelID is already set, so a modeChanged sent from here sees no new voice model and
    // does not switch the meeting a second time.
    m_editor->adoptCreatedMode(*stored);
}

// Brings the controls up to date from the editor's mode and the tier selector. Picks, outside
// changes and save errors lead here, so it may run often and must not itself cause an edit.
void MeetingSettingsSheetContent::refresh()
{
    const Mode& mode = m_editor->mode();
    QVariantList ids;
    for (const Language& language : m_flow->languageOptions())
        ids.append(language.id);
    m_language->setOptions(ids);
    if (m_language->selection().toString() != mode.language) {
        // Without this, setting the selection would come back as a pick and call refresh again
        // from inside itself.
        const QSignalBlocker quiet(m_language);
        m_language->setSelection(mode.language);
    }
    m_language->setEnabled(!m_deps.selector.downloadingTier().has_value());
    m_language->updateGeometry();
    m_language->update();

    // Empty when the models match no tier. The note below depends on it only where the offline
    // models run: elsewhere a hand-picked mode gets the offline text and not the custom one.
    const std::optional<ProcessingTier> current = m_flow->matchingTier();
    m_switch->setAccountKeyStored(!m_deps.accountKeyStored || m_deps.accountKeyStored());
    m_switch->setCurrent(current);
    // Where this build cannot run the offline models the switch says so, as
    // the Transcribe page does; otherwise hand-picked models are pointed to.
    if (!m_flow->tierRunsHere(ProcessingTier::offline))
        m_switch->setCustomNote(DictationSettingsSectionView::offlineUnavailableText());
    else if (!current)
        m_switch->setCustomNote(customModelsNote());
    else
        m_switch->setCustomNote(std::nullopt);

    refreshPickers();
    refreshNotice();
    const QString error = m_editor->saveError();
    m_saveError->setText(error);
    m_saveError->setVisible(!error.isEmpty());
}

// Gives the pickers their model lists and the mode's choice; a missing callback counts as an empty
// list. Signals are blocked because setSelection would otherwise reach pickVoiceModel or
// pickLanguageModel as if the user had chosen. As that also silences nameModelPickers, it is
// called by hand at the end.
void MeetingSettingsSheetContent::refreshPickers()
{
    const Mode& mode = m_editor->mode();
    const QList<Model> voices = m_deps.voiceModels ? m_deps.voiceModels() : QList<Model>{};
    const QList<Model> languages = m_deps.languageModels ? m_deps.languageModels() : QList<Model>{};
    {
        const QSignalBlocker quietVoice(m_voice);
        const QSignalBlocker quietLanguage(m_languageModel);
        m_voice->setModels(voices);
        // The list may lack the mode's model: with a and b listed and c chosen, the fallback gives
        // the picker a model for c. It is cleared again once the model is listed.
        m_voice->setSelectedModelFallback(meetingSheetListsModel(voices, mode.voiceModelID) ? std::nullopt
                                                                                            : voiceFallback());
        m_voice->setSelection(mode.voiceModelID);
        m_languageModel->setModels(languages);
        m_languageModel->setSelectedModelFallback(
            meetingSheetListsModel(languages, mode.languageModelID) ? std::nullopt : languageFallback());
        m_languageModel->setSelection(mode.languageModelID);
    }
    m_voice->update();
    m_languageModel->update();
    nameModelPickers();
}

void MeetingSettingsSheetContent::nameModelPickers()
{
    // A screen reader hears the chosen model with the picker's name, as the
    // button shows it.
    const auto name = [](VelmoModelPicker* picker, const QString& label) {
        const std::optional<Model> shown = picker->shownModel();
        // The two-argument arg fills both places in one pass, so a model name containing %1 or %2
        // stays as it is. With no model shown, or one without a name, the label stands alone.
        const QString named = shown && !shown->name.isEmpty() ? tr("%1: %2").arg(label, shown->name) : label;
        // This runs on each refresh, and setting an accessible name notifies assistive tools, so
        // an unchanged one is not set again.
        if (picker->accessibleName() != named)
            picker->setAccessibleName(named);
    };
    name(m_voice, tr("Voice"));
    name(m_languageModel, tr("LLM"));
}

void MeetingSettingsSheetContent::refreshNotice()
{
    // An old notice stays unsaid while no meeting records.
    const QString notice = m_deps.meeting.isRecording() ? m_deps.meeting.voiceModelSwitchNotice() : QString();
    m_notice->setText(notice);
    m_notice->setVisible(!notice.isEmpty());
}

// Stands in for a voice model the list lacks. Details come from the lookup's voice model, else
// from the built-in one, else from a blank Model; the ID and name are then overwritten in any
// case, so the name is the editor's title whichever source was used. An empty ID means nothing is
// chosen and gives no fallback.
std::optional<Model> MeetingSettingsSheetContent::voiceFallback() const
{
    const QString& id = m_editor->mode().voiceModelID;
    if (id.isEmpty())
        return std::nullopt;
    // A model of another computer keeps its name, marked as not runnable here.
    Model shown = m_deps.lookup.voiceModel(id).value_or(m_deps.lookup.builtInModel(id).value_or(Model{}));
    shown.id = id;
    shown.name = m_editor->voiceModelTitle();
    return shown;
}

std::optional<Model> MeetingSettingsSheetContent::languageFallback() const
{
    const QString& id = m_editor->mode().languageModelID;
    if (id.isEmpty())
        return std::nullopt;
    Model shown = m_deps.lookup.languageModel(id).value_or(m_deps.lookup.builtInModel(id).value_or(Model{}));
    // Still blank after both lookups, so the model is unknown and its ID serves as the name.
    // Unlike in voiceFallback, a model that was found keeps its own name.
    if (shown.id.isEmpty()) {
        shown.id = id;
        shown.name = id;
    }
    return shown;
}

// Called as the scroll bar's value changes. The band is refreshed each time, while the title fades
// just at a crossing of the threshold.
void MeetingSettingsSheetContent::scrolled(int value)
{
    m_band->refresh();
    const bool past = value > kTitleThreshold;
    // Written only when the threshold is crossed, so the fade is not restarted.
    if (past == m_titleHidden)
        return;
    m_titleHidden = past;
    m_titleFade->stop();
    // Starts at the opacity now on screen: turning back with the title at 0.4 fades it from 0.4 to
    // 1.
    m_titleFade->setStartValue(titleOpacity());
    m_titleFade->setEndValue(past ? 0.0 : 1.0);
    m_titleFade->start();
}

// The scroll value that puts the agents section just below the header. Its place is measured in
// the column, so the present scroll position does not matter. The clamp keeps it in the bar's
// range: a top of 500 with a maximum of 380 gives 380, and a column that fits without scrolling
// gives 0.
int MeetingSettingsSheetContent::agentsScrollTarget() const
{
    const int top = m_agentsSection->mapTo(m_scroll->widget(), QPoint(0, 0)).y() - kTopContentMargin;
    return std::clamp(top, 0, m_scroll->verticalScrollBar()->maximum());
}

void MeetingSettingsSheetContent::scrollToAgents()
{
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const int target = agentsScrollTarget();
    if (m_deps.reduceMotion) {
        bar->setValue(target);
        return;
    }
    if (m_scrollAnimation)
        m_scrollAnimation->stop();
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(int(kScrollToAgentsDuration * 1000));
    animation->setEasingCurve(TimingCurves::revealEaseOut());
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    // Moving the bar sends its own valueChanged, so scrolled keeps the band and the title right
    // during the run. With the bar as context, the connection ends if the bar goes first.
    connect(animation, &QVariantAnimation::valueChanged, bar,
            [bar](const QVariant& value) { bar->setValue(value.toInt()); });
    m_scrollAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void MeetingSettingsSheetContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A sheet hidden and shown again stays where the user left it.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (!m_scrollsToAgents)
        return;
    // The scheduler may call after the sheet is closed, so the pointer is checked first. The
    // target is worked out when the delay ends, from the layout as it is then.
    QPointer<MeetingSettingsSheetContent> self(this);
    m_deps.delays.schedule(kScrollToAgentsDelay, [self] {
        if (self)
            self->scrollToAgents();
    });
}

void MeetingSettingsSheetContent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // m_header is made after m_scroll and m_band, so once it is set the other two can be placed as
    // well. The pane and the header overlap, which is why they are placed by hand, with the header
    // raised last.
    if (!m_header)
        return;
    m_scroll->setGeometry(rect());
    placeBand();
    m_header->setGeometry(0, 0, width(), 44);
    m_header->raise();
}

bool MeetingSettingsSheetContent::eventFilter(QObject* watched, QEvent* event)
{
    // The sheet keeps its size when the scroll bar appears, so resizeEvent does not run and the
    // band is placed from here. The event still goes on to the base class.
    if (m_band && watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        placeBand();
    return QWidget::eventFilter(watched, event);
}

void MeetingSettingsSheetContent::placeBand()
{
    // Takes the viewport's width and not the sheet's, so the band leaves the scroll bar uncovered.
    m_band->setGeometry(0, 0, m_scroll->viewport()->width(), TopEdgeTintBand::kHeight);
    m_band->raise();
}

} // namespace velm
