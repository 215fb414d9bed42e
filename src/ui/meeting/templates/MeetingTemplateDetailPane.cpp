/*
 * Shows one of three things for the templates editor: a hint when nothing is selected, the
 * selected template with editable fields, or a read-only preview of a suggestion. The editor
 * object owns the data; refresh pulls from it into the widgets, and the fields' change signals
 * write edits back to it. A syncing flag separates the two directions, so filling a field is not
 * taken for an edit. The action buttons lie over the prompt fields outside any layout and are
 * placed by hand after each refresh, resize or show.
 */
#include "ui/meeting/templates/MeetingTemplateDetailPane.h"

#include "meeting/notes/MeetingTemplate.h"
#include "ui/kit/InlineTextField.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIconChoices.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TabOrder.h"
#include "ui/meeting/templates/MeetingTemplateActionButton.h"
#include "ui/meeting/templates/MeetingTemplatesEditor.h"
#include "ui/meeting/templates/MeetingTemplatesStyle.h"
#include "ui/pickers/VelmoGridPicker.h"
#include "ui/settings/MultilineTextField.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

constexpr int kButtonInset = 10;

/// The rounded plate behind the empty-state text.
class EmptyStatePlate : public WidgetBase {
public:
    using WidgetBase::WidgetBase;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 8, 8);
        QColor fill = MeetingTemplatesStyle::quaternary(palette());
        // Halves whatever opacity the palette's colour already has, instead of setting a fixed
        // one.
        fill.setAlphaF(fill.alphaF() * 0.5f);
        painter.fillPath(plate, fill);
    }
};

// Shared by the editable and the preview prompt so both pages have the same proportions. The
// bottom inset of 44 is more than the 34 that an overlay button takes: 10 from the edge plus a
// height of 24. The minimum height is also the floor used when the heights are limited.
MultilineTextField::Metrics promptMetrics()
{
    MultilineTextField::Metrics metrics;
    metrics.minHeight = 220;
    metrics.maxHeight = 1200;
    metrics.bottomInset = 44;
    metrics.charactersPerLine = 55;
    return metrics;
}

QPixmap symbolPixmap(const QString& symbol, int pointSize, const QColor& color, qreal scale)
{
    QPixmap pixmap = QPixmap::fromImage(SymbolIcons::image(symbol, pointSize, color, scale));
    // The picture is made for the screen's scale, and the ratio tells Qt so. Without it a picture
    // made at scale 2 would be drawn twice as large as meant.
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

} // namespace

MeetingTemplateDetailPane::MeetingTemplateDetailPane(MeetingTemplatesEditor& editor, QWidget* parent)
    : WidgetBase(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("MeetingTemplateDetailPane"));
    auto* stack = new QVBoxLayout(this);
    // Room for the focus rings of the fields along the pane's edges (the
    // icon at the top leading corner, the prompt along the trailing edge):
    // the scroller around the pane would cut them.
    const int ring = KitFocusRing::kOutset;
    stack->setContentsMargins(ring, ring, ring, ring);
    stack->setSpacing(10);

    m_emptyPlate = new EmptyStatePlate(this);
    auto* emptyLayout = new QVBoxLayout(m_emptyPlate);
    emptyLayout->setContentsMargins(10, 10, 10, 10);
    m_emptyText = secondaryLabel(12, m_emptyPlate);
    m_emptyText->setObjectName(QStringLiteral("MeetingTemplateEmptyState"));
    m_emptyText->setText(tr("Every meeting gets a summary automatically. Create a template to also render meetings "
                            "your own way — action items only, 1:1 notes, anything."));
    emptyLayout->addWidget(m_emptyText);
    stack->addWidget(m_emptyPlate);

    // The editor page has to be built first, because the preview page copies the caption text from
    // it.
    m_editorPage = buildEditorPage();
    stack->addWidget(m_editorPage);
    m_previewPage = buildPreviewPage();
    stack->addWidget(m_previewPage);
    // Takes up the height left over, so the visible page stays at the top.
    stack->addStretch(1);
}

