/*
 * Runs the page on which words and replacements are added, edited, deleted, searched and imported.
 * One text field serves as both the new entry and the search query, so typing filters the list
 * while the submit actions store the same text. Edits go to the settings manager, and its change
 * signal leads back through settingsChanged and applyListBuild to the row list. The rows pass
 * through three stages: store order, then the order of the current visit, then the matches of the
 * query. Steps that have to wait run through the scheduler and check first that the page still
 * exists.
 */
#include "ui/vocabulary/VocabularyView.h"

#include "modes/OnboardingToastItem.h"
#include "modes/OnboardingToastStore.h"
#include "modes/SettingsManager.h"
#include "ui/announcements/OnboardingToastOverlay.h"
#include "ui/dialogs/WarningModalOverlay.h"
#include "ui/dialogs/WarningState.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SideSheet.h"
#include "ui/settings/SettingsScrollView.h"
#include "ui/settings/TopBar.h"
#include "ui/text/PlainInputField.h"
#include "ui/text/ResizingTextView.h"
#include "ui/vocabulary/DroppedFile.h"
#include "ui/vocabulary/ImportCSVSheetContent.h"
#include "ui/vocabulary/VocabularyFilePanels.h"
#include "ui/vocabulary/VocabularyImporter.h"
#include "ui/vocabulary/VocabularyInputParts.h"
#include "ui/vocabulary/VocabularyRow.h"
#include "ui/vocabulary/VocabularyRowList.h"
#include "ui/vocabulary/VocabularyRows.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QShortcut>
#include <QUuid>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace velm {

namespace {

/// Whether a person gave the focus anywhere, by key or by click, while it
/// exists.
class FocusMoveWatch final : public QObject {
public:
    // A filter on the application object sees the events of every widget, so a focus change
    // outside the page counts too. Qt removes the filter when this object is destroyed, which ends
    // the watch.
    explicit FocusMoveWatch(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }
    bool moved = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Focus set by code usually carries Qt::OtherFocusReason, and a window switch carries its
        // own reason; both fall to the default case and do not count as a person's move.
        if (event->type() == QEvent::FocusIn) {
            switch (static_cast<QFocusEvent*>(event)->reason()) {
            case Qt::TabFocusReason:
            case Qt::BacktabFocusReason:
            case Qt::MouseFocusReason:
            case Qt::ShortcutFocusReason: moved = true; break;
            default: break;
            }
        }
        // The filter just observes: returning true would keep the event from its widget.
        return false;
    }
};

// Makes an empty replacement with a new uppercase id. It fills the sheet's state before the first
// selection, and submitReplacement takes just the id from it.
Replacement blankReplacement()
{
    return Replacement{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), {}, {}};
}

// Cuts blanks from both ends but leaves line breaks alone. For " \ta b\t" start stops at 2 and end
// at 5, giving "a b". For a text of blanks alone start reaches end, the second loop does not run,
// and the result is empty.
QString trimmedSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

