/*
 * Builds the replacement editor and keeps one working copy in step with its two fields. An edit is
 * stored in m_copy first, then the Save button is updated and the copy is announced; saving and
 * deleting act on m_copy, not on the widgets. Colours are applied on each show and palette change,
 * while the initial focus is set once, shortly after the first show. The settings manager and
 * scheduler are held by reference and must outlive the view.
 */
#include "ui/vocabulary/ReplacementEditView.h"

#include "modes/SettingsManager.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/VelmoPrimaryButtonStyle.h"
#include "ui/text/PlainInputField.h"
#include "ui/text/ResizingTextView.h"
#include "ui/vocabulary/SheetHeader.h"
#include "ui/vocabulary/VocabularyInputParts.h"

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QUuid>
#include <QVBoxLayout>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

// The object name is the link to applyScheme(), which finds these labels by it and gives them
// their colour.
QLabel* sectionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(11);
    label->setFont(font);
    label->setFixedWidth(80);
    label->setObjectName(QStringLiteral("secondaryText"));
    return label;
}

/// The original field on its rounded, bordered ground.
class FieldFrame final : public WidgetBase {
public:
    explicit FieldFrame(QWidget* parent) : WidgetBase(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
        // The half-pixel inset puts the centre of the 1-wide pen inside the widget, so the border
        // is not clipped at the edges.
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(dark ? whiteAt(0.1) : blackAt(0.15), 1));
        painter.setBrush(dark ? blackAt(0.12) : whiteAt(0.7));
        painter.drawRoundedRect(shape, 8, 8);
    }
};

} // namespace