QLabel* MeetingTemplateDetailPane::secondaryLabel(int pixelSize, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Descriptions come from template data, so any markup in them is shown as typed and not
    // interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(MeetingTemplatesStyle::font(font(), pixelSize));
    // The text's natural width is ignored: a long description wraps inside the pane instead of
    // widening it.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The label draws with the placeholder slot of its palette, and that slot alone is replaced
    // below. The colour is worked out from the pane's palette, and the other roles of the label
    // stay as they were.
    label->setForegroundRole(QPalette::PlaceholderText);
    QPalette pal = label->palette();
    pal.setColor(QPalette::PlaceholderText, MeetingTemplatesStyle::secondary(palette()));
    label->setPalette(pal);
    return label;
}

QWidget* MeetingTemplateDetailPane::buildEditorPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("MeetingTemplateEditorPage"));
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);

    m_header = new QWidget(page);
    auto* headerLine = new QHBoxLayout(m_header);
    headerLine->setContentsMargins(0, 0, 0, 0);
    headerLine->setSpacing(8);
    // The header starts with nothing but this stretch. The icon and the name are inserted in front
    // of it once a template is known, and it keeps them at the leading edge.
    headerLine->addStretch(1);
    stack->addWidget(m_header);

    auto* texts = new QWidget(page);
    auto* textStack = new QVBoxLayout(texts);
    textStack->setContentsMargins(0, 0, 0, 0);
    textStack->setSpacing(4);
    m_description = secondaryLabel(12, texts);
    m_description->setObjectName(QStringLiteral("MeetingTemplateDescription"));
    textStack->addWidget(m_description);
    m_caption = secondaryLabel(11, texts);
    //: Context: meetings.settings.main; Caption above the summary template prompt box. The prompt is model-facing and
    //: may stay in English.
    m_caption->setText(tr("This is the instruction sent to the AI. Unless it names a language, the summary is written "
                          "in the language spoken in the meeting."));
    textStack->addWidget(m_caption);
    stack->addWidget(texts);

    m_prompt = new MultilineTextField(
        tr("Describe how you want meeting summary written up with this template. Outline sections you want work to "
           "fall into, what to leave out, how much detail you'd like.\n\nYou can dictate it: press your Velmorandine "
           "shortcut and just talk it through."),
        promptMetrics(), page);
    m_prompt->setObjectName(QStringLiteral("MeetingTemplatePrompt"));
    m_prompt->setAccessibleName(tr("Template prompt"));
    m_prompt->editor()->setAccessibleName(tr("Template prompt"));
    // The buttons over the prompt are in no layout, so the pane watches the field's resize and
    // show events to move them.
    m_prompt->installEventFilter(this);
    connect(m_prompt, &MultilineTextField::textChanged, this, [this](const QString& text) {
        // Text set during a refresh comes from the store and must not be written back as if the
        // user had typed it.
        if (!m_syncing)
            m_editor.writePrompt(text);
    });
    stack->addWidget(m_prompt);

    // This and the next two buttons are children of the prompt field, so they move and hide with
    // it, and their positions are in its coordinates.
    m_reset =
        new MeetingTemplateActionButton(MeetingTemplateActionButton::Look::outline,
                                        QStringLiteral("arrow.counterclockwise"), tr("Reset to default"), m_prompt);
    m_reset->setObjectName(QStringLiteral("MeetingTemplateReset"));
    m_reset->setToolTip(tr("Restore the shipped name, icon and prompt"));
    // The key is read at the click, so the one button serves whichever template is selected by
    // then.
    connect(m_reset, &QAbstractButton::clicked, this, [this] { m_editor.resetToDefault(m_editor.selectedKey()); });

    m_delete = new MeetingTemplateActionButton(MeetingTemplateActionButton::Look::trash, QStringLiteral("trash"),
                                               tr("Delete this template"), m_prompt);
    m_delete->setObjectName(QStringLiteral("MeetingTemplateDelete"));
    m_delete->setToolTip(tr("Delete this template"));
    connect(m_delete, &QAbstractButton::clicked, this, [this] {
        // Asked again at the click; with no selected template the click does nothing.
        if (const std::optional<MeetingTemplate> selected = m_editor.selectedTemplate())
            m_editor.confirmDelete(*selected);
    });

    m_apply = new MeetingTemplateActionButton(MeetingTemplateActionButton::Look::tinted, QStringLiteral("sparkles"),
                                              tr("Apply template"), m_prompt);
    m_apply->setObjectName(QStringLiteral("MeetingTemplateApply"));
    connect(m_apply, &QAbstractButton::clicked, this, [this] { m_editor.applySelected(); });
    return page;
}

