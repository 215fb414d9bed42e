/*
 * Builds the page that edits one mode and keeps its widgets in step with a ModeEditorSession. The
 * constructor makes the session first, since the header and most cards read or edit the mode
 * through it. Edits go into the session, and its modeChanged and saveErrorChanged signals lead
 * back to the refresh methods, which take their state from the session rather than from the
 * control that was used. The presentation decides which parts are built; members of parts left out
 * stay null, and the code shared by both presentations tests for that. A mode being created is
 * stored once a preset is chosen, and the rest of the page is revealed then. The modes list's
 * header and the hint lie outside the layout and are placed on every resize.
 */
#include "ui/modes/ModeSettingsView.h"

#include "modes/ModeManager.h"
#include "ui/kit/InfoButton.h"
#include "ui/kit/InlineTextField.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/QuestionBox.h"
#include "ui/kit/SymbolIconChoices.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TabOrder.h"
#include "ui/kit/TimingCurves.h"
#include "ui/modelpickers/VelmoPresetPicker.h"
#include "ui/modes/DictationSettingsFlow.h"
#include "ui/modes/DictationSettingsSectionView.h"
#include "ui/modes/ModeInstructionsSection.h"
#include "ui/modes/ModeModelsCard.h"
#include "ui/modes/ModeOptionCards.h"
#include "ui/modes/PresetCardClip.h"
#include "ui/modes/ToneRow.h"
#include "ui/pickers/VelmoGridPicker.h"
#include "ui/settings/SettingsCard.h"
#include "ui/settings/SettingsScrollView.h"
#include "ui/settings/TopBar.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