// Members are initialised in the order the class declares them, so m_ownPanels must be declared
// ahead of m_panels, which dereferences it when the caller passes no panels. The body builds the
// input section before the list and the list before the first rebuildList, because filtering reads
// the field and writes to the list.
VocabularyView::VocabularyView(Dependencies dependencies, QWidget* parent)
    : SettingsPage(parent), m_deps(dependencies),
      m_scheduler(dependencies.scheduler ? *dependencies.scheduler : DelayScheduler::qtTimers()),
      m_ownPanels(dependencies.filePanels ? nullptr : VocabularyFilePanels::system()),
      m_panels(dependencies.filePanels ? *dependencies.filePanels : *m_ownPanels),
      m_importer(new VocabularyImporter(dependencies.settings, this)), m_activeReplacement(blankReplacement())
{
    setObjectName(QStringLiteral("VocabularyView"));
    // The top bar floats over the scrolled list but is read first, so it is
    // built first: Tab follows the order widgets were made in.
    const QString info = tr("Words help the voice model recognize names, acronyms, and jargon. Add only the ones it "
                            "gets wrong, since too many can hurt accuracy.\n\nReplacements run after transcription "
                            "and swap a word or phrase for your exact text, every time. Use them for words that keep "
                            "coming out wrong, or for links and snippets.");
    m_topBar = new TopBar(title(), info, false, this);
    m_importButton = new GlassIconButton(QStringLiteral("arrow.down.doc.fill"), tr("Import CSV"),
                                         GlassIconButton::LabelEdge::leading, m_topBar);
    m_importButton->circle()->setIconSize(14);
    m_importButton->circle()->setIconOffsetY(-1);
    m_importButton->setAcceptDrops(true);
    // Drags over the button arrive in eventFilter of this page, which handles them in the button's
    // place.
    m_importButton->installEventFilter(this);
    connect(m_importButton, &GlassIconButton::clicked, this, &VocabularyView::toggleImportSheet);
    m_topBar->setTrailing(m_importButton);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    m_scroll = new SettingsScrollView({16, 16, 20, std::nullopt}, true, this);
    stack->addWidget(m_scroll);
    QWidget* column = m_scroll->columnWidget();
    m_scroll->column()->setSpacing(8);
    m_scroll->column()->addWidget(buildInputSection(column));
    m_list = new VocabularyRowList(
        *m_scroll,
        [this](const SettingsTextItem& item, VocabularyRow* spare, QWidget* parent) {
            // `spare` is a row widget that may be reused; makeRow turns it into a row for `item`
            // or builds a new one when it is null.
            return makeRow(item, spare, parent);
        },
        column);
    m_scroll->column()->addWidget(m_list);
    m_scroll->column()->addStretch(1);
    m_scroll->column()->addSpacing(80);
    // Being built first also puts the bar beneath the scroll view in stacking order, so it has to
    // be raised once the scroll view exists.
    m_topBar->raise();

    if (m_deps.toastManager) {
        m_toasts = new OnboardingToastOverlay(OnboardingToastItem::vocabularyToasts(), *m_deps.toastManager, nullptr,
                                              this, m_deps.scheduler);
    }

    // The builder reads m_importSheet through `this`. The member holds the sheet only after this
    // assignment, so the builder must not run inside the constructor of SideSheet.
    m_importSheet = new SideSheet(
        this,
        [this]() -> QWidget* {
            auto* sheet = new ImportCSVSheetContent;
            connect(sheet, &ImportCSVSheetContent::backRequested, m_importSheet, &SideSheet::dismiss);
            connect(sheet, &ImportCSVSheetContent::downloadExampleRequested, this,
                    &VocabularyView::presentExampleSavePanel);
            connect(sheet, &ImportCSVSheetContent::importFileRequested, this, &VocabularyView::presentImportOpenPanel);
            connect(sheet, &ImportCSVSheetContent::fileDropped, this, [this](const QUrl& url) {
                QPointer<VocabularyView> self(this);
                // The URL is captured by value, so the delayed step needs nothing from the sheet
                // content that reported the drop. The page is held by a guarded pointer because it
                // can be destroyed during the delay.
                m_scheduler.schedule(kSheetDropDelay, [self, url] {
                    if (!self)
                        return;
                    self->m_importSheet->setPresented(false);
                    self->handleDroppedCSVFile(url);
                });
            });
            return sheet;
        },
        false, m_deps.scheduler);
    m_replacementSheet = new SideSheet(
        this,
        [this]() -> QWidget* {
            // The editor starts from the three members that selectItem fills in before it presents
            // the sheet.
            auto* editor = new ReplacementEditView({m_deps.settings, m_deps.scheduler}, m_activeReplacement,
                                                   m_isEditingReplacement, m_replacementSheetFocus);
            // Each change is copied back, so an editor built again without a new selection starts
            // from the latest text and not from the stored one.
            connect(editor, &ReplacementEditView::workingCopyChanged, this,
                    [this](const Replacement& copy) { m_activeReplacement = copy; });
            connect(editor, &ReplacementEditView::closeRequested, m_replacementSheet, &SideSheet::dismiss);
            return editor;
        },
        false, m_deps.scheduler);
    connect(m_replacementSheet, &SideSheet::presentedChanged, this, [this](bool presented) {
        updateShortcuts();
        if (!presented)
            focusAddFieldLater();
    });
    // Closing this sheet, unlike the replacement sheet, does not move the focus to the add field.
    connect(m_importSheet, &SideSheet::presentedChanged, this, &VocabularyView::updateShortcuts);
    new WarningModalOverlay(this, m_deps.warnings);

    buildShortcuts();
    connect(m_importer, &VocabularyImporter::finished, this, &VocabularyView::showNotice);
    connect(&m_deps.settings, &SettingsManager::saveFailed, this, [this](const QString& reason) {
        // Only while the page is on screen: the edit that failed was made here.
        if (m_onScreen)
            showNotice(ImportNotice::changeNotSaved(reason));
    });
    connect(&m_deps.settings, &SettingsManager::activeSettingsChanged, this, &VocabularyView::settingsChanged);
    m_deps.bus.addObserver(QString(notifications::settingsTabReselected), this, [this](const Notification&) {
        m_replacementSheet->setPresented(false);
        m_importSheet->setPresented(false);
    });
    // The first fill bypasses settingsChanged. No visit has begun, the session order is empty, and
    // so rebuildList shows the rows in store order.
    m_storeRows = SettingsTextItem::items(m_deps.settings.activeSettings().vocabulary,
                                          m_deps.settings.activeSettings().replacements);
    rebuildList();
}

VocabularyView::~VocabularyView() = default;

QString VocabularyView::title() const
{
    return tr("Vocabulary");
}