QWidget* MeetingTemplateDetailPane::buildPreviewPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("MeetingTemplatePreviewPage"));
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);

    auto* header = new QWidget(page);
    auto* headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(0, 0, 0, 0);
    headerLine->setSpacing(8);
    m_previewIcon = new QLabel(header);
    m_previewIcon->setFixedSize(26, 26);
    m_previewIcon->setAlignment(Qt::AlignCenter);
    headerLine->addWidget(m_previewIcon);
    m_previewName = new QLabel(header);
    m_previewName->setObjectName(QStringLiteral("MeetingSuggestionName"));
    m_previewName->setTextFormat(Qt::PlainText);
    m_previewName->setFont(MeetingTemplatesStyle::font(font(), 15, QFont::Bold));
    // A long suggestion name is cut at the width left beside the icon and does not widen the pane.
    m_previewName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    headerLine->addWidget(m_previewName, 1);
    stack->addWidget(header);

    auto* texts = new QWidget(page);
    auto* textStack = new QVBoxLayout(texts);
    textStack->setContentsMargins(0, 0, 0, 0);
    textStack->setSpacing(4);
    m_previewDescription = secondaryLabel(12, texts);
    textStack->addWidget(m_previewDescription);
    QLabel* caption = secondaryLabel(11, texts);
    caption->setText(m_caption->text());
    textStack->addWidget(caption);
    stack->addWidget(texts);

    m_previewPrompt = new MultilineTextField(tr("Describe how you'd like the AI to process your transcribed text..."),
                                             promptMetrics(), page);
    m_previewPrompt->setObjectName(QStringLiteral("MeetingSuggestionPrompt"));
    m_previewPrompt->setAccessibleName(tr("Suggested prompt"));
    m_previewPrompt->editor()->setAccessibleName(tr("Suggested prompt"));
    // Readable and scrollable, never editable.
    m_previewPrompt->editor()->setReadOnly(true);
    m_previewPrompt->installEventFilter(this);
    stack->addWidget(m_previewPrompt);

    // A child of the preview's own prompt field, so it is placed by that field's size and not by
    // the editable one's.
    m_add = new MeetingTemplateActionButton(MeetingTemplateActionButton::Look::filled, QStringLiteral("plus"),
                                            tr("Add to my templates"), m_previewPrompt);
    m_add->setObjectName(QStringLiteral("MeetingSuggestionAdd"));
    m_add->setToolTip(tr("Add this to your own templates so you can pick it from the summary dropdown"));
    connect(m_add, &QAbstractButton::clicked, this, [this] {
        // The suggestion is fetched at the click and not remembered from the last refresh, and
        // nothing is added when the preview has ended.
        if (const std::optional<MeetingTemplate> suggestion = m_editor.previewedSuggestion())
            m_editor.adoptPreviewedSuggestion(*suggestion);
    });
    return page;
}