ReplacementEditView::ReplacementEditView(Dependencies dependencies, Replacement workingCopy, bool isEditing,
                                         ReplacementEditFieldFocus focusField, QWidget* parent)
    : WidgetBase(parent), m_settings(dependencies.settings),
      m_scheduler(dependencies.scheduler ? *dependencies.scheduler : DelayScheduler::qtTimers()),
      m_copy(std::move(workingCopy)), m_isEditing(isEditing), m_focusField(focusField)
{
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);

    // For a new replacement m_delete stays null, which SheetHeader accepts as "no trailing
    // widget".
    if (m_isEditing) {
        // Created without a parent because SheetHeader adopts it below.
        m_delete = new QPushButton(tr("Delete"));
        m_delete->setFlat(true);
        KitFocusRing::attach(m_delete, 4);
        m_delete->setCursor(Qt::PointingHandCursor);
        m_delete->setStyleSheet(QStringLiteral("QPushButton { color: #FF3B30; border: none; font-size: 13pt; "
                                               "margin-right: 24px; }"));
        connect(m_delete, &QPushButton::clicked, this, &ReplacementEditView::deleteReplacement);
    }
    auto* header = new SheetHeader(tr("Edit replacement"), m_delete, this);
    connect(header, &SheetHeader::backRequested, this, &ReplacementEditView::cancel);
    column->addWidget(header);
    column->addSpacing(2);
    auto* separator = new QWidget(this);
    separator->setFixedHeight(1);
    separator->setAutoFillBackground(true);
    separator->setObjectName(QStringLiteral("separator"));
    column->addWidget(separator);

    auto* body = new QWidget(this);
    auto* sections = new QVBoxLayout(body);
    sections->setContentsMargins(12, 12, 12, 0);
    sections->setSpacing(0);
    sections->addWidget(sectionLabel(tr("Replace"), body));
    sections->addSpacing(4);
    auto* frame = new FieldFrame(body);
    frame->setFixedHeight(31);
    auto* frameRow = new QHBoxLayout(frame);
    frameRow->setContentsMargins(10, 6, 10, 6);
    m_original = new PlainInputField(frame);
    m_original->setPlaceholderText(tr("Original word or phrase"));
    QFont fieldFont = m_original->font();
    fieldFont.setPointSizeF(13);
    m_original->setFont(fieldFont);
    // This and the limit on the With field are the constants VocabularyCSV::parse() checks, so
    // typed and imported entries obey the same bounds.
    m_original->setMaxLength(int(Settings::kMaxWordLength));
    m_original->setValue(m_copy.original);
    frameRow->addWidget(m_original);
    sections->addWidget(frame);
    sections->addSpacing(14 + 7);
    sections->addWidget(sectionLabel(tr("With"), body));
    sections->addSpacing(4);
    m_with = new ResizingTextView(body);
    m_with->setPlaceholder(tr("Replacement text"));
    m_with->setCanHaveNewLineCharacters(true);
    m_with->setGreedyWidth(true);
    m_with->setCornerRadius(8);
    m_with->setContentPadding(QMargins(10, 6, 10, 6));
    m_with->setShowsFocusRing(true);
    m_with->setFocusesNextByTab(true);
    m_with->setMinimumHeight(80);
    limitTextLength(m_with->editor(), Settings::kMaxReplacementLength);
    m_with->setText(m_copy.with);
    sections->addWidget(m_with);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget(), which turns the background filling of its widget on; before it,
    // this line would have no effect and the body would cover the sheet's ground.
    body->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    m_save = new QPushButton(m_isEditing ? tr("Save") : tr("Add Replacement"), this);
    m_save->setFixedHeight(28);
    VelmoPrimaryButtonStyle::apply(m_save);
    auto* cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setFlat(true);
    KitFocusRing::attach(cancelButton, 4);
    cancelButton->setObjectName(QStringLiteral("secondaryText"));
    cancelButton->setFixedHeight(28);
    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(12, 0, 12, 0);
    footer->setSpacing(6);
    footer->addWidget(m_save);
    footer->addWidget(cancelButton);
    column->addLayout(footer);

    connect(m_save, &QPushButton::clicked, this, &ReplacementEditView::save);
    connect(cancelButton, &QPushButton::clicked, this, &ReplacementEditView::cancel);
    auto* saveShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // Limits the shortcut to moments when the focus is in this view or one of its children, so it
    // does not fire for the rest of the window.
    saveShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveShortcut, &QShortcut::activated, this, [this] {
        if (canSave())
            save();
    });
    // Qt reports the keypad key as Key_Enter and the main one as Key_Return, hence a second
    // shortcut. It triggers the first one's signal and so shares its check.
    auto* enterShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    enterShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(enterShortcut, &QShortcut::activated, saveShortcut, &QShortcut::activated);

    // Connected only after both fields were filled above, so loading the initial copy is not
    // announced as an edit. Within the handlers m_copy is updated first, because canSave() reads
    // it and listeners receive it.
    connect(m_original, &PlainInputField::valueChanged, this, [this](const QString& text) {
        m_copy.original = text;
        updateSaveEnabled();
        emit workingCopyChanged(m_copy);
    });
    connect(m_with, &ResizingTextView::textChanged, this, [this](const QString& text) {
        m_copy.with = text;
        updateSaveEnabled();
        emit workingCopyChanged(m_copy);
    });
    // Tab keeps the focus within the pair, moving on the next turn.
    const auto toWith = [this] {
        m_original->setFocused(false);
        moveFocusLater(false);
        return true;
    };
    const auto toOriginal = [this] {
        moveFocusLater(true);
        return true;
    };
    // With just two fields, forward and backward lead to the same place, so one handler serves Tab
    // and Backtab of each field.
    m_original->setOnTab(toWith);
    m_original->setOnBacktab(toWith);
    m_with->setOnTab(toOriginal);
    m_with->setOnBacktab(toOriginal);
    updateSaveEnabled();
}