// Builds the bar with the add field and its two chips, and below it the hidden box for the
// replacement text. The colours and hints are set at the end because applyFieldColors needs both
// fields and updateHints needs both chips.
QWidget* VocabularyView::buildInputSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* bar = new FieldGround(10, section);
    m_inputBar = bar;
    bar->setFixedHeight(kInputLineHeight);
    // The field and its hints share one line while the whole placeholder
    // fits beside them; in a narrower window the hints take a second line.
    auto* lines = new QVBoxLayout(bar);
    // placeHints subtracts these 16 and 10 points again when it works out the room in the bar; the
    // values have to change together.
    lines->setContentsMargins(16, 0, 10, 0);
    lines->setSpacing(0);
    m_inputLine = new QWidget(bar);
    m_inputLine->setFixedHeight(kInputLineHeight);
    lines->addWidget(m_inputLine);
    m_hintLine = new QWidget(bar);
    m_hintLine->setFixedHeight(kHintLineHeight);
    m_hintLine->hide();
    lines->addWidget(m_hintLine);
    auto* hintRow = new QHBoxLayout(m_hintLine);
    hintRow->setContentsMargins(0, 0, 0, kHintLineBottomMargin);
    hintRow->setSpacing(10);
    hintRow->addStretch(1);
    auto* row = new QHBoxLayout(m_inputLine);
    row->setContentsMargins(0, 0, 0, 0);
    // This spacing is the 10 that placeHints adds for each shown chip.
    row->setSpacing(10);
    m_addField = new PlainInputField(m_inputLine);
    m_addField->setObjectName(QStringLiteral("vocabularyAddField"));
    m_addField->setPlaceholderText(tr("New word or replacement"));
    // A longer entry is a pasted paragraph, not a word; the list and the
    // transcription prompt only slow down with it.
    m_addField->setMaxLength(int(Settings::kMaxWordLength));
    m_addField->setAccessibleName(tr("New word or replacement"));
    QFont font = m_addField->font();
    font.setPointSizeF(13);
    m_addField->setFont(font);
    m_addField->setOnSubmit([this] { submitWord(); });
    // Shared by Tab and Backtab, since with two fields both keys lead to the other one. While the
    // replacement field is hidden it does nothing and returns false.
    const auto tabToReplacement = [this] {
        if (!m_showReplacementField)
            return false;
        m_addField->setFocused(false);
        // Queued, so the editor takes the focus after the key press being handled now is finished.
        QMetaObject::invokeMethod(
            this, [this] { m_replacementField->editor()->setFocus(Qt::TabFocusReason); }, Qt::QueuedConnection);
        return true;
    };
    m_addField->setOnTab(tabToReplacement);
    m_addField->setOnBacktab(tabToReplacement);
    row->addWidget(m_addField, 1);
    auto* addHint = new HintChip(tr("Add word"), {QStringLiteral("\u23CE")}, m_inputLine);
    m_addHint = addHint;
    connect(addHint, &QAbstractButton::clicked, this, &VocabularyView::submitWord);
    row->addWidget(addHint);
    auto* replaceHint = new HintChip(tr("Replace with..."), {tr("Ctrl"), QStringLiteral("\u23CE")}, m_inputLine);
    m_replaceHint = replaceHint;
    connect(replaceHint, &QAbstractButton::clicked, this, &VocabularyView::submitReplacement);
    row->addWidget(replaceHint);
    connect(bar, &FieldGround::clicked, this, &VocabularyView::focusAddField);
    // eventFilter watches the bar's width to decide whether the chips still fit beside the field.
    bar->installEventFilter(this);
    connect(m_addField, &PlainInputField::valueChanged, this, [this] {
        refilter();
        updateHints();
    });
    connect(m_addField, &PlainInputField::focusedChanged, this, [this, bar](bool focused) {
        bar->setFocused(focused);
        updateHints();
    });
    column->addWidget(bar);

    m_replacementBox = new QWidget(section);
    m_replacementBox->setFixedHeight(96);
    auto* box = new QGridLayout(m_replacementBox);
    box->setContentsMargins(0, 0, 0, 0);
    m_replacementField = new ResizingTextView(m_replacementBox);
    m_replacementField->setPlaceholder(tr("Replace with\u2026"));
    limitTextLength(m_replacementField->editor(), Settings::kMaxReplacementLength);
    m_replacementField->setCanHaveNewLineCharacters(true);
    m_replacementField->setGreedyWidth(true);
    m_replacementField->setCornerRadius(10);
    m_replacementField->setContentPadding(QMargins(16, 10, 16, 10));
    m_replacementField->setShowsFocusRing(false);
    m_replacementField->setFocusesNextByTab(true);
    // Returns true in every case, because the add field, unlike the replacement field, is there at
    // all times.
    const auto tabToAdd = [this] {
        focusAddFieldLater();
        return true;
    };
    m_replacementField->setOnTab(tabToAdd);
    m_replacementField->setOnBacktab(tabToAdd);
    connect(m_replacementField, &ResizingTextView::focusedChanged, this, &VocabularyView::applyFieldColors);
    box->addWidget(m_replacementField, 0, 0);
    // The caption lies in the same grid cell as the text field, over its lower right corner. It is
    // transparent to the mouse so that a click there reaches the text; the chip names the keys and
    // is not a button here.
    auto* caption = new HintChip(tr("Add replacement"), {tr("Ctrl"), QStringLiteral("\u23CE")}, m_replacementBox);
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->addWidget(caption, 0, 0, Qt::AlignBottom | Qt::AlignRight);
    box->setContentsMargins(0, 0, 0, 0);
    caption->setContentsMargins(0, 0, 4, 4);
    // Hidden directly and not through setReplacementFieldShown, which would reach updateShortcuts,
    // and that needs the sheets and the Escape shortcut the constructor creates later.
    m_replacementBox->hide();
    column->addWidget(m_replacementBox);
    applyFieldColors();
    updateHints();
    return section;
}

void VocabularyView::applyFieldColors()
{
    // Taken from the palette each time it changes: a page built before it
    // joins a dark window would otherwise keep light-mode text.
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    m_addField->setTextColor(dark ? whiteAt(0.85) : blackAt(0.85));
    m_addField->setPlaceholderColor(readableSecondaryText(dark ? ColorScheme::dark : ColorScheme::light));
    m_replacementField->setBackgroundColor(dark ? blackAt(0.12) : whiteAt(0.7));
    // The field's own focus ring is turned off, so the stroke has to show the focus: its opacity
    // rises from 0.1 to 0.25 in dark mode and from 0.15 to 0.25 in light mode.
    const bool focused = m_replacementField->isFocused();
    m_replacementField->setStrokeColor(focused ? (dark ? whiteAt(0.25) : blackAt(0.25))
                                               : (dark ? whiteAt(0.1) : blackAt(0.15)));
}