// Gives each template its own icon picker and name field instead of refilling the old pair,
// because the picker's identifier and both change handlers are bound to the key. Calling it again
// with the same key keeps the widgets, and with them the focus and an edit in progress.
void MeetingTemplateDetailPane::rebuildHeader(const QString& key)
{
    if (key == m_headerKey && m_icon && m_name)
        return;
    m_headerKey = key;
    auto* line = static_cast<QHBoxLayout*>(m_header->layout());
    // On the first call both are null and skipped. Old widgets are disconnected first so that a
    // late signal cannot reach the pane, and hidden at once because deletion waits for the event
    // loop. That delay also matters when the rebuild is started from within one of their own
    // signals.
    for (QWidget* old : {static_cast<QWidget*>(m_icon), static_cast<QWidget*>(m_name)}) {
        if (!old)
            continue;
        old->disconnect(this);
        line->removeWidget(old);
        old->hide();
        old->deleteLater();
    }

    VelmoGridPicker::Layout layout;
    layout.panelWidth = 196;
    layout.panelHeight = 76;
    layout.cellSize = 24;
    layout.itemSpacing = 0;
    layout.shadowRadius = 10;
    layout.panelVerticalGap = 5;
    QVariantList icons;
    for (const QString& icon : SymbolIconChoices::all())
        icons.append(icon);
    m_icon = new VelmoGridPicker(
        QStringLiteral("template-icon-picker-") + key, icons, m_editor.iconBinding(), layout,
        [](QPainter& painter, const QRectF& cell, const QVariant& option, const QColor& color) {
            // An inset of 6 on each side leaves a 12 by 12 symbol in a 24 by 24 cell.
            SymbolIcons::paint(painter, cell.adjusted(6, 6, -6, -6), option.toString(), color);
        },
        m_header);
    m_icon->setObjectName(QStringLiteral("MeetingTemplateIconPicker"));
    m_icon->setAccessibleName(tr("Template icon"));
    m_icon->setOptionNamer([](const QVariant& icon) { return SymbolIconChoices::spokenName(icon.toString()); });
    m_icon->setLabelSize(QSize(26, 26));
    m_icon->setLabelPainter([](QPainter& painter, const QRectF& rect, const QVariant& selection, const QColor& color) {
        // A square of 15 around the centre: half of it, 7.5, is taken off to get the top left
        // corner, which leaves 5.5 on each side of the 26-point label.
        const QRectF symbol(rect.center() - QPointF(7.5, 7.5), QSizeF(15, 15));
        SymbolIcons::paint(painter, symbol, MeetingTemplatesStyle::displayedIcon(selection.toString()), color);
    });
    connect(m_icon, &VelmoGridPicker::selectionChanged, this, [this, key](const QVariant& icon) {
        // Besides the syncing flag, the key this picker was made for must still be the selected
        // one. A change that arrives after the selection has moved on is dropped instead of
        // landing in another template.
        if (!m_syncing && key == m_editor.selectedKey())
            m_editor.writeIcon(icon.toString());
    });
    line->insertWidget(0, m_icon);

    m_name = new InlineTextField(m_editor.nameBinding(), m_header);
    m_name->setObjectName(QStringLiteral("MeetingTemplateName"));
    m_name->setAccessibleName(tr("Template name"));
    m_name->setFont(MeetingTemplatesStyle::font(font(), 15, QFont::Bold));
    // A long stored name is cut by the column, not widening it.
    m_name->setMinimumWidth(1);
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_name, &InlineTextField::textChanged, this, [this, key](const QString& text) {
        // Same double check as for the icon, here against a name edit that ends after another
        // template was selected.
        if (!m_syncing && key == m_editor.selectedKey())
            m_editor.writeName(text);
    });
    line->insertWidget(1, m_name, 0);
    // Has to come last, since it needs both new widgets in place.
    placeHeaderInTabOrder();
}