void ReplacementEditView::applyScheme()
{
    // Built before it joins its sheet, the editor takes the appearance's
    // colours once it has the palette it is shown with.
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    m_original->setTextColor(dark ? whiteAt(0.85) : blackAt(0.85));
    m_original->setPlaceholderColor(readableSecondaryText(dark ? ColorScheme::dark : ColorScheme::light));
    // The separator fills its own background, which Qt paints with the Window role; changing that
    // role is what colours the line.
    if (auto* separator = findChild<QWidget*>(QStringLiteral("separator"))) {
        QPalette palette = separator->palette();
        palette.setColor(QPalette::Window, dark ? whiteAt(0.1) : blackAt(0.1));
        separator->setPalette(palette);
    }
    for (QWidget* secondary : findChildren<QWidget*>(QStringLiteral("secondaryText"))) {
        QPalette palette = secondary->palette();
        // The name is shared by labels, which draw with WindowText, and the Cancel button, which
        // draws with ButtonText, so both roles are set.
        palette.setColor(QPalette::WindowText, dark ? whiteAt(0.5) : blackAt(0.55));
        palette.setColor(QPalette::ButtonText, dark ? whiteAt(0.5) : blackAt(0.55));
        secondary->setPalette(palette);
    }
}

void ReplacementEditView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // applyScheme() sets palettes on child widgets, not on this one, so it does not lead back into
    // this branch.
    if (event->type() == QEvent::PaletteChange)
        applyScheme();
}

// Tests for length without trimming: "a" with a single space passes here, and judging blank text
// is left to the store.
bool ReplacementEditView::canSave() const
{
    return !m_copy.original.isEmpty() && !m_copy.with.isEmpty();
}

void ReplacementEditView::save()
{
    // The method is public and can be called without the button, so the disabled state of Save
    // alone does not protect it.
    if (!canSave())
        return;
    m_settings.upsertReplacement(m_copy);
    emit closeRequested();
}

void ReplacementEditView::deleteReplacement()
{
    // Needs the old id, so it must run before m_copy is replaced.
    m_settings.removeReplacement(m_copy.id);
    // The fresh id and empty sides detach the working copy from the deleted entry. Listeners get
    // this blank copy before the close request, so they do not hold on to the removed one.
    m_copy = Replacement{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), {}, {}};
    emit workingCopyChanged(m_copy);
    emit closeRequested();
}

void ReplacementEditView::cancel()
{
    emit closeRequested();
}

// Decides between the two fields; false means With. A new replacement starts at the first gap: an
// empty original gives true, a prefilled "foo" gives false. For a stored one an explicit focus
// choice wins.
bool ReplacementEditView::focusesOriginalFirst(bool isEditing, ReplacementEditFieldFocus focus, const Replacement& copy)
{
    if (!isEditing)
        return copy.original.isEmpty();
    switch (focus) {
    case ReplacementEditFieldFocus::original: return true;
    case ReplacementEditFieldFocus::with: return false;
    case ReplacementEditFieldFocus::none: return !(copy.original.isEmpty() && !copy.with.isEmpty());
    }
    // Reached only by a value outside the enumerators; it gives that path a result too.
    return true;
}

void ReplacementEditView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyScheme();
    if (m_focusedOnce)
        return;
    // Set before scheduling, so hiding and showing the view again, even within the delay, does not
    // pull the focus away from where the user left it.
    m_focusedOnce = true;
    QPointer<ReplacementEditView> self(this);
    // The view can be destroyed during the 0.05 second wait; the QPointer then reads null. The
    // field is chosen when the timer fires, so it reflects m_copy as it is at that moment.
    m_scheduler.schedule(0.05, [self] {
        if (!self)
            return;
        if (focusesOriginalFirst(self->m_isEditing, self->m_focusField, self->m_copy))
            self->m_original->setFocused(true);
        else
            self->m_with->editor()->setFocus(Qt::OtherFocusReason);
    });
}

void ReplacementEditView::updateSaveEnabled()
{
    m_save->setEnabled(canSave());
}

// The queued call runs from the event loop after the current key event has been handled, so that
// event cannot disturb the new focus.
void ReplacementEditView::moveFocusLater(bool toOriginal)
{
    QPointer<ReplacementEditView> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, toOriginal] {
            if (!self)
                return;
            if (toOriginal)
                self->m_original->setFocused(true);
            else
                self->m_with->editor()->setFocus(Qt::TabFocusReason);
        },
        Qt::QueuedConnection);
}

} // namespace velm