void VocabularyView::changeEvent(QEvent* event)
{
    SettingsPage::changeEvent(event);
    // The check on the field covers a palette change that arrives before the input section is
    // built.
    if (event->type() == QEvent::PaletteChange && m_addField)
        applyFieldColors();
}

void VocabularyView::buildShortcuts()
{
    // Window-wide, as the page's other keys; Escape only while the
    // replacement field is shown so it never takes the window's Escape.
    QWidget* scope = this;
    // Qt treats the main Return key and the keypad's Enter as different keys, so each needs a
    // shortcut of its own.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* submit = new QShortcut(keys, scope);
        // With this context the keys work while the focus is on the page or on one of its
        // children.
        submit->setContext(Qt::WidgetWithChildrenShortcut);
        m_submitShortcuts.append(submit);
        connect(submit, &QShortcut::activated, this, &VocabularyView::submitReplacement);
    }
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), scope);
    m_escape->setContext(Qt::WidgetWithChildrenShortcut);
    // Starts disabled because the replacement field starts hidden; from here on updateShortcuts
    // decides.
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, &VocabularyView::closeReplacementField);
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), scope);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    // Find leads to the add field because its text is also the query of the list.
    connect(find, &QShortcut::activated, this, &VocabularyView::focusAddField);
}

// The text as typed, untrimmed. It is the entry to be submitted and the query that refilter and
// settingsChanged use.
QString VocabularyView::newWord() const
{
    return m_addField->text();
}

QString VocabularyView::replacementText() const
{
    return m_replacementField->text();
}

bool VocabularyView::isImportSheetShown() const
{
    return m_importSheet->isPresented();
}

bool VocabularyView::isReplacementSheetShown() const
{
    return m_replacementSheet->isPresented();
}

// Null while the sheet holds no content, since qobject_cast passes a null pointer through.
ImportCSVSheetContent* VocabularyView::importSheetContent() const
{
    return qobject_cast<ImportCSVSheetContent*>(m_importSheet->content());
}

ReplacementEditView* VocabularyView::replacementEditor() const
{
    return qobject_cast<ReplacementEditView*>(m_replacementSheet->content());
}

// Stores the typed word and resets the input. Text waiting in the replacement field is discarded,
// because this action adds a plain word.
void VocabularyView::submitWord()
{
    if (newWord().isEmpty())
        return;
    // A copy is edited and then saved as a whole; when appendVocabularyTerm returns false, nothing
    // is saved.
    Settings settings = m_deps.settings.activeSettings();
    if (SettingsEdits::appendVocabularyTerm(newWord(), settings.vocabulary))
        m_deps.settings.saveSettings(settings);
    // The field is cleared even if the word was not added, and the refilter after it brings back
    // the full list.
    m_addField->setValue({});
    refilter();
    if (m_showReplacementField) {
        setReplacementFieldShown(false);
        m_replacementField->setText({});
    }
    updateHints();
}

// Works in two stages. The first call with a word reveals the replacement field and returns; the
// next one, with text in that field, stores the pair. An empty word stops both stages.
void VocabularyView::submitReplacement()
{
    if (newWord().isEmpty())
        return;
    if (!m_showReplacementField) {
        setReplacementFieldShown(true);
        m_addField->setFocused(false);
        QPointer<VocabularyView> self(this);
        // The box may be closed again during the delay, for example with Escape. The check on the
        // flag keeps the focus from going to a hidden editor.
        m_scheduler.schedule(kRevealFocusDelay, [self] {
            if (self && self->m_showReplacementField)
                self->m_replacementField->editor()->setFocus(Qt::OtherFocusReason);
        });
        return;
    }
    // Trimming serves this test alone; the text is stored as typed. A field with two spaces is
    // refused, while " x " keeps both of its spaces. A lone line break passes, since it is not
    // trimmed.
    if (trimmedSpacesAndTabs(replacementText()).isEmpty())
        return;
    // The id is new on each call, so the entry does not take the id of a replacement that is being
    // shown.
    m_deps.settings.upsertReplacement(Replacement{blankReplacement().id, newWord(), replacementText()});
    m_addField->setValue({});
    m_replacementField->setText({});
    setReplacementFieldShown(false);
    refilter();
    updateHints();
    focusAddFieldLater();
}

// Gives up the replacement text but leaves the word in the add field, so the list stays filtered
// by it.
void VocabularyView::closeReplacementField()
{
    if (!m_showReplacementField)
        return;
    setReplacementFieldShown(false);
    m_replacementField->setText({});
    focusAddFieldLater();
}

// Changes the flag and the box together, then brings shortcuts and hints into line with them. The
// text is left alone; callers that want it gone clear it themselves.
void VocabularyView::setReplacementFieldShown(bool shown)
{
    m_showReplacementField = shown;
    m_replacementBox->setVisible(shown);
    updateShortcuts();
    updateHints();
}