void MeetingTemplateDetailPane::placeHeaderInTabOrder()
{
    // Made after the rest of the page, the icon and the name would come last
    // in the Tab chain: they go right before the page's first stop.
    const auto inHeader = [this](QWidget* widget) { return widget == m_header || m_header->isAncestorOf(widget); };
    QWidget* first = nullptr;
    // Finds the page's first focusable widget outside the header. The header's own widgets are
    // passed over because they are the ones to be moved.
    for (QWidget* widget : TabOrder::chainOf(m_editorPage)) {
        if (widget->focusPolicy() != Qt::NoFocus && !inHeader(widget)) {
            first = widget;
            break;
        }
    }
    if (!first)
        return;
    // Walks back to the nearest stop ahead of the page. The focus chain is a ring, so coming round
    // to the starting widget means there is no other stop, and the order is then left alone. With
    // a list before the prompt, the result is list, icon, name, prompt.
    QWidget* before = first->previousInFocusChain();
    while (before && before != first && (before->focusPolicy() == Qt::NoFocus || inHeader(before)))
        before = before->previousInFocusChain();
    if (before && before != first)
        TabOrder::arrange({before, m_icon, m_name, m_name->editor()});
}

// Brings all widgets in line with the editor's current state and can be called at any time after
// construction. A previewed suggestion wins over the selection, which is not even asked for while
// a preview exists, so at most one of the two blocks below runs.
void MeetingTemplateDetailPane::refresh()
{
    const std::optional<MeetingTemplate> suggestion = m_editor.previewedSuggestion();
    const std::optional<MeetingTemplate> selected = suggestion ? std::nullopt : m_editor.selectedTemplate();
    m_content = suggestion ? Content::preview : (selected ? Content::editor : Content::empty);
    m_emptyPlate->setVisible(m_content == Content::empty);
    m_editorPage->setVisible(m_content == Content::editor);
    m_previewPage->setVisible(m_content == Content::preview);

    // Held until both blocks are done, because the setters in between can emit the same signals as
    // user edits. An early return added in between would leave it set, and later edits would be
    // ignored.
    m_syncing = true;
    if (selected) {
        rebuildHeader(selected->key);
        if (m_icon->selection().toString() != selected->iconName)
            m_icon->setSelection(selected->iconName);
        m_icon->update();
        // A name being edited is left alone, so a refresh does not replace half-typed text.
        if (!m_name->isEditing())
            m_name->setText(m_editor.nameBinding());
        const QString description = MeetingTemplate::localizedDescription(selected->description);
        m_description->setText(description);
        // An empty description is hidden, so the layout does not keep its line and spacing.
        m_description->setVisible(!description.isEmpty());
        showPrompt(*m_prompt, m_shownPrompt, selected->key, selected->prompt);

        // Built-in templates can be reset but not deleted, the user's own the other way round.
        // Reset and delete therefore never show together, which is what lets them share one corner
        // of the prompt.
        const bool builtIn = MeetingTemplate::builtInKeys().contains(selected->key);
        m_reset->setVisible(builtIn && MeetingTemplatesEditor::differsFromShipped(*selected));
        m_delete->setVisible(!builtIn);
        // A template with a blank prompt keeps its apply button but cannot be run. The tooltip
        // then gives the reason, and the accessible description repeats it for screen readers.
        const bool blank = MeetingTemplatesEditor::hasBlankPrompt(*selected);
        m_apply->setVisible(m_editor.hasApplyAction());
        m_apply->setEnabled(!blank);
        m_apply->setToolTip(blank ? tr("Write a prompt first")
                                  : tr("Run this template over the transcript and save it as this meeting's summary"));
        m_apply->setAccessibleDescription(m_apply->toolTip());
    }
    if (suggestion) {
        // The picture is made anew on each refresh, as it depends on the pane's pixel ratio and
        // palette as well as on the icon.
        const qreal scale = devicePixelRatioF();
        m_previewIcon->setPixmap(symbolPixmap(MeetingTemplatesStyle::displayedIcon(suggestion->iconName), 15,
                                              MeetingTemplatesStyle::primary(palette()), scale));
        const QString name = MeetingTemplate::localizedName(suggestion->name, suggestion->key);
        m_previewName->setText(name);
        m_previewName->setAccessibleName(name);
        const QString description = MeetingTemplate::localizedDescription(suggestion->description);
        m_previewDescription->setText(description);
        m_previewDescription->setVisible(!description.isEmpty());
        showPrompt(*m_previewPrompt, m_shownSuggestion, suggestion->key, suggestion->prompt);
    }
    m_syncing = false;
    // Comes after visibility and texts are settled, since both can change the prompt's height and
    // the buttons' sizes.
    placeOverlays();
}