/// "Advanced settings" with its chevron, turned a quarter while open; the
/// text is primary while open or hovered, secondary otherwise. A plain
/// button (not a checkable one), so that assistive technology presses it.
class DisclosureButton final : public ButtonBase {
public:
    explicit DisclosureButton(const QString& text, QWidget* parent) : ButtonBase(parent)
    {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        // Makes the button repaint when the pointer enters or leaves; paintEvent() picks the text
        // colour from underMouse() and would otherwise show a stale one.
        setAttribute(Qt::WA_Hover);
        KitFocusRing::attach(this, 8);
        QFont medium = font();
        medium.setWeight(QFont::Medium);
        setFont(medium);
    }
    QSize sizeHint() const override
    {
        // The width is left margin, chevron, gap, text and right margin: a text 120 px wide gives
        // 16 + 11 + 6 + 120 + 16 = 169. The same 16, 11 and 6 place the chevron and text in
        // paintEvent(), so change them together.
        return QSize(16 + 11 + 6 + fontMetrics().horizontalAdvance(text()) + 16, fontMetrics().height() + 24);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor secondary = palette().color(QPalette::PlaceholderText);
        const QColor primary = palette().color(QPalette::WindowText);
        const QRectF chevron(16, (height() - 11) / 2.0, 11, 11);
        painter.save();
        // The origin moves to the chevron's centre for the rotation and back again, so the chevron
        // turns in place instead of swinging around the button's corner. The save and restore
        // around it keep the text unrotated.
        painter.translate(chevron.center());
        if (isOpen())
            painter.rotate(90);
        painter.translate(-chevron.center());
        SymbolIcons::paint(painter, chevron, QStringLiteral("chevron.right"), secondary);
        painter.restore();
        painter.setPen(isOpen() || underMouse() ? primary : secondary);
        painter.drawText(QRectF(16 + 11 + 6, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    // The state is a dynamic property set by toggleAdvancedSettings(), which also has to call
    // update(), because setting such a property does not repaint. Before the first toggle the
    // property is unset and reads as false, so the button starts closed.
    bool isOpen() const { return property("open").toBool(); }
};

// Makes an empty card owned by the parent. The caller fills it through rows() and puts it into a
// layout itself.
SettingsCard* card(QWidget* parent, const QString& name)
{
    auto* made = new SettingsCard(16, std::nullopt, parent);
    made->setObjectName(name);
    return made;
}

} // namespace

// Both arguments are moved into members before the body runs, so the body and the build methods
// must read m_deps and m_options, never the parameters.
ModeSettingsView::ModeSettingsView(Dependencies dependencies, Options options, QWidget* parent)
    : WidgetBase(parent), m_deps(std::move(dependencies)), m_options(std::move(options))
{
    setObjectName(QStringLiteral("ModeSettingsView"));
    m_editor = new ModeEditorSession({m_deps.modes, m_deps.lookup, m_deps.startDownload}, m_options.mode,
                                     m_options.isNewMode, m_options.presentation, this);
    // Must exist before buildFirstCard(), which dereferences it for the dictation section. In the
    // modes list it stays null and that branch is not taken.
    if (m_options.presentation == Presentation::dictation)
        m_flow = new DictationSettingsFlow({*m_editor, m_deps.modes, m_deps.lookup, m_deps.selector, m_deps.downloads,
                                            m_deps.defaults, m_deps.tierAllowed, m_deps.preferredLanguages},
                                           this);

    // The header floats over the scrolled cards but is read first, so it is
    // built first: Tab follows the order widgets were made in.
    m_header = buildHeader();

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_scroll = new SettingsScrollView({16, 16, 20, kContentWidth}, true, this);
    stack->addWidget(m_scroll);
    QWidget* column = m_scroll->columnWidget();
    QVBoxLayout* content = m_scroll->column();
    content->setSpacing(12);

    m_saveError = new QLabel(column);
    m_saveError->setObjectName(QStringLiteral("ModeSaveError"));
    m_saveError->setWordWrap(true);
    // Plain text keeps characters such as < or & in an error message from being read as markup.
    m_saveError->setTextFormat(Qt::PlainText);
    QPalette errorPalette = m_saveError->palette();
    errorPalette.setColor(QPalette::WindowText, QColor(255, 69, 58));
    m_saveError->setPalette(errorPalette);
    content->addWidget(m_saveError);

    // The sections, top to bottom. A mode opened from the modes list adds
    // its own sections between the first card and the advanced settings.
    content->addWidget(buildFirstCard(column));
    // Needs both the modes list and the activation services; without either, no frame is made, so
    // no empty card is left in the column.
    if (m_options.presentation == Presentation::mode && m_deps.activation) {
        SettingsCard* activation = card(column, QStringLiteral("ModeActivationCardFrame"));
        m_activationCard = new ModeActivationCard(*m_editor, *m_deps.activation, this, activation);
        activation->rows()->addWidget(m_activationCard);
        content->addWidget(activation);
    }
    if (m_options.presentation == Presentation::mode) {
        content->addWidget(buildInstructionsCard(column));
    }
    // The row and the content it opens are separate items of the column, so the content can be
    // hidden without the button. Hiding it here matches m_expanded, which starts as false.
    content->addWidget(buildAdvancedRow(column));
    m_advanced = buildAdvancedContent(column);
    m_advanced->hide();
    content->addWidget(m_advanced);
    // The dictation page gets 60 px of free room at its end, where the hint may float over the
    // bottom edge; the modes list gets none.
    content->addSpacing(m_options.presentation == Presentation::dictation ? 60 : 0);
    content->addStretch(1);

    // Building the header first gave it the right tab position but put it beneath the scroll view,
    // because later siblings stack on top. Raising it restores the floating look without touching
    // the tab order.
    m_header->raise();
    if (m_deps.pushToTalkHint && m_options.presentation == Presentation::dictation) {
        // The factory may return null even when it is set, so every later use of m_hint tests the
        // pointer and not the factory.
        m_hint = m_deps.pushToTalkHint(this);
        if (m_hint)
            m_hint->raise();
    }

    // The signals report later changes only, so both refresh methods also run once by hand below.
    // Without that an empty error label would take up room and a new mode would show the wrong
    // header.
    connect(m_editor, &ModeEditorSession::saveErrorChanged, this, &ModeSettingsView::refreshSaveError);
    connect(m_editor, &ModeEditorSession::modeChanged, this, &ModeSettingsView::refreshHeader);
    refreshSaveError();
    refreshHeader();

    // Ctrl+[ and Alt+Left go back, as the back button does.
    if (m_options.presentation == Presentation::mode) {
        for (const QKeySequence& keys :
             {QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
            auto* back = new QShortcut(keys, this);
            // The keys work only while the focus is in this view or one of its children, so they
            // do not act for other parts of the same window.
            back->setContext(Qt::WidgetWithChildrenShortcut);
            connect(back, &QShortcut::activated, this, [this] {
                if (m_options.onBack)
                    m_options.onBack();
            });
        }
    }
}

// Nothing is freed by hand: the objects made here have this view, or a widget inside it, as their
// Qt parent and go with it.
ModeSettingsView::~ModeSettingsView() = default;

// Returns one of two unrelated headers. The dictation branch leaves m_newModeTitle, m_icon and
// m_name null, which refreshHeader() and selectPreset() rely on to skip them; the other branch
// leaves m_topBar null, which tells resizeEvent() to place the header.
QWidget* ModeSettingsView::buildHeader()
{
    if (m_options.presentation == Presentation::dictation) {
        m_topBar = new TopBar(tr("Transcribe"), {}, false, this);
        QWidget* microphone = m_deps.microphoneButton ? m_deps.microphoneButton(m_topBar) : nullptr;
        // A missing factory and a factory that returns null end the same way: a slot of zero width
        // takes the button's place, so the bar is always given a trailing widget.
        if (!microphone) {
            microphone = new QWidget(m_topBar);
            microphone->setObjectName(QStringLiteral("AudioDeviceButtonSlot"));
            microphone->setFixedSize(0, 28);
        }
        m_topBar->setTrailing(microphone);
        return m_topBar;
    }
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("ModeEditorHeader"));
    header->setAutoFillBackground(false);
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(12, 10, 12, 0);
    auto* back = new QPushButton(tr("Back"), header);
    back->setObjectName(QStringLiteral("ModeEditorBack"));
    back->setAccessibleName(tr("Back"));
    back->setFlat(true);
    KitFocusRing::attach(back, 4);
    back->setFixedHeight(28);
    connect(back, &QPushButton::clicked, this, [this] {
        if (m_options.onBack)
            m_options.onBack();
    });
    line->addWidget(back);
    line->addStretch(1);
    // This title shares the line with the icon and name built below. All three exist from the
    // start, and refreshHeader() shows either the title or the other two, so creating a mode needs
    // no rebuilding.
    m_newModeTitle = new QLabel(tr("New Mode"), header);
    QFont semibold = m_newModeTitle->font();
    semibold.setPixelSize(13);
    semibold.setWeight(QFont::DemiBold);
    m_newModeTitle->setFont(semibold);
    line->addWidget(m_newModeTitle);

    VelmoGridPicker::Layout layout;
    layout.panelWidth = 196;
    layout.panelHeight = 76;
    layout.cellSize = 24;
    layout.itemSpacing = 0;
    QVariantList icons;
    for (const QString& icon : SymbolIconChoices::all())
        icons.append(icon);
    m_icon = new VelmoGridPicker(
        QStringLiteral("mode-icon-picker-") + m_editor->mode().key, icons, m_editor->mode().iconName, layout,
        [](QPainter& painter, const QRectF& cell, const QVariant& option, const QColor& color) {
            // The inset of 6 px on each side leaves a 12 px icon in a 24 px cell.
            SymbolIcons::paint(painter, cell.adjusted(6, 6, -6, -6), option.toString(), color);
        },
        header);
    m_icon->setAccessibleName(tr("Icon"));
    m_icon->setOptionNamer([](const QVariant& icon) { return SymbolIconChoices::spokenName(icon.toString()); });
    ModeEditorSession* editor = m_editor;
    // The label ignores the picker's own option and draws the session's resolved icon, so it can
    // change while the stored icon name does not. That is why refreshHeader() repaints the picker
    // after each mode change. The captured session is a child of the view, as the picker is.
    m_icon->setLabelPainter([editor](QPainter& painter, const QRectF& rect, const QVariant&, const QColor& color) {
        // Centres a 14 px icon: in the 26 px label the centre is at 13, so the icon runs from 6 to
        // 20 both ways.
        const QRectF icon(rect.center() - QPointF(7, 7), QSizeF(14, 14));
        SymbolIcons::paint(painter, icon, editor->mode().resolvedIconName(), color);
    });
    m_icon->setLabelSize(QSize(26, 26));
    connect(m_icon, &VelmoGridPicker::selectionChanged, this, [this](const QVariant& icon) {
        // Choosing the icon that is already stored makes no edit, so it causes no needless save.
        if (icon.toString() != m_editor->mode().iconName)
            m_editor->edit([&](Mode& mode) { mode.iconName = icon.toString(); });
    });
    line->addWidget(m_icon);
    m_name = new InlineTextField(Mode::displayName(m_editor->mode().name, m_editor->mode().type), header);
    m_name->setAccessibleName(tr("Mode name"));
    // Each change of the text goes to the session as the new name, including changes made by code
    // unless signals are blocked, as selectPreset() does.
    connect(m_name, &InlineTextField::textChanged, this, [this](const QString& text) { m_editor->setName(text); });
    line->addWidget(m_name);
    line->addStretch(1);
    // Balances the back button on the left, so the title or the icon and name sit near the middle
    // of the header. A button 60 px wide reserves 60 px here.
    line->addSpacing(back->sizeHint().width());
    return header;
}

// The dictation presentation returns early with its single section. The preset picker, tone row
// and clip then stay null, and the modeChanged handler that drives them is not connected.
QWidget* ModeSettingsView::buildFirstCard(QWidget* parent)
{
    SettingsCard* first = card(parent, QStringLiteral("ModePresetCard"));
    m_firstCard = first;
    first->rows()->setSpacing(int(PresetCardClip::kCardSpacing));
    if (m_options.presentation == Presentation::dictation) {
        m_section = new DictationSettingsSectionView(
            {*m_editor, *m_flow, m_deps.selector, m_deps.downloads, m_deps.policy, m_deps.accountKeyStored}, first);
        first->rows()->addWidget(m_section);
        return first;
    }

    auto* presetRow = new QWidget(first);
    presetRow->setObjectName(QStringLiteral("PresetRow"));
    m_presetLine = new QHBoxLayout(presetRow);
    m_presetLine->setContentsMargins(0, 0, 0, 0);
    m_presetLine->setSpacing(5);
    auto* title = new QLabel(tr("Preset"), presetRow);
    QFont medium = title->font();
    medium.setWeight(QFont::Medium);
    title->setFont(medium);
    m_presetLine->addWidget(title);
    m_presetLine->addStretch(1);
    VelmoPresetPicker::Options presetOptions;
    presetOptions.id = QStringLiteral("VelmoPresetPicker-") + m_editor->mode().key + QStringLiteral("-preset");
    presetOptions.labelWidth = 150;
    presetOptions.panelWidth = 200;
    // A mode being created starts with no preset selected, because choosing one is what creates
    // it; an existing mode starts on its own type.
    m_preset =
        new VelmoPresetPicker({m_deps.notifications, m_deps.panelEnvironment}, presetOptions,
                              m_options.isNewMode ? std::nullopt : std::optional(m_editor->mode().type), presetRow);
    m_preset->setAccessibleName(tr("Preset"));
    connect(m_preset, &VelmoPresetPicker::presetChosen, this, &ModeSettingsView::selectPreset);
    m_presetLine->addWidget(m_preset);
    first->rows()->addWidget(presetRow);

    m_tone = new ToneRow(*m_editor, first);
    first->rows()->addWidget(m_tone);
    // The tone row comes and goes inside a card that grows and shrinks
    // around it instead of making the page jump.
    m_clip = new PresetCardClip(first, this);
    // The starting state is set directly on both the row and the clip, before
    // toneRowInLayoutChanged is connected. Later changes go through the clip instead, which
    // decides when the row enters or leaves the layout.
    m_showsToneRow = ToneRow::showsToneRow(m_editor->mode(), m_editor->isNewMode());
    m_tone->setVisible(m_showsToneRow);
    m_clip->setToneRowInLayout(m_showsToneRow);
    connect(m_clip, &PresetCardClip::toneRowInLayoutChanged, m_tone, &QWidget::setVisible);
    // The tone row asks the clip before its example appears or goes, so the card's height can
    // follow. The hide step is handed over as a function for the clip to run.
    m_tone->setExampleHooks({[this](bool alreadyShown) { m_clip->exampleWillShow(alreadyShown); },
                             [this](std::function<void()> hide) { m_clip->hideExample(std::move(hide)); }});
    connect(m_editor, &ModeEditorSession::modeChanged, this, [this] {
        refreshPresetRow();
        const bool shows = ToneRow::showsToneRow(m_editor->mode(), m_editor->isNewMode());
        // Most edits do not affect the tone row; comparing with the remembered state keeps a
        // change of name or icon from starting the card's height change again.
        if (shows == m_showsToneRow)
            return;
        m_showsToneRow = shows;
        // The clip is told the row's height before it is told of the change, so it knows how far
        // the card has to grow or shrink.
        m_clip->toneRowHeightChanged(m_tone->height());
        m_clip->showsToneRowChanged(shows);
    });
    refreshPresetRow();
    return first;
}

void ModeSettingsView::refreshPresetRow()
{
    if (!m_preset)
        return;
    const Mode& mode = m_editor->mode();
    // While a mode is being created its type is not yet a choice, so the picker is not made to
    // show it.
    if (!m_editor->isNewMode())
        m_preset->setSelection(mode.type);
    // The information button tells what the chosen type does.
    const std::optional<ModeType> described = m_editor->isNewMode() ? std::nullopt : std::optional(mode.type);
    // The button is rebuilt only when the described type changes, so an edit of the name keeps the
    // existing one. For a mode being created nothing is described: the code goes on, deletes a
    // null pointer harmlessly and makes no button.
    if (m_presetInfo && described == m_describedType)
        return;
    m_describedType = described;
    delete m_presetInfo;
    m_presetInfo = nullptr;
    if (described) {
        m_presetInfo = new InfoButton(ModeTypes::summary(mode.type), 300, std::nullopt, m_preset->parentWidget());
        // Index 1 is right after the title and before the stretch, so the row reads title,
        // information button, free space, picker.
        m_presetLine->insertWidget(1, m_presetInfo);
        // Made later than the cards: read where it stands, just before the picker.
        QWidget* before = m_preset->previousInFocusChain();
        // Walks back past widgets that take no focus to find the real tab stop before the picker.
        // The focus chain is a ring, so reaching the picker again means that there is none, and
        // the order is then left alone.
        while (before && before != m_preset && before->focusPolicy() == Qt::NoFocus)
            before = before->previousInFocusChain();
        if (before && before != m_preset)
            TabOrder::arrange({before, m_presetInfo, m_preset});
    }
}

// For a mode being created the order matters: the mode is made, added to the store and then
// adopted, so the session never holds a created mode that the store lacks. For an existing mode a
// copy with the new type goes through the session's update().
void ModeSettingsView::selectPreset(ModeType type)
{
    if (m_editor->isNewMode()) {
        const Mode created = m_deps.modes.makeNewMode(type);
        m_deps.modes.addMode(created);
        m_editor->adoptCreatedMode(created);
        if (m_name) {
            // Without the blocker, filling in the display name would emit textChanged and reach
            // setName() as if the user had typed it.
            const QSignalBlocker quiet(m_name);
            m_name->setText(Mode::displayName(created.name, created.type));
        }
        // Comes after the adoption, because the fade skips widgets that are hidden and the
        // advanced row is hidden while a mode is being created.
        fadeInCardsBelowPreset();
        return;
    }
    m_editor->update(m_editor->mode().withType(type));
}

void ModeSettingsView::fadeInCardsBelowPreset()
{
    // The new mode's remaining cards come in softly instead of popping in.
    for (QWidget* shown : {m_advancedRow, m_advanced}) {
        // isHidden() reads the widget's own flag, not whether it is on screen. With the advanced
        // settings closed, their content is skipped here and only the row fades in.
        if (!shown || shown->isHidden())
            continue;
        auto* effect = new QGraphicsOpacityEffect(shown);
        effect->setOpacity(0);
        shown->setGraphicsEffect(effect);
        // The animation belongs to the effect and the effect to the widget. Installing another
        // effect therefore deletes the old one with its animation, and an old fade cannot clear a
        // newer effect.
        auto* fade = new QPropertyAnimation(effect, "opacity", effect);
        fade->setDuration(kCardsFadeMs);
        fade->setEasingCurve(TimingCurves::revealEaseOut());
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        // A finished fade leaves no effect behind, so painting stays direct.
        connect(fade, &QPropertyAnimation::finished, shown, [shown] { shown->setGraphicsEffect(nullptr); });
        fade->start();
    }
}

QWidget* ModeSettingsView::buildAdvancedRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    m_advancedRow = row;
    row->setObjectName(QStringLiteral("AdvancedSettingsRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    m_advancedButton = new DisclosureButton(tr("Advanced settings"), row);
    m_advancedButton->setObjectName(QStringLiteral("AdvancedSettingsButton"));
    m_advancedButton->setAccessibleName(tr("Advanced settings"));
    connect(m_advancedButton, &QAbstractButton::clicked, this, [this] { toggleAdvancedSettings(); });
    line->addWidget(m_advancedButton);
    line->addStretch(1);
    if (m_options.presentation == Presentation::dictation && m_options.onAddMode) {
        m_addMode = new QPushButton(tr("Add another mode"), row);
        m_addMode->setFlat(true);
        KitFocusRing::attach(m_addMode, 4);
        m_addMode->setCursor(Qt::PointingHandCursor);
        // Calls onAddMode without a test, because the button is made only when that callback is
        // set.
        connect(m_addMode, &QPushButton::clicked, this, [this] { m_options.onAddMode(); });
        line->addWidget(m_addMode);
        line->addSpacing(12);
    }
    return row;
}

// Everything is built at once, even though it starts hidden, so opening the section only changes
// visibility and the cards can be reached before that.
QWidget* ModeSettingsView::buildAdvancedContent(QWidget* parent)
{
    auto* advanced = new QWidget(parent);
    advanced->setObjectName(QStringLiteral("AdvancedSettingsContent"));
    auto* column = new QVBoxLayout(advanced);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    SettingsCard* models = card(advanced, QStringLiteral("ModeModelsCardFrame"));
    m_modelsCard =
        new ModeModelsCard({*m_editor, m_deps.lookup, m_deps.pickerSource, m_deps.settings, m_deps.notifications,
                            m_deps.visibleVoiceModels, m_deps.visibleLanguageModels, m_deps.voiceModels,
                            m_deps.languageModels, m_deps.realtimeExcludesSpeakers, m_deps.panelEnvironment},
                           models);
    // The card itself is the context, so the notifications end with it and the captured pointer is
    // not used after the card is gone.
    if (m_deps.watchCatalogue)
        m_deps.watchCatalogue(m_modelsCard, [card = m_modelsCard] { card->catalogueChanged(); });
    models->rows()->addWidget(m_modelsCard);
    column->addWidget(models);

    ModeOptionCards::Dependencies options{*m_editor};
    // The two global settings are read from the store here, while the page is being built, and
    // handed to the option cards as their starting values.
    options.globalPlaybackRaw = m_deps.modes.defaultPlaybackBehaviorRaw();
    options.globalAutoPasteEnabled = m_deps.modes.autoPasteEnabled();
    options.systemAudioAllowed = m_deps.systemAudioAllowed;
    options.realtimeExcludesSpeakers = m_deps.realtimeExcludesSpeakers;
    options.muffleAvailable = m_deps.muffleAvailable;
    options.tapMixers = m_deps.tapMixers;
    m_optionCards = new ModeOptionCards(options, advanced);
    column->addWidget(m_optionCards);

    // The last mode cannot be deleted; the dictation page never deletes.
    if (m_options.presentation == Presentation::mode && m_deps.modes.modes().size() >= 2)
        column->addWidget(buildDeleteCard(advanced));
    return advanced;
}

QWidget* ModeSettingsView::buildDeleteCard(QWidget* parent)
{
    SettingsCard* remove = card(parent, QStringLiteral("ModeDeleteCard"));
    remove->rows()->setSpacing(10);
    auto* row = new QWidget(remove);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(5);
    auto* title = new QLabel(tr("Delete this mode"), row);
    QFont medium = title->font();
    medium.setWeight(QFont::Medium);
    title->setFont(medium);
    line->addWidget(title);
    line->addStretch(1);
    auto* button = new QPushButton(row);
    button->setObjectName(QStringLiteral("ModeDeleteButton"));
    button->setFlat(true);
    KitFocusRing::attach(button, 4);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(22, 22);
    const QImage trash = SymbolIcons::image(QStringLiteral("trash"), 16, QColor(255, 59, 48), 2);
    button->setIcon(QIcon(QPixmap::fromImage(trash)));
    // The button shows just an icon, so it needs a spoken name of its own.
    button->setAccessibleName(tr("Delete this mode"));
    connect(button, &QPushButton::clicked, this, &ModeSettingsView::confirmAndDelete);
    line->addWidget(button);
    remove->rows()->addWidget(row);
    m_deleteButton = button;
    m_deleteCard = remove;
    return remove;
}

// Builds the question from the mode's display name, then asks in one of two ways: confirmDelete
// answers at once with true or false, while the standard question box is given the deletion as a
// function. Both lead to the same steps.
void ModeSettingsView::confirmAndDelete()
{
    const QString name = Mode::displayName(m_editor->mode().name, m_editor->mode().type);
    const QString title = tr("Delete %1 mode").arg(name);
    const QString message = tr("This will permanently delete the %1 mode").arg(name);
    // The mode leaves the store first, so whoever handles deleteRequested or onBack already finds
    // the list without it. Going back comes last.
    const auto remove = [this] {
        m_deps.modes.deleteMode(m_editor->mode().key);
        emit deleteRequested();
        if (m_options.onBack)
            m_options.onBack();
    };
    if (m_deps.confirmDelete) {
        if (m_deps.confirmDelete(this, title, message))
            remove();
        return;
    }
    askBeforeDestroying(this, title, message, tr("Delete"), remove);
}

// Used by the modes list only. Connecting refreshInstructions() here, after m_instructionsCard is
// set, lets that method use the card without a null test.
QWidget* ModeSettingsView::buildInstructionsCard(QWidget* parent)
{
    SettingsCard* holder = card(parent, QStringLiteral("ModeInstructionsCard"));
    m_instructionsCard = holder;
    m_instructions = new ModeInstructionsSection(*m_editor, holder);
    holder->rows()->addWidget(m_instructions);
    connect(m_editor, &ModeEditorSession::modeChanged, this, &ModeSettingsView::refreshInstructions);
    refreshInstructions();
    return holder;
}

void ModeSettingsView::refreshInstructions()
{
    // Only custom modes write their own instructions; the others use their type's.
    const bool shown = m_editor->mode().type == ModeType::custom && !m_editor->isNewMode();
    // Returns when the card is already as wanted, so edits to a custom mode, such as typing its
    // instructions, do not restart the fade.
    if (shown == !m_instructionsCard->isHidden())
        return;
    m_instructionsCard->setVisible(shown);
    // Leaving the custom type hides the card at once; only its appearance is animated.
    if (!shown)
        return;
    auto* effect = new QGraphicsOpacityEffect(m_instructionsCard);
    // The card takes its place in the layout right away but stays transparent until the fade
    // starts, so the cards below move first. With the 200 ms delay and the 300 ms fade it is fully
    // visible after about half a second.
    effect->setOpacity(0);
    m_instructionsCard->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(300);
    fade->setEasingCurve(TimingCurves::cubic(0.215, 0.61, 0.355, 1));
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    QWidget* faded = m_instructionsCard;
    connect(fade, &QPropertyAnimation::finished, faded, [faded] { faded->setGraphicsEffect(nullptr); });
    // The animation is the timer's context, so if the effect is replaced or the card destroyed
    // within the 200 ms, the pending start is dropped with it.
    QTimer::singleShot(200, fade, [fade] { fade->start(); });
}

// Flips m_expanded first and derives the content, the chevron and the hint from it, so the three
// cannot disagree. The hint gives way while the section is open.
void ModeSettingsView::toggleAdvancedSettings()
{
    m_expanded = !m_expanded;
    m_advanced->setVisible(m_expanded);
    m_advancedButton->setProperty("open", m_expanded);
    m_advancedButton->update();
    if (m_hint)
        m_hint->setVisible(!m_expanded);
    // Waits for the event loop, because the layout has not yet placed the content just shown and
    // the scroll bar's range is still the old one.
    if (m_expanded)
        QTimer::singleShot(0, this, &ModeSettingsView::scrollToAdvancedBottom);
}

void ModeSettingsView::scrollToAdvancedBottom()
{
    // The section may have been closed again before the queued call arrived; the page then stays
    // where it is.
    if (!m_expanded)
        return;
    // The end of the opened section goes to the bottom edge of the view.
    const int bottom = m_advanced->mapTo(m_scroll->viewport(), QPoint(0, m_advanced->height())).y();
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // Moves the bar by the distance between the section's end and the view's lower edge. With the
    // bar at 100, the end at 900 and a view 600 high, the value becomes 100 + 900 - 600 = 400. The
    // bounds catch a section that ends too high or too low to be aligned.
    bar->setValue(qBound(bar->minimum(), bar->value() + bottom - m_scroll->viewport()->height(), bar->maximum()));
}

void ModeSettingsView::refreshSaveError()
{
    m_saveError->setText(m_editor->saveError());
    // A hidden label takes no room in the column, so the cards move up again once the error is
    // cleared.
    m_saveError->setVisible(!m_editor->saveError().isEmpty());
}

void ModeSettingsView::refreshHeader()
{
    // A mode being created shows its header and preset card only.
    if (m_advancedRow)
        m_advancedRow->setVisible(!m_editor->isNewMode());
    // The dictation page has none of the widgets below; this one test stands for all three, as
    // buildHeader() makes them together.
    if (!m_name)
        return;
    const bool creating = m_editor->isNewMode();
    m_newModeTitle->setVisible(creating);
    m_icon->setVisible(!creating);
    m_name->setVisible(!creating);
    m_icon->update();
}

// Centres the hint 16 px above the bottom edge: in a view of 800 by 600 a hint of 200 by 40 goes
// to x 300 and y 544. It is outside the layout, so resizeEvent() has to call this.
void ModeSettingsView::placeHint()
{
    if (!m_hint)
        return;
    const QSize size = m_hint->sizeHint();
    m_hint->setGeometry((width() - size.width()) / 2, height() - size.height() - 16, size.width(), size.height());
}

void ModeSettingsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The top bar places itself; the modes list's header is ours.
    if (m_header && !m_topBar) {
        // The header is in no layout, so it gets the full width and its fixed height of 46 px by
        // hand, and is raised to stay above the scrolled cards.
        m_header->setGeometry(0, 0, width(), 46);
        m_header->raise();
    }
    placeHint();
}

} // namespace velm