void VocabularyView::updateShortcuts()
{
    // An open sheet has its own Escape and Ctrl+Return; two shortcuts for
    // one key would cancel each other out.
    const bool sheetOpen = m_importSheet->isPresented() || m_replacementSheet->isPresented();
    for (QShortcut* submit : m_submitShortcuts)
        submit->setEnabled(!sheetOpen);
    // Worked out anew from the current state each time. If a sheet opens while the replacement
    // field is shown, Escape goes off, and it comes back when the sheet closes because the flag is
    // still set.
    m_escape->setEnabled(m_showReplacementField && !sheetOpen);
}

void VocabularyView::focusAddField()
{
    m_addField->setFocused(true);
}

// Moves the focus once control is back in the event loop, so that the key press or closing sheet
// that led here is dealt with first. Qt drops the queued call if the page is destroyed before
// that.
void VocabularyView::focusAddFieldLater()
{
    QMetaObject::invokeMethod(this, &VocabularyView::focusAddField, Qt::QueuedConnection);
}

// The chips show only while the add field has the focus. The replace chip also goes once the
// replacement box is open, whose caption names the same keys. A change in visibility changes the
// width needed, hence placeHints at the end.
void VocabularyView::updateHints()
{
    const bool focused = m_addField->isFocused();
    const bool filled = !newWord().isEmpty();
    m_addHint->setVisible(focused);
    m_replaceHint->setVisible(focused && !m_showReplacementField);
    m_addHint->setEnabled(filled);
    m_replaceHint->setEnabled(filled);
    placeHints();
}

// Decides between one line and two. With a placeholder 150 wide and chips of 90 and 140, the field
// needs 166 and the chips 250, together 416. A bar of 500 has room for 474 and keeps one line; a
// bar of 420 has 394 and wraps.
void VocabularyView::placeHints()
{
    if (!m_inputBar || !m_inputLine)
        return;
    int hintsWidth = 0;
    int hintsHeight = 0;
    // isHidden tells whether the chip itself was hidden. isVisible would also be false while a
    // parent is hidden, such as before the page is first shown, and the width would come out as 0.
    // Height counts hidden chips too.
    for (QWidget* hint : {m_addHint, m_replaceHint}) {
        if (!hint->isHidden())
            hintsWidth += 10 + hint->sizeHint().width();
        hintsHeight = std::max(hintsHeight, hint->sizeHint().height());
    }
    // The field's own frame and text margins take a few points beside the text.
    const int fieldNeeds = QFontMetrics(m_addField->font()).horizontalAdvance(m_addField->placeholderText()) + 16;
    const int room = m_inputBar->width() - 16 - 10;
    const bool wrap = hintsWidth > 0 && fieldNeeds + hintsWidth > room;
    QWidget* line = wrap ? m_hintLine : m_inputLine;
    // The cast holds because buildInputSection gives both lines a QHBoxLayout.
    auto* rowLayout = static_cast<QHBoxLayout*>(line->layout());
    for (QWidget* hint : {m_addHint, m_replaceHint}) {
        if (hint->parentWidget() == line)
            continue;
        // A widget becomes invisible when its parent changes, so the state is noted before the
        // move and restored after it. Both chips go to the same line in a fixed order, which keeps
        // the add chip on the left.
        const bool hidden = hint->isHidden();
        rowLayout->addWidget(hint);
        hint->setVisible(!hidden);
    }
    // A font with a taller line than DejaVu's makes the chips taller than
    // the usual line; the line grows rather than cut their text.
    const int hintLineHeight = std::max(kHintLineHeight, hintsHeight + kHintLineBottomMargin);
    m_hintLine->setFixedHeight(hintLineHeight);
    m_hintLine->setVisible(wrap);
    m_inputBar->setFixedHeight(kInputLineHeight + (wrap ? hintLineHeight : 0));
    // Laid out now, so that what is drawn next shows the chips in place.
    m_inputBar->layout()->activate();
    m_inputLine->layout()->activate();
    m_hintLine->layout()->activate();
}

// A word is edited in its row, a replacement in the sheet. The three members must be set before
// the sheet is presented, because its builder reads them.
void VocabularyView::selectItem(const SettingsTextItem& item)
{
    if (const auto* word = std::get_if<QString>(&item.value)) {
        beginEditingWord(*word);
        return;
    }
    m_activeReplacement = std::get<Replacement>(item.value);
    m_isEditingReplacement = true;
    m_replacementSheetFocus = ReplacementEditFieldFocus::original;
    m_replacementSheet->setPresented(true);
}

void VocabularyView::beginEditingWord(const QString& word)
{
    // A second click on the word being edited changes nothing, so text already typed in its editor
    // is kept.
    if (m_editingWord == word)
        return;
    m_addField->setFocused(false);
    const std::optional<QString> previous = m_editingWord;
    // Set before the rows change: if the row edited so far commits as its editor closes,
    // commitWordEdit finds another word here and ignores it.
    m_editingWord = word;
    for (VocabularyRow* row : rows()) {
        if (row->item().isVocabulary())
            row->setEditing(std::get<QString>(row->item().value) == word, word);
    }
    QPointer<VocabularyView> self(this);
    // By the time this runs the edit may have ended or moved to another word; then the focus is
    // left alone.
    m_scheduler.schedule(kRevealFocusDelay, [self, word] {
        if (!self || self->m_editingWord != word)
            return;
        for (VocabularyRow* row : self->rows()) {
            if (row->isEditing())
                row->editor()->setFocus(Qt::OtherFocusReason);
        }
    });
}