// Sets the field only when the template, its stored prompt or the field's own text differs from
// the last time. Example: "A" is stored, the user types "AB" and the store keeps "A"; key and
// stored prompt still match, but the field's text does not, so "A" is put back.
void MeetingTemplateDetailPane::showPrompt(MultilineTextField& field, ShownPrompt& shown, const QString& key,
                                           const QString& prompt)
{
    // An edit the store refused leaves the field unlike what it was given:
    // then the stored prompt is shown again.
    if (key == shown.key && prompt == shown.stored && field.text() == shown.shown)
        return;
    field.setText(prompt);
    // The text is read back from the field instead of reusing the prompt. Should the field hold it
    // in a slightly different form, comparing with the prompt would fail on every refresh and set
    // it again each time.
    shown = {key, prompt, field.text()};
}

void MeetingTemplateDetailPane::setVisibleHeight(int height)
{
    if (height == m_visibleHeight)
        return;
    m_visibleHeight = height;
    limitPromptHeights();
}

void MeetingTemplateDetailPane::limitPromptHeights()
{
    // Until a positive height has been given there is nothing to limit by, and the fields keep
    // their own maximum.
    if (m_visibleHeight <= 0)
        return;
    for (MultilineTextField* field : {m_prompt, m_previewPrompt}) {
        const int top = field->mapTo(this, QPoint(0, 0)).y();
        // The field may reach down to the end of the visible part but not shrink below its
        // minimum. With 600 visible and the field starting at 150 the limit is 450; with 300
        // visible only 150 would be left, so the minimum of 220 applies.
        const int limit = std::max(field->metrics().minHeight, m_visibleHeight - top);
        // A new maximum can resize the field, and the resize leads back here through the event
        // filter. Leaving an unchanged limit alone ends that round.
        if (field->maximumHeight() != limit)
            field->setMaximumHeight(limit);
    }
}

bool MeetingTemplateDetailPane::eventFilter(QObject* watched, QEvent* event)
{
    // A resize moves the corners the buttons sit in, and a show covers a page that has just become
    // visible. The event is passed on afterwards, so the field still handles it.
    if ((watched == m_prompt || watched == m_previewPrompt) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeOverlays();
    return QWidget::eventFilter(watched, event);
}

void MeetingTemplateDetailPane::placeOverlays()
{
    // Limits come first, because the buttons are placed from the bottom edge of the fields.
    limitPromptHeights();
    const QRect promptRect = m_prompt->rect();
    auto bottomLeft = [&](QWidget* button) {
        // No layout sizes these buttons, so their own hint is used. In a field 300 high, a button
        // 24 high gets its top at 300 - 10 - 24 = 266.
        const QSize size = button->sizeHint();
        button->setGeometry(kButtonInset, promptRect.height() - kButtonInset - size.height(), size.width(),
                            size.height());
        // Keeps the button above the field's other children, which would otherwise cover it.
        button->raise();
    };
    auto bottomRight = [](QWidget* button, const QRect& area) {
        const QSize size = button->sizeHint();
        button->setGeometry(area.width() - kButtonInset - size.width(), area.height() - kButtonInset - size.height(),
                            size.width(), size.height());
        button->raise();
    };
    // Both go to the same place, hidden or not, so whichever of them is visible is already in
    // position.
    bottomLeft(m_reset);
    bottomLeft(m_delete);
    bottomRight(m_apply, promptRect);
    bottomRight(m_add, m_previewPrompt->rect());
}

} // namespace velm