// Ends the edit of `word` and stores the new text if it is neither empty nor unchanged after
// trimming. In the other cases the word stays as it was and the row just leaves editing.
void VocabularyView::commitWordEdit(const QString& word, const QString& text)
{
    // A focus loss after the edit moved on to another word commits nothing.
    if (m_editingWord != word)
        return;
    const QString trimmed = VocabularyCSV::trimWhiteSpaceAndLineBreaks(text);
    // Reset before the editors close, so a focus loss caused by closing them fails the test above
    // and cannot commit a second time.
    m_editingWord.reset();
    Settings settings = m_deps.settings.activeSettings();
    if (!trimmed.isEmpty() && trimmed != word &&
        SettingsEdits::replaceVocabularyTerm(word, trimmed, settings.vocabulary)) {
        // A word's id is made from its text, so a rename changes the id. In the order a, teh, c
        // the renamed word "the" takes over the place of "teh"; without this, updatedSessionOrder
        // would see a new row and put it in front. It has to happen before the save, whose change
        // signal leads to code that reads the order.
        const qsizetype at = m_sessionOrder.indexOf(QStringLiteral("vocab-") + word);
        if (at >= 0)
            m_sessionOrder[at] = QStringLiteral("vocab-") + trimmed;
        m_deps.settings.saveSettings(settings);
    }
    for (VocabularyRow* row : rows())
        row->setEditing(false);
    focusAddFieldLater();
}

void VocabularyView::cancelWordEdit()
{
    // Reset first, as in commitWordEdit, so that an editor losing focus while it closes commits
    // nothing.
    m_editingWord.reset();
    for (VocabularyRow* row : rows())
        row->setEditing(false);
    focusAddFieldLater();
}

// Works out the list for the new settings, at once for a short list and on a worker thread for a
// long one. Both ways end in applyListBuild.
void VocabularyView::settingsChanged()
{
    const Settings& active = m_deps.settings.activeSettings();
    // A snapshot by value: the worker never touches the page's members, and applyListBuild can
    // compare it with the state at the time the result arrives. Qt's containers share their data,
    // so the copies are cheap.
    const VocabularyListBuild::Input input{active.vocabulary, active.replacements, m_storeRows,
                                           m_sessionOrder,    m_onScreen,          newWord()};
    // Counted up for short lists too, so that a slow background result cannot overwrite a newer
    // one that was applied at once.
    const quint64 generation = ++m_listGeneration;
    // Old and new rows both count: 3000 words and 500 replacements replacing 3500 stored rows make
    // 7000.
    if (input.vocabulary.size() + input.replacements.size() + m_storeRows.size() < kBackgroundListRows) {
        applyListBuild(VocabularyListBuild::make(input), input);
        return;
    }
    // Sorting, ordering and filtering a list of tens of thousands of rows
    // held the page for hundreds of milliseconds after an import.
    auto* watcher = new QFutureWatcher<VocabularyListBuild>(this);
    // Connected before setFuture, so the signal cannot be missed if the work is done at once. The
    // watcher belongs to the page and goes with it, and then no result is applied.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, input, generation] {
        watcher->deleteLater();
        if (generation == m_listGeneration)
            applyListBuild(watcher->result(), input);
    });
    watcher->setFuture(QtConcurrent::run([input] { return VocabularyListBuild::make(input); }));
}

// Takes over a finished build. Parts that rest on outdated input are worked out again here, since
// the visit, its order or the query can change while a background build runs.
void VocabularyView::applyListBuild(const VocabularyListBuild& build, const VocabularyListBuild::Input& input)
{
    if (!build.changed)
        return;
    // The store rows are kept even if the visit has changed, because their order does not depend
    // on it; just the later stages are redone.
    m_storeRows = build.storeRows;
    if (m_onScreen != input.onScreen || m_sessionOrder != input.sessionOrder) {
        // The page was shown or left while the list was worked out.
        if (m_onScreen) {
            m_sessionOrder = VocabularyRows::updatedSessionOrder(m_sessionOrder, m_storeRows);
            dismissSatisfiedToasts();
        }
        rebuildList();
        return;
    }
    if (m_onScreen) {
        m_sessionOrder = build.sessionOrder;
        dismissSatisfiedToasts();
    }
    dropGoneEditingWord();
    m_orderedItems = build.orderedItems;
    // The remembered matches come from the old rows. Kept, they would let the next keystroke
    // search rows that are no longer in the list.
    m_matchedQuery.clear();
    m_matchedItems.clear();
    // More was typed during the build, so its filtered rows belong to an older query.
    if (newWord() != input.query) {
        refilter();
        return;
    }
    // Equal sizes can mean that every row matched or, by the rule of VocabularyRows::filtered,
    // that none did. Nothing is remembered then, and the next keystroke searches the whole list.
    if (!input.query.isEmpty() && build.filteredItems.size() != m_orderedItems.size()) {
        m_matchedQuery = input.query;
        m_matchedItems = build.filteredItems;
    }
    m_list->setItems(build.filteredItems, input.query);
}

// Forgets an edit whose word has left the vocabulary. Otherwise makeRow would open the row in
// editing if the same word were added again.
void VocabularyView::dropGoneEditingWord()
{
    if (m_editingWord && !m_deps.settings.activeSettings().vocabulary.contains(*m_editingWord))
        m_editingWord.reset();
}

// Derives the visit order and the matches anew from m_storeRows and m_sessionOrder, so both must
// be up to date before the call.
void VocabularyView::rebuildList()
{
    dropGoneEditingWord();
    m_orderedItems = VocabularyRows::ordered(m_storeRows, m_sessionOrder);
    m_matchedQuery.clear();
    m_matchedItems.clear();
    refilter();
}

QList<VocabularyRow*> VocabularyView::rows() const
{
    return m_list->rows();
}

// Counts the items given to the list, whereas rows() returns row widgets.
qsizetype VocabularyView::listedCount() const
{
    return m_list->items().size();
}

VocabularyRow* VocabularyView::makeRow(const SettingsTextItem& item, VocabularyRow* spare, QWidget* parent)
{
    VocabularyRow* row = spare;
    if (row) {
        // Its handlers name the item it showed before.
        disconnect(row, nullptr, this, nullptr);
        // Comes after the disconnect, so that a signal sent during the change cannot reach
        // handlers bound to the former item.
        row->setItem(item);
    } else {
        row = new VocabularyRow(item, parent);
    }
    const QString id = item.id();
    // The handlers hold copies of the item and its id, so they stay valid when m_storeRows is
    // replaced.
    connect(row, &VocabularyRow::clicked, this, [this, item] { selectItem(item); });
    connect(row, &VocabularyRow::hoverEntered, this, [this, id] { setHoveredRow(id, true); });
    connect(row, &VocabularyRow::hoverLeft, this, [this, id] { setHoveredRow(id, false); });
    connect(row, &VocabularyRow::deleteRequested, this, [this, item] {
        if (const auto* word = std::get_if<QString>(&item.value))
            m_deps.settings.removeVocabularyTerm(*word);
        else
            m_deps.settings.removeReplacement(std::get<Replacement>(item.value).id);
    });
    if (const auto* word = std::get_if<QString>(&item.value)) {
        const QString text = *word;
        connect(row, &VocabularyRow::editCommitted, this,
                [this, text](const QString& edited) { commitWordEdit(text, edited); });
        connect(row, &VocabularyRow::editCancelled, this, &VocabularyView::cancelWordEdit);
        // Editing and hover are kept by word and id in the page, not in the widget, so a new or
        // reused row gets them back here.
        if (m_editingWord == text)
            row->setEditing(true, text);
    }
    row->setHovered(m_hoveredID == id);
    return row;
}

// Filters by the text of the add field. With Berlin, Bern and Oslo, "ber" finds two rows and
// "bern" then searches just those two. "bernx" finds none, so all three are shown again, while the
// remembered matches stay empty because no longer query can match either.
void VocabularyView::refilter()
{
    const QString query = newWord();
    // A query typed on from the last one can only match rows that one
    // matched; a keystroke then searches those, not the whole list.
    const bool narrowing = !m_matchedQuery.isEmpty() && query.startsWith(m_matchedQuery, Qt::CaseInsensitive);
    // An empty remembered query never counts as narrowing: every text starts with it, and its
    // matches are empty, so the first letter typed would find nothing.
    QList<SettingsTextItem> matched = VocabularyRows::matching(narrowing ? m_matchedItems : m_orderedItems, query);
    m_matchedQuery = query;
    m_matchedItems = matched;
    // The fallback to all rows covers both an empty query and one without a match, as matching()
    // returns nothing for either.
    m_list->setItems(matched.isEmpty() ? m_orderedItems : std::move(matched), query);
}

void VocabularyView::setHoveredRow(const QString& id, bool entered)
{
    // When the pointer goes from one row to the next, the new row's enter may come before the old
    // row's leave. A leave therefore clears the id only if it is still that row's own.
    if (entered)
        m_hoveredID = id;
    else if (m_hoveredID == id)
        m_hoveredID.reset();
    for (VocabularyRow* row : rows())
        row->setHovered(m_hoveredID == row->id());
}

// Reads m_storeRows, so callers update those rows first. Each kind of entry dismisses its own
// toast, and without a toast store nothing happens.
void VocabularyView::dismissSatisfiedToasts()
{
    if (!m_deps.toastStore)
        return;
    const auto hasWord = std::any_of(m_storeRows.begin(), m_storeRows.end(),
                                     [](const SettingsTextItem& row) { return row.isVocabulary(); });
    const auto hasReplacement = std::any_of(m_storeRows.begin(), m_storeRows.end(),
                                            [](const SettingsTextItem& row) { return !row.isVocabulary(); });
    if (hasWord)
        m_deps.toastStore->dismiss(QString::fromLatin1(OnboardingToastItem::kVocabularyFirstItem));
    if (hasReplacement)
        m_deps.toastStore->dismiss(QString::fromLatin1(OnboardingToastItem::kVocabularyFirstReplacement));
}

void VocabularyView::showEvent(QShowEvent* event)
{
    SettingsPage::showEvent(event);
    // A visit lasts through spontaneous hides, which hideEvent ignores, so the show event after
    // one must not begin a new visit.
    if (m_onScreen)
        return;
    m_onScreen = true;
    // Fixes the order for this visit; rows that appear later are put in front of it by
    // updatedSessionOrder.
    m_sessionOrder = VocabularyRows::ids(m_storeRows);
    dismissSatisfiedToasts();
    QPointer<VocabularyView> self(this);
    QPointer<QWidget> before = QApplication::focusWidget();
    QPointer<FocusMoveWatch> moves = new FocusMoveWatch(this);
    m_scheduler.schedule(kFirstFocusDelay, [self, before, moves] {
        // Someone who has moved on by keyboard or mouse meanwhile keeps their
        // place, also when that place is where they were.
        const bool moved = moves && moves->moved;
        // The watch is a child of the page, so the guarded pointer is null if the page is gone,
        // and deleting null does nothing.
        delete moves.data();
        // The add field takes the focus if no widget has it, or if it is still on the widget that
        // had it at the start and nobody moved it by hand. Focus on any other widget is left
        // there.
        QWidget* now = QApplication::focusWidget();
        if (self && (!now || (now == before.data() && !moved)))
            self->focusAddField();
    });
}

void VocabularyView::resizeEvent(QResizeEvent* event)
{
    SettingsPage::resizeEvent(event);
    if (m_toasts) {
        // The overlay is in no layout and is placed by hand, 16 points from the left, right and
        // bottom edges. On a page of 800 by 600 with toasts 70 high it gets x 16, y 514 and width
        // 768. The lower bound of 0 covers pages narrower than 32.
        const int width = std::max(0, this->width() - 32);
        const int height = m_toasts->heightForWidth(width);
        m_toasts->setGeometry(16, this->height() - 16 - height, width, height);
    }
}

void VocabularyView::hideEvent(QHideEvent* event)
{
    SettingsPage::hideEvent(event);
    // A spontaneous hide comes from the window system, for example when the window is minimised.
    // The page has not been left then, so the visit and its order go on.
    if (event->spontaneous())
        return;
    m_onScreen = false;
    m_sessionOrder.clear();
}

void VocabularyView::toggleImportSheet()
{
    m_importSheet->setPresented(!m_importSheet->isPresented());
}

void VocabularyView::presentImportOpenPanel()
{
    QPointer<VocabularyView> self(this);
    m_panels.chooseCSVFile(window(), [self](std::optional<QString> path) {
        if (!self || !path)
            return; // cancelled: the sheet stays open
        // The path is copied into the delayed step because the optional passed to this callback is
        // gone by the time it runs.
        self->m_scheduler.schedule(kOpenPanelDelay, [self, file = *path] {
            if (!self)
                return;
            self->m_importSheet->setPresented(false);
            self->importFile(file);
        });
    });
}

void VocabularyView::presentExampleSavePanel()
{
    QPointer<VocabularyView> self(this);
    m_panels.chooseSaveLocation(window(), QString::fromLatin1(VocabularyCSV::kExampleFileName),
                                [self](std::optional<QString> path) {
                                    if (!self || !path)
                                        return;
                                    // writeExampleCSV returns a reason just when it fails; an
                                    // empty result means the file was written and can be revealed.
                                    if (const std::optional<QString> failure = writeExampleCSV(*path))
                                        self->showNotice(ImportNotice::exampleNotSaved(*failure));
                                    else
                                        self->m_panels.reveal(*path);
                                });
}

// A file dropped on the sheet is inspected first, and a rejected one is explained by a notice.
void VocabularyView::handleDroppedCSVFile(const QUrl& url)
{
    const DroppedFile file = DroppedFile::inspect(url);
    if (const std::optional<ImportNotice> rejection = file.rejection())
        showNotice(*rejection);
    else
        importFile(file.path);
}

// Uses the first URL alone. A file without the CSV extension is dropped without a notice, yet the
// result is true for any drop that has a URL, so the caller accepts it.
bool VocabularyView::handleImportButtonDrop(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return false;
    const QUrl url = urls.first();
    if (DroppedFile::hasCSVExtension(url)) {
        m_importSheet->setPresented(false);
        // A remote or otherwise unreadable file ends in the unreadable notice.
        importFile(url.isLocalFile() ? url.toLocalFile() : QString());
    }
    return true;
}

void VocabularyView::importFile(const QString& path)
{
    m_importer->importFile(path);
}

// The common end for import results, rejected drops, a failed example file and edits that could
// not be saved.
void VocabularyView::showNotice(const ImportNotice& notice)
{
    m_deps.warnings.present(notice.warningConfig(), true, {}, {});
    emit noticeShown(notice);
}

bool VocabularyView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_inputBar && event->type() == QEvent::Resize) {
        auto* resize = static_cast<QResizeEvent*>(event);
        // placeHints changes the bar's height itself. Reacting to width alone keeps that from
        // calling it again through this filter.
        if (resize->size().width() != resize->oldSize().width())
            placeHints();
        return false;
    }
    if (watched == m_importButton) {
        switch (event->type()) {
        case QEvent::DragEnter: {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            // Any URL lights the button up; the extension is not checked until the drop. A drag
            // without URLs is not accepted, but its event still ends here.
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                m_importButtonDropTargeted = true;
                m_importButton->setActive(true);
                m_importButton->circle()->setIconTint(accentColor());
            }
            return true;
        }
        case QEvent::DragLeave:
        // Qt sends no DragLeave after a Drop, so both have to take the highlight back.
        case QEvent::Drop: {
            m_importButtonDropTargeted = false;
            m_importButton->setActive(false);
            m_importButton->circle()->setIconTint(std::nullopt);
            if (event->type() == QEvent::Drop) {
                auto* drop = static_cast<QDropEvent*>(event);
                if (handleImportButtonDrop(drop->mimeData()->urls()))
                    drop->acceptProposedAction();
            }
            return true;
        }
        default: break;
        }
    }
    return SettingsPage::eventFilter(watched, event);
}

} // namespace velm
