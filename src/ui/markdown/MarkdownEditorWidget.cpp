/*
 * Shows one Markdown text edit at full text height inside an outer scroll area that does all the
 * scrolling, with an optional header above it in the same container. The owner pushes its whole
 * state in through applyInputs, which compares it with what the coordinator holds and restyles,
 * switches document or does nothing. Edits travel the other way, from the text edit through the
 * coordinator's signals to this widget's own. layoutContent sets the geometry and runs again when
 * the document's size, the header or the viewport changes. Rectangles from the text edit are
 * mapped to the container for scrolling and to the viewport for signals.
 */
#include "ui/markdown/MarkdownEditorWidget.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/markdown/BottomOverscroll.h"
#include "ui/markdown/MarkdownCommands.h"
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownFindController.h"
#include "ui/markdown/MarkdownSpellMarker.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/markdown/MentionCompletionController.h"
#include "ui/markdown/ScrollingHeaderController.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QUndoStack>

#include <cmath>

using namespace Qt::StringLiterals;

namespace velm {

using namespace velmomarkdown;

namespace {

// With no image service the result is a default Fingerprint, which stands for absent in
// fingerprintsEqual, so adding or removing the service counts as a change.
Fingerprint imageFingerprint(const MarkdownEditorConfiguration& configuration)
{
    return configuration.services.images ? configuration.services.images->fingerprint() : Fingerprint();
}

Fingerprint wikiFingerprint(const MarkdownEditorConfiguration& configuration)
{
    return configuration.services.wikiLinks ? configuration.services.wikiLinks->fingerprint() : Fingerprint();
}

// Two absent fingerprints are equal; an absent and a present one differ.
bool fingerprintsEqual(const Fingerprint& a, const Fingerprint& b)
{
    if (!a.isValid() || !b.isValid()) {
        // With at least one side absent, validity alone decides: both absent gives true, one
        // absent gives false. sameFingerprint is thus reached with two valid values.
        return a.isValid() == b.isValid();
    }
    return sameFingerprint(a, b);
}

// A missing scroll bar wins over autohiding: has false gives AlwaysOff whatever the second
// argument says.
Qt::ScrollBarPolicy scrollBarPolicy(bool has, bool autohides)
{
    if (!has) {
        return Qt::ScrollBarAlwaysOff;
    }
    return autohides ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
}

} // namespace

// The order of construction matters. The coordinator takes a reference to the text edit, and the
// find and spelling helpers need both. The text is formatted last, because the slots connected
// here use m_spelling, m_find and the header height as soon as the coordinator signals.
MarkdownEditorWidget::MarkdownEditorWidget(const MarkdownEditorInputs& inputs, QWidget* parent)
    : ClampedScrollArea(parent), m_inputs(inputs)
{
    const MarkdownEditorConfiguration& configuration = inputs.configuration;
    fitsContent = configuration.heightBehavior == MarkdownEditorConfiguration::HeightBehavior::fitsContent;
    setWidgetResizable(false);
    // An editor that fits its content grows through sizeHint instead of scrolling, so its vertical
    // bar stays off whatever the scrollers say.
    setVerticalScrollBarPolicy(scrollBarPolicy(configuration.scrollers.hasVerticalScroller && !fitsContent,
                                               configuration.scrollers.autohidesScrollers));
    setHorizontalScrollBarPolicy(
        scrollBarPolicy(configuration.scrollers.hasHorizontalScroller, configuration.scrollers.autohidesScrollers));
    // No bottom inset: the room below the last line is the overscroll's.
    setViewportMargins(int(configuration.safeAreaInsets.leading), int(configuration.safeAreaInsets.top),
                       int(configuration.safeAreaInsets.trailing), 0);
    viewport()->setAutoFillBackground(false);
    // The text edit inside takes the focus; the scroll area is no Tab stop.
    setFocusPolicy(Qt::NoFocus);

    m_container = new QWidget;
    m_headerClip = new QWidget(m_container);
    m_edit = createTextEdit();
    m_edit->setConfiguration(configuration);
    configureTextEdit(*m_edit);

    // The label lies over the text edit's viewport, so it lets mouse events through; a click on
    // the placeholder still places the caret.
    m_placeholder = new QLabel(m_edit->viewport());
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->setForegroundRole(QPalette::PlaceholderText);
    m_placeholder->setWordWrap(true); // a narrow column shows it on two lines, never cut
    m_placeholder->hide();

    m_coordinator = std::make_unique<MarkdownEditorCoordinator>(*m_edit);
    m_coordinator->setDocumentId(inputs.documentId);
    applyKeptLayouts();
    m_coordinator->setConfiguration(configuration);
    m_coordinator->setFont(inputs.fontName, inputs.fontSize);
    m_coordinator->setEditable(inputs.isEditable);
    m_coordinator->pasteImage = inputs.pasteImage;
    m_coordinator->inlinePreviewKey = inputs.inlinePreviewKey;
    m_lastImageFingerprint = imageFingerprint(configuration);
    m_lastWikiFingerprint = wikiFingerprint(configuration);

    connect(m_coordinator.get(), &MarkdownEditorCoordinator::storedTextChanged, this, [this](const QString& stored) {
        m_inputs.text = stored;
        updatePlaceholder();
        emit storedTextChanged(stored);
    });
    connect(m_coordinator.get(), &MarkdownEditorCoordinator::wikiLinkActiveChanged, this,
            &MarkdownEditorWidget::wikiLinkActiveChanged);
    connect(m_coordinator.get(), &MarkdownEditorCoordinator::inlineSelectionChanged, this,
            &MarkdownEditorWidget::inlineSelectionChanged);
    connect(m_coordinator.get(), &MarkdownEditorCoordinator::caretRectChanged, this,
            &MarkdownEditorWidget::caretRectChanged);
    connect(m_coordinator.get(), &MarkdownEditorCoordinator::linkActivated, this, &MarkdownEditorWidget::linkClicked);
    // The size signal comes from the layout object, not the document, so a replaced layout needs a
    // new connection. Dropping the old one first keeps repeated calls from running layoutContent
    // twice per change.
    const auto followLayout = [this] {
        disconnect(m_sizeConnection);
        m_sizeConnection =
            connect(m_edit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                    [this] { layoutContent(); });
    };
    // Run once for the first document and again whenever the coordinator reports a replaced one.
    // Both connections are tied to the document current at that moment.
    const auto followDocument = [this, followLayout] {
        followLayout();
        // A large paste moves the document onto the lazy layout.
        disconnect(m_layoutConnection);
        m_layoutConnection = connect(m_edit->document(), &QTextDocument::documentLayoutChanged, this, followLayout);
        // Marks belong to the document they were made for.
        m_edit->setMarks(MarkdownTextEdit::MarkLayer::find, {});
        m_edit->setMarks(MarkdownTextEdit::MarkLayer::spelling, {});
    };
    followDocument();
    connect(m_coordinator.get(), &MarkdownEditorCoordinator::textEditChanged, this,
            &MarkdownEditorWidget::followTextEdit);
    connect(m_coordinator.get(), &MarkdownEditorCoordinator::documentReplaced, this, followDocument);
    connect(m_coordinator.get(), &MarkdownEditorCoordinator::textLaidOut, this, [this] { layoutContent(); });
    // The container must have its new height before the kept offset is set, or the scroll range
    // would still be that of the earlier layout and cut the offset short.
    connect(m_coordinator.get(), &MarkdownEditorCoordinator::documentPrepared, this, [this] {
        layoutContent();
        updatePlaceholder();
        // A document without a kept offset stays where it is; there is no jump to the top here.
        if (const auto it = m_coordinator->scrollOffsets.constFind(m_inputs.documentId);
            it != m_coordinator->scrollOffsets.constEnd()) {
            setOffset(*it);
            clampScrollPosition();
        }
        m_spelling->schedule();
        refreshCodeBlockSelections();
    });
    followCaret();
    connect(m_coordinator.get(), &MarkdownEditorCoordinator::storedTextChanged, this,
            &MarkdownEditorWidget::refreshCodeBlockSelections);
    // Code block and caret rectangles are published in viewport coordinates, so each scroll makes
    // the earlier ones stale. The caret rectangle is sent while a wiki link or an image embed is
    // active, when something may be anchored to it.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        refreshCodeBlockSelections();
        if (m_wikiLinkActive || m_coordinator->imageEmbedActive()) {
            if (const auto rect = inlineCaretRect()) {
                emit caretRectChanged(*rect);
            }
        }
    });
    connect(m_coordinator.get(), &MarkdownEditorCoordinator::wikiLinkActiveChanged, this,
            [this](bool active) { m_wikiLinkActive = active; });

    m_find = std::make_unique<MarkdownFindController>(
        *m_edit, [this](const QRectF& rect) { revealTextRect(rect); },
        [this](const QRectF& rect) { scrollToReadingPosition(rect); });
    registerBusObservers();

    m_spelling = new MarkdownSpellMarker(*m_coordinator);
    // The text edit is as tall as its whole text, so its own viewport does not tell what is on
    // screen. The visible part comes from the outer scroll bar: with the bar at 500 and the text
    // starting 120 below the container's top, it begins at 380 in the text's coordinates.
    m_spelling->visibleRect = [this] {
        const QPoint origin = m_edit->viewport()->mapTo(m_container, QPoint(0, 0));
        return QRectF(0, verticalScrollBar()->value() - origin.y(), m_edit->viewport()->width(), viewport()->height());
    };
    m_spelling->setChecker(inputs.spellChecker, inputs.spellingLanguage);
    m_spellingPolicy = configuration.spellChecking;
    applySpellingSwitch();
    // Suppression is kept apart from the policy, so ending it brings back whatever the policy
    // says.
    connect(m_coordinator.get(), &MarkdownEditorCoordinator::spellingSuppressedChanged, this, [this](bool suppressed) {
        m_spellingSuppressed = suppressed;
        applySpellingSwitch();
    });
    connect(m_coordinator.get(), &MarkdownEditorCoordinator::storedTextChanged, m_spelling,
            &MarkdownSpellMarker::schedule);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_spelling, &MarkdownSpellMarker::schedule);

    m_headerController = new ScrollingHeaderController(this);
    m_headerController->onHeightChanged = [this](double height) {
        m_headerHeight = height;
        layoutContent();
    };

    // Reads the members at each call, so the base class gets the height of the latest layout. The
    // header is added after the text and overscroll are rounded up.
    documentHeight = [this] { return m_headerHeight + std::ceil(textHeight() + m_bottomOverscroll); };
    setWidget(m_container);
    // The scroll area fills its widget with the window colour; the editor is
    // drawn on whatever lies behind it, so a faded or tinted host shows through.
    m_container->setAutoFillBackground(false);
    applyHeader();
    // Everything the coordinator's signals reach now exists. The flag set afterwards lets
    // applyInputs return early when the same text comes in again.
    m_coordinator->applyFullFormatting(inputs.text, false);
    m_didInitialFormatting = true;
    updatePlaceholder();
    layoutContent();
    setOffset(-topInset);
}

MarkdownEditorWidget::~MarkdownEditorWidget()
{
    // The observers go first, so that no bus request can reach handleRequest once the coordinator
    // is gone.
    m_busObservers.reset();
    // The coordinator detaches from the text edits before the widgets go;
    // what they signal meanwhile is no longer ours to answer.
    for (MarkdownTextEdit* edit : m_container->findChildren<MarkdownTextEdit*>(Qt::FindDirectChildrenOnly)) {
        disconnect(edit, nullptr, this, nullptr);
    }
    disconnect(m_coordinator.get(), nullptr, this, nullptr);
    m_coordinator.reset();
}

// Makes both the first text edit and the kept ones. The container owns the result as its parent.
// Its own scroll bars are off because it is sized to its full text; the settings that depend on
// the inputs are left to configureTextEdit.
MarkdownTextEdit* MarkdownEditorWidget::createTextEdit()
{
    auto* edit = new MarkdownTextEdit(m_container);
    edit->setFrameStyle(QFrame::NoFrame);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setAcceptRichText(false);
    edit->document()->setDocumentMargin(0);
    edit->viewport()->setAutoFillBackground(false);
    edit->setAutoFillBackground(false);
    // The hook reads m_coordinator when a menu opens, not now: the first text edit is made before
    // the coordinator exists.
    edit->contextMenuHook = [this](QMenu* menu) {
        // Undo and redo are the document's own history, not Qt's.
        QUndoStack& stack = m_coordinator->undoStackForCurrentDocument();
        for (QAction* action : menu->actions()) {
            const QString name = action->objectName();
            if (name == u"edit-undo" || name == u"edit-redo") {
                const bool undo = name == u"edit-undo";
                // Qt's own undo is connected to this action. Left in place, it would run beside
                // the coordinator's and one click would undo twice, in two different histories.
                disconnect(action, &QAction::triggered, nullptr, nullptr);
                action->setEnabled(m_coordinator->isEditable() && (undo ? stack.canUndo() : stack.canRedo()));
                connect(action, &QAction::triggered, m_coordinator.get(),
                        [this, undo] { undo ? m_coordinator->undo() : m_coordinator->redo(); });
            }
        }
        // The owner comes last, so it sees the menu with undo and redo already rewired.
        if (m_inputs.buildContextMenu) {
            m_inputs.buildContextMenu(menu, m_coordinator->selectionRange());
        }
    };
    // Only the shown edit speaks for the editor.
    connect(edit, &MarkdownTextEdit::autoScrollRequested, this, [this, edit](double dy) {
        if (edit != m_edit) {
            return;
        }
        // The bar moves in whole pixels, so the request is rounded: 0.4 moves nothing, 0.6 moves
        // one.
        verticalScrollBar()->setValue(verticalScrollBar()->value() + int(std::lround(dy)));
        clampScrollPosition();
    });
    return edit;
}

// Bound to the current m_edit, so it must be called again after each swap. Dropping the old
// connection also keeps caret moves in a hidden text edit from scrolling the view.
void MarkdownEditorWidget::followCaret()
{
    // After the coordinator's own handler, whose selection pass this reads.
    disconnect(m_caretConnection);
    m_caretConnection = connect(m_edit, &QTextEdit::cursorPositionChanged, this, [this] {
        revealCaret();
        publishSelectionFormatting();
        refreshCodeBlockSelections();
    });
}

// Reads m_inputs, which must be up to date first. applyInputs sets the link opener and the cursor
// hook on the shown text edit alone; a kept one catches up here when followTextEdit brings it
// back.
void MarkdownEditorWidget::configureTextEdit(MarkdownTextEdit& edit)
{
    const MarkdownEditorConfiguration& configuration = m_inputs.configuration;
    if (edit.appearance() != m_inputs.appearance) {
        edit.setAppearance(m_inputs.appearance);
    }
    edit.setTextInsets(configuration.textInsets.horizontal, configuration.textInsets.vertical);
    edit.setLinkOpener(m_inputs.linkOpener);
    edit.isCursorExcluded = m_inputs.isCursorExcluded;
}

void MarkdownEditorWidget::applyKeptLayouts()
{
    // A negative count is taken as 0, and 0 takes the factory away. An unchanged count returns
    // early, so the coordinator's factory is not set anew on each applyInputs.
    const int kept = std::max(0, m_inputs.keptDocumentLayouts);
    if (kept == m_coordinator->keptLayouts()) {
        return;
    }
    if (kept == 0) {
        m_coordinator->setTextEditFactory(nullptr, 0);
        return;
    }
    m_coordinator->setTextEditFactory(
        [this] {
            MarkdownTextEdit* edit = createTextEdit();
            // An explicit hide keeps the new child hidden when the container is shown later. It
            // takes its configuration from the shown text edit, since applyInputs updates that one
            // directly.
            edit->hide();
            edit->setConfiguration(m_edit->configuration());
            configureTextEdit(*edit);
            return edit;
        },
        kept);
}

// Hands the editor over from one text edit to another. The find controller, the caret connection
// and the placeholder each hold on to one text edit, so all three are moved before the old one is
// hidden.
void MarkdownEditorWidget::followTextEdit(MarkdownTextEdit* previous, MarkdownTextEdit* current)
{
    // Asked before anything is hidden, because hiding a focused widget takes its focus away.
    const bool focused = previous && previous->hasFocus();
    m_edit = current;
    // Shown first, then sized: a text edit resized while hidden lays its
    // whole document out again when shown, whatever the size was.
    current->show();
    current->raise();
    if (previous) {
        current->setConfiguration(previous->configuration());
        current->setGeometry(previous->geometry());
    }
    configureTextEdit(*current);
    m_find->setTextEdit(*current);
    followCaret();
    // Changing the parent hides a widget in Qt. The label stays hidden until updatePlaceholder has
    // looked at the new document.
    m_placeholder->setParent(current->viewport());
    m_placeholder->hide();
    // The focus moves while the old text edit is still visible; hiding that one first would let Qt
    // pass the focus to some other widget in between.
    if (focused) {
        current->setFocus(Qt::OtherFocusReason);
    }
    // A kept edit holds a note no longer shown: screen readers must not
    // come upon it beside the one shown, until it is shown again.
    KitAccessibility::setCovered(current, false);
    if (previous) {
        previous->removeWideTableOverlays();
        previous->hide();
        KitAccessibility::setCovered(previous, true);
    }
    // An open mention list belongs to the caret of the text edit just left.
    m_coordinator->mentions().dismiss();
    emit textEditChanged(current);
}

void MarkdownEditorWidget::registerBusObservers()
{
    const MarkdownEditorBus& names = m_inputs.configuration.services.bus;
    // applyInputs calls this each time, so an unchanged bus with unchanged names keeps its
    // observers. Without a bus m_busObservers stays empty and the method runs through to the
    // return below.
    if (m_bus == m_inputs.commandBus && m_busNames == names && m_busObservers) {
        return;
    }
    // The observers were made from the old bus, so they are released before m_bus changes.
    m_busObservers.reset();
    m_bus = m_inputs.commandBus;
    m_busNames = names;
    if (!m_bus) {
        return;
    }
    m_busObservers = std::make_unique<BusObservers>(*m_bus);
    // The callback holds a guarded pointer, so a request delivered after the widget is gone does
    // nothing.
    QPointer<MarkdownEditorWidget> self(this);
    m_busObservers->registerObservers(names, [self](BusRequest request, const QVariantMap& userInfo) {
        if (self) {
            self->handleRequest(request, userInfo);
        }
    });
}

// Without a bus, or for a notification the owner gave no name, nothing is sent.
void MarkdownEditorWidget::post(const std::optional<QString>& name, const QVariantMap& userInfo)
{
    if (m_bus && name) {
        m_bus->post(*name, userInfo);
    }
}

// Works in two stages. Find requests are answered first, so they also work in a read-only or
// raw-source editor; the formatting commands come after the check for both.
void MarkdownEditorWidget::handleRequest(BusRequest request, const QVariantMap& userInfo)
{
    switch (request) {
    case BusRequest::findQuery: {
        const QVariant query = userInfo.value(BusKeys::query);
        // A missing query has no type and is dropped here. An empty string passes and is run, so
        // its count is still posted.
        if (query.typeId() != QMetaType::QString) {
            return;
        }
        const QVariant index = userInfo.value(BusKeys::currentIndex);
        const bool isInteger = index.typeId() == QMetaType::Int || index.typeId() == QMetaType::LongLong;
        // A current index that is missing or not an integer falls back to 0, the first match.
        const int count = m_find->runQuery(query.toString(), isInteger ? index.toInt() : 0);
        post(m_busNames.findResults, {{BusKeys::count, count}});
        return;
    }
    case BusRequest::findScrollToRange: {
        const QVariant index = userInfo.value(BusKeys::currentIndex);
        const QVariant all = userInfo.value(BusKeys::allRanges);
        if ((index.typeId() != QMetaType::Int && index.typeId() != QMetaType::LongLong) ||
            all.typeId() != QMetaType::QVariantList) {
            return;
        }
        std::vector<TextRange> ranges;
        for (const QVariant& value : all.toList()) {
            // One value that is no range drops the whole request; skipping it would shift the
            // later ranges against the current index.
            if (!value.canConvert<TextRange>()) {
                return;
            }
            ranges.push_back(value.value<TextRange>());
        }
        m_find->showMatch(ranges, index.toInt());
        return;
    }
    case BusRequest::findClearHighlights: m_find->clear(); return;
    default: break;
    }
    MarkdownEditorCoordinator& c = *m_coordinator;
    if (!c.isEditable() || c.configuration().rawSourceMode) {
        return;
    }
    const QVariant url = userInfo.value(BusKeys::url);
    // A missing or non-string URL becomes an empty address, and the link or image command still
    // runs.
    const QString address = url.typeId() == QMetaType::QString ? url.toString() : QString();
    switch (request) {
    case BusRequest::bold: MarkdownCommands::toggleBold(c); break;
    case BusRequest::italic: MarkdownCommands::toggleItalic(c); break;
    case BusRequest::heading: {
        const QVariant level = userInfo.value(BusKeys::level);
        // A heading has no default level: without an integer the request changes nothing.
        if (level.typeId() == QMetaType::Int || level.typeId() == QMetaType::LongLong) {
            MarkdownCommands::applyHeading(c, level.toInt());
        }
        break;
    }
    case BusRequest::highlight: MarkdownCommands::toggleHighlight(c); break;
    case BusRequest::strikethrough: MarkdownCommands::toggleStrikethrough(c); break;
    case BusRequest::inlineCode: MarkdownCommands::toggleInlineCode(c); break;
    case BusRequest::blockquote: MarkdownCommands::toggleBlockquote(c); break;
    case BusRequest::unorderedList: MarkdownCommands::applyLinePrefix(c, u"- "_s); break;
    case BusRequest::orderedList: MarkdownCommands::applyLinePrefix(c, u"1. "_s); break;
    case BusRequest::taskList: MarkdownCommands::insertTaskItem(c); break;
    case BusRequest::taskToggle: MarkdownCommands::toggleTaskAtCaret(c); break;
    case BusRequest::link: MarkdownCommands::insertLink(c, address); break;
    case BusRequest::codeBlock: MarkdownCommands::insertCodeBlock(c); break;
    case BusRequest::horizontalRule: MarkdownCommands::insertHorizontalRule(c); break;
    case BusRequest::image: MarkdownCommands::insertImage(c, address); break;
    default: break;
    }
}

void MarkdownEditorWidget::applySpellingSwitch()
{
    m_spelling->setEnabled(m_spellingPolicy.continuousSpellChecking && !m_spellingSuppressed);
}

// The choice lives in m_spellingPolicy, which applyInputs does not overwrite, so it outlasts later
// inputs.
void MarkdownEditorWidget::setSpellCheckingPolicy(const SpellCheckingPolicy& policy)
{
    m_spellingPolicy = policy;
    applySpellingSwitch();
    emit spellCheckingPolicyChanged(policy);
}

// Sends the whole list each time, even when it is empty, so the receiver can replace what it had
// and remove blocks that are gone. Runs after text changes, caret moves and scrolls.
void MarkdownEditorWidget::refreshCodeBlockSelections()
{
    MarkdownEditorCoordinator& c = *m_coordinator;
    std::vector<CodeBlockSelection> blocks;
    const QString& text = c.displayText();
    const ParsedMarkdown& parsed = c.parsedDocument(text);
    const QPoint origin = m_edit->viewport()->mapTo(viewport(), QPoint(0, 0));
    for (auto it = parsed.tokens->begin(), end = parsed.tokens->end(); it != end; ++it) {
        if (it.kind() != MarkdownTokenKind::codeBlock) {
            continue;
        }
        const int i = int(it.index());
        const MarkdownToken token = *it;
        // A block that is active is being edited and is left out; it comes back with the caret
        // move that leaves it.
        if (c.activeTokenIndices().contains(i)) {
            continue;
        }
        const QRectF bounds = m_edit->rangeRect(token.range.location, token.range.length);
        if (bounds.isEmpty()) {
            continue;
        }
        // Height and top come from the text, width and left from the whole column, so blocks line
        // up whatever their lines measure. With the text scrolled to an origin of -300, a block at
        // 350 is reported at 50.
        const QRectF rect(origin.x(), bounds.top() + origin.y(), m_edit->viewport()->width(), bounds.height());
        blocks.push_back({i, rect, TokenQueries::codeBlockLanguage(token, text),
                          text.mid(token.contentRange.location, token.contentRange.length)});
    }
    emit codeBlockSelectionsChanged(blocks);
}

// Looks for an anchor in order: an active image embed outside code, then the wiki link around the
// caret, then the selection itself. The result is in the scroll area's viewport coordinates, and
// empty when none of them has a rectangle.
std::optional<QRectF> MarkdownEditorWidget::inlineCaretRect() const
{
    MarkdownEditorCoordinator& c = *m_coordinator;
    const TextRange sel = c.selectionRange();
    const ParsedMarkdown& parsed = c.parsedDocument(c.displayText());
    std::optional<TextRange> anchor;
    for (const int index : c.activeTokenIndices()) {
        const MarkdownToken& token = (*parsed.tokens)[size_t(index)];
        if (token.kind == MarkdownTokenKind::imageEmbed &&
            !TokenQueries::rangeIsInsideTokens(token.range.location, token.range.length, parsed.codeTokens)) {
            anchor = token.range;
        }
    }
    if (!anchor) {
        for (const MarkdownToken& token : parsed.wikiLinkTokens) {
            // The caret counts as inside between the two-character brackets, not on them. A link
            // of length 8 at 10, such as [[Note]], ends at 18 and accepts 12 to 16.
            if (token.range.location + 2 <= sel.location && sel.location <= token.range.end() - 2) {
                if (!TokenQueries::rangeIsInsideTokens(token.range.location, token.range.length, parsed.codeTokens)) {
                    anchor = token.range;
                }
                // The first link around the caret ends the search even if it lies in code; the
                // selection's rectangle is used then.
                break;
            }
        }
    }
    const QPoint origin = m_edit->viewport()->mapTo(viewport(), QPoint(0, 0));
    QRectF rect = anchor ? m_edit->rangeRect(anchor->location, anchor->length) : QRectF();
    // An anchor whose range gives no rectangle falls back to the selection as well.
    if (rect.isEmpty()) {
        rect = m_edit->rangeRect(sel.location, sel.length);
    }
    if (rect.isEmpty()) {
        return std::nullopt;
    }
    return rect.translated(origin);
}

// Raw source has no styled tokens to report on. Each name is tested before its token is looked up,
// so states without a name cost no search on a caret move.
void MarkdownEditorWidget::publishSelectionFormatting()
{
    if (!m_bus || m_inputs.configuration.rawSourceMode) {
        return;
    }
    using K = MarkdownTokenKind;
    MarkdownEditorCoordinator& c = *m_coordinator;
    if (m_busNames.selectionBoldDidChange) {
        // Bold italic text is one token kind of its own, so it is listed for both bold and italic;
        // a caret inside it reports both as true.
        post(m_busNames.selectionBoldDidChange,
             {{BusKeys::isBold, MarkdownCommands::enclosingToken(c, {K::bold, K::boldItalic}).has_value()}});
    }
    if (m_busNames.selectionItalicDidChange) {
        post(m_busNames.selectionItalicDidChange,
             {{BusKeys::isItalic, MarkdownCommands::enclosingToken(c, {K::italic, K::boldItalic}).has_value()}});
    }
    if (m_busNames.selectionHighlightDidChange) {
        post(m_busNames.selectionHighlightDidChange,
             {{BusKeys::isHighlight, MarkdownCommands::enclosingToken(c, {K::highlight}).has_value()}});
    }
}

void MarkdownEditorWidget::revealTextRect(const QRectF& rect)
{
    if (rect.isEmpty()) {
        return;
    }
    const QRectF r = rect.translated(m_edit->viewport()->mapTo(m_container, QPoint(0, 0)));
    ensureVisible(int(r.center().x()), int(r.center().y()), 0, int(r.height() / 2) + 4);
}

void MarkdownEditorWidget::scrollToReadingPosition(const QRectF& rect)
{
    if (rect.isEmpty()) {
        return;
    }
    const QRectF r = rect.translated(m_edit->viewport()->mapTo(m_container, QPoint(0, 0)));
    const double top = verticalScrollBar()->value();
    const double height = viewport()->height();
    // A match already fully in view does not move the page. One taller than the viewport can't
    // pass this test and is scrolled to.
    if (r.top() >= top && r.bottom() <= top + height) {
        return;
    }
    // Puts the match a fifth of the way down: with its top at 1000 and a viewport 600 high, the
    // bar goes to 880. Near either end the clamp corrects the value.
    verticalScrollBar()->setValue(int(std::lround(r.top() - 0.2 * height)));
    clampScrollPosition();
}

// Height of the text with both vertical insets, without the header and the overscroll. The
// placeholder is asked with isHidden, as isVisible would also be false while the window itself is
// not shown yet.
double MarkdownEditorWidget::textHeight() const
{
    const double margins = 2 * m_inputs.configuration.textInsets.vertical;
    // A large note being laid out in steps would be laid out at once here;
    // it grows as its layout proceeds (a paint or a scroll beyond the part
    // laid out would lay the rest out at once).
    double height = m_coordinator->isLayingOut() ? m_coordinator->laidOutTextHeight()
                                                 : m_edit->document()->documentLayout()->documentSize().height();
    // An empty editor is as tall as its placeholder's lines.
    if (!m_placeholder->isHidden())
        height = std::max(height, double(m_placeholder->heightForWidth(std::max(1, m_edit->viewport()->width()))));
    return std::ceil(height + margins);
}

void MarkdownEditorWidget::placePlaceholder()
{
    // Before the first layout the viewport may have no width; 1 keeps the height for that width
    // meaningful.
    const int width = std::max(1, m_edit->viewport()->width());
    m_placeholder->setGeometry(0, 0, width, m_placeholder->heightForWidth(width));
}

// Leaves the overscroll out, which is 0 when fitting the content. A parent layout asks again after
// layoutContent calls updateGeometry.
QSize MarkdownEditorWidget::sizeHint() const
{
    if (fitsContent) {
        return QSize(ClampedScrollArea::sizeHint().width(), int(std::ceil(m_headerHeight + textHeight())));
    }
    return ClampedScrollArea::sizeHint();
}

void MarkdownEditorWidget::resizeEvent(QResizeEvent* event)
{
    // The base class goes first, so layoutContent measures the viewport at its new size.
    ClampedScrollArea::resizeEvent(event);
    layoutContent();
}

void MarkdownEditorWidget::layoutContent()
{
    // Resizing the text edit lays its text out, which signals a new document size and leads back
    // here. The flag ends that loop.
    if (m_layingOut) {
        return;
    }
    m_layingOut = true;
    const MarkdownEditorConfiguration& configuration = m_inputs.configuration;
    const int clipWidth = viewport()->width();
    const int clipHeight = viewport()->height();
    const double inset = configuration.textInsets.horizontal;
    // The reading width excludes the insets, so they are added: 600 with insets of 20 gives a
    // column of 640, placed at 180 in a view 1000 wide. In a view of 500 it starts at 0 and the
    // container stays 640 wide.
    const int textWidth =
        configuration.readingWidth ? int(std::ceil(*configuration.readingWidth + 2 * inset)) : clipWidth;
    const int x = configuration.readingWidth ? std::max(0, (clipWidth - textWidth) / 2) : 0;
    // The width is set before the height is measured, because wrapping decides how tall the text
    // is.
    if (m_edit->width() != textWidth) {
        m_edit->resize(textWidth, std::max(m_edit->height(), 1));
    }
    double text = textHeight();
    const QTextDocument* document = m_edit->document();
    if (m_coordinator->isPreparingDocument() || m_coordinator->isLayingOut()) {
        // A note being prepared or laid out in steps is as tall as its last
        // whole layout, else taller than the view: the scroll bar it will
        // need keeps its room throughout. Were it taken away while the
        // steps start again from the top, the width would change, the
        // layout would start again, and the view could never settle.
        const bool known = m_wholeTextDocument == document && m_wholeTextHeight >= 0;
        if (!fitsContent)
            text = std::max(text, known ? m_wholeTextHeight : double(clipHeight + 1));
    } else {
        // Recorded from complete layouts alone, never from a partial height.
        m_wholeTextHeight = text;
        m_wholeTextDocument = document;
    }
    const QFontMetricsF body(m_edit->document()->defaultFont());
    m_bottomOverscroll =
        fitsContent ? 0
                    : BottomOverscroll::points(configuration.overscroll, text, clipHeight,
                                               body.ascent() + body.descent() + body.leading(), m_headerHeight);
    // A short note still fills the view, so a click below its last line lands in the text edit.
    // With a view of 800 and a header of 100 it is at least 700 high.
    const int minimum = fitsContent ? 0 : std::max(0, clipHeight - int(std::ceil(m_headerHeight)));
    const int editHeight = std::max(int(std::ceil(text + m_bottomOverscroll)), minimum);
    const int header = int(std::ceil(m_headerHeight));
    // The header keeps its own height inside a clip as tall as the header
    // is shown, so collapsing cuts it off at the bottom.
    m_headerClip->setGeometry(0, 0, clipWidth, header);
    if (m_header) {
        // A header that wants 120 but is shown at 40 stays 120 high here, while its clip is 40.
        m_header->setGeometry(0, 0, clipWidth, std::max(header, m_header->sizeHint().height()));
    }
    m_edit->setGeometry(x, header, textWidth, editHeight);
    m_container->resize(std::max(clipWidth, textWidth), header + editHeight);
    if (!m_placeholder->isHidden()) {
        placePlaceholder();
    }
    // Cleared before the calls below, so that a resize they bring about is laid out and not
    // skipped.
    m_layingOut = false;
    if (fitsContent) {
        updateGeometry();
    }
    clampScrollPosition();
}

void MarkdownEditorWidget::revealCaret()
{
    // A caret moved in an editor without focus, by a restyle or a document switch for example,
    // must not scroll the page.
    if (fitsContent || !m_edit->hasFocus()) {
        return;
    }
    const QRect caret = m_edit->cursorRect().translated(m_edit->viewport()->mapTo(m_container, QPoint(0, 0)));
    ensureVisible(caret.center().x(), caret.center().y(), 0, caret.height() / 2 + 4);
}

void MarkdownEditorWidget::updatePlaceholder()
{
    const bool show = !m_inputs.placeholder.isEmpty() && m_edit->document()->isEmpty();
    m_placeholder->setText(m_inputs.placeholder);
    m_placeholder->setFont(m_edit->document()->defaultFont());
    // Equal values mean the label is in the wrong state: it should show but is hidden, or should
    // hide but is shown.
    const bool changed = show == m_placeholder->isHidden();
    if (changed) {
        m_placeholder->setVisible(show);
    }
    if (show) {
        placePlaceholder();
    }
    // The placeholder's lines count towards the editor's height.
    if (changed && fitsContent) {
        layoutContent();
    }
}

void MarkdownEditorWidget::applyHeader()
{
    // The controller lets go of the old header before it takes the new one. The old widget is
    // hidden, not deleted, and a null header simply leaves the place empty.
    if (m_inputs.header != m_header) {
        if (m_header) {
            m_headerController->uninstall();
            m_header->hide();
        }
        m_header = m_inputs.header;
        if (m_header) {
            m_header->setParent(m_headerClip);
            m_header->show();
            m_headerController->install(m_header, m_inputs.headerExpanded, m_inputs.headerCollapsedHeight);
        }
    }
    // Also runs for an unchanged header, whose expanded state or collapsed height may be new.
    if (m_header) {
        m_headerController->update(m_inputs.headerExpanded, m_inputs.headerCollapsedHeight);
    }
}

// Brings the editor from its present state to the given one. Comparisons are made against the
// coordinator, so each must come before the call that updates it. Configuration and services are
// settled first, then a pending inline replacement, and last the text and the document switch.
void MarkdownEditorWidget::applyInputs(const MarkdownEditorInputs& inputs)
{
    MarkdownEditorCoordinator& c = *m_coordinator;
    const MarkdownEditorInputs previous = m_inputs;
    m_inputs = inputs;
    applyHeader();
    m_edit->setLinkOpener(inputs.linkOpener);
    m_edit->isCursorExcluded = inputs.isCursorExcluded;
    m_coordinator->pasteImage = inputs.pasteImage;
    m_coordinator->inlinePreviewKey = inputs.inlinePreviewKey;
    applyKeptLayouts();
    m_spelling->setChecker(inputs.spellChecker, inputs.spellingLanguage);
    // Taken before setDocumentId below, after which the two would be equal.
    const bool sameDocument = c.documentId() && *c.documentId() == inputs.documentId;

    // Per-document memory bounded to the retained documents and the current one.
    if (const auto& retained = inputs.retainedScrollDocumentIds) {
        // Without a retained set nothing is dropped. With one, scroll offsets and undo histories
        // go for every other document except the current one; the history under the default key is
        // kept too.
        const auto keep = [&](const QString& id) { return id == inputs.documentId || retained->contains(id); };
        for (auto it = c.scrollOffsets.begin(); it != c.scrollOffsets.end();) {
            it = keep(it.key()) ? std::next(it) : c.scrollOffsets.erase(it);
        }
        for (const QString& id : c.rememberedDocuments()) {
            if (!keep(id) && id != MarkdownEditorCoordinator::kDefaultDocumentKey) {
                c.forgetHistory(id);
            }
        }
    }

    // Height behaviour and scroll bars.
    MarkdownEditorConfiguration configuration = c.configuration();
    // The copy comes from the coordinator, and just the height behaviour, raw mode, services and
    // mention colours are taken over from the inputs. The scroll bar settings used below are
    // therefore the coordinator's.
    const auto oldHeight = configuration.heightBehavior;
    const auto newHeight = inputs.configuration.heightBehavior;
    fitsContent = newHeight == MarkdownEditorConfiguration::HeightBehavior::fitsContent;
    configuration.heightBehavior = newHeight;
    const ScrollersPolicy& scrollers = configuration.scrollers;
    const Qt::ScrollBarPolicy vertical =
        scrollBarPolicy(scrollers.hasVerticalScroller && !fitsContent, scrollers.autohidesScrollers);
    if (verticalScrollBarPolicy() != vertical) {
        setVerticalScrollBarPolicy(vertical);
    }
    if (oldHeight != newHeight) {
        updateGeometry();
        clampScrollPosition();
    }

    // Raw source mode.
    const bool rawChanged = inputs.configuration.rawSourceMode != configuration.rawSourceMode;
    // A mode change leaves the text the same but needs it formatted anew. Clearing
    // m_didInitialFormatting gets it past the early return for unchanged text further down.
    if (rawChanged) {
        configuration.rawSourceMode = inputs.configuration.rawSourceMode;
        c.breakUndoCoalescing();
        if (QUndoStack* stack = c.undoStack(inputs.documentId)) {
            stack->clear();
        }
        m_didInitialFormatting = false;
        // Queued, so the owner is not called back while it is still inside applyInputs.
        QMetaObject::invokeMethod(
            this, [this] { emit wikiLinkActiveChanged(false); }, Qt::QueuedConnection);
    }

    // Services and mention colours restyle everything when they change.
    const Fingerprint image = imageFingerprint(inputs.configuration);
    const Fingerprint wiki = wikiFingerprint(inputs.configuration);
    const bool imageChanged = !fingerprintsEqual(image, m_lastImageFingerprint);
    const bool servicesChanged = imageChanged || !fingerprintsEqual(wiki, m_lastWikiFingerprint);
    const bool mentionsChanged = configuration.mention.colorsByName != inputs.configuration.mention.colorsByName ||
                                 configuration.mention.moreColors != inputs.configuration.mention.moreColors;
    // Parked documents carry the styling they were left with. They must go before any switch below
    // could bring one back in the old look.
    if (servicesChanged || mentionsChanged || rawChanged) {
        c.dropParkedDocuments();
    }
    if (servicesChanged) {
        m_lastImageFingerprint = image;
        m_lastWikiFingerprint = wiki;
        configuration.services = inputs.configuration.services;
    }
    if (mentionsChanged) {
        configuration.mention = inputs.configuration.mention;
    }
    c.setConfiguration(configuration);
    registerBusObservers();
    // The text edit holds a configuration of its own; the same four settings are copied there and
    // its others are left alone.
    MarkdownEditorConfiguration viewConfiguration = m_edit->configuration();
    viewConfiguration.heightBehavior = configuration.heightBehavior;
    viewConfiguration.rawSourceMode = configuration.rawSourceMode;
    viewConfiguration.services = configuration.services;
    viewConfiguration.mention = configuration.mention;
    m_edit->setConfiguration(viewConfiguration);
    if ((servicesChanged || mentionsChanged) && !m_edit->document()->isEmpty()) {
        // An image can change size while the text's formats stay equal, so the layout is told
        // outright to measure the whole document again.
        if (imageChanged) {
            m_edit->document()->markContentsDirty(0, m_edit->document()->characterCount());
        }
        c.restyle({{0, int(c.displayText().size())}});
    }

    if (m_edit->appearance() != inputs.appearance) {
        c.dropParkedDocuments();
        m_edit->setAppearance(inputs.appearance);
        if (!m_edit->document()->isEmpty()) {
            c.restyle({{0, int(c.displayText().size())}});
        }
        m_edit->viewport()->update();
    }
    if (c.isEditable() != inputs.isEditable) {
        c.setEditable(inputs.isEditable);
    }
    const bool fontChanged = c.fontName() != inputs.fontName || c.fontSize() != inputs.fontSize;

    if (inputs.pendingInlineReplacement) {
        const InlineReplacementRequest request = *inputs.pendingInlineReplacement;
        // The same request can arrive in several inputs until the owner clears it; its id makes
        // sure it is applied once. One meant for another document is not applied, yet is reported
        // as consumed too.
        if (request.documentId == inputs.documentId && c.lastAppliedInlineReplacementId() != request.id) {
            c.applyInlineReplacement(request);
        }
        QMetaObject::invokeMethod(
            this, [this, id = request.id] { emit inlineReplacementConsumed(id); }, Qt::QueuedConnection);
        // The text in these inputs is not looked at: it may predate the replacement and would
        // overwrite it.
        return;
    }

    // This is the usual way out: the owner hands back the text it has just been sent, and
    // formatting it again would be wasted work.
    if (m_didInitialFormatting && c.lastSyncedText() == inputs.text && !fontChanged && sameDocument) {
        return;
    }
    if (fontChanged) {
        m_didInitialFormatting = false;
        c.dropParkedDocuments();
    }
    bool resumed = false;
    if (!sameDocument) {
        const std::optional<QString> old = c.documentId();
        if (old) {
            // The offset must be read while the old document is still shown. It is kept if no
            // retained set was given or the set names this document.
            if (!inputs.retainedScrollDocumentIds || inputs.retainedScrollDocumentIds->contains(*old)) {
                c.scrollOffsets.insert(*old, offset());
            }
            c.undoContentSnapshots.insert(*old, c.lastSyncedText());
        }
        c.breakUndoCoalescing();
        m_edit->removeWideTableOverlays();
        // A document left unchanged comes back as it was styled (font,
        // raw-mode and service changes dropped the parked ones above).
        resumed = c.switchDocument(old, inputs.documentId, inputs.text);
        // The id changes after switchDocument, which is given both the old and the new one.
        c.setDocumentId(inputs.documentId);
        c.clearUndoIfContentChanged(inputs.documentId, inputs.text);
        m_didInitialFormatting = false;
        // Starts the new document at the top; a kept offset replaces this after the layout.
        setOffset(-topInset);
    }
    if (fontChanged) {
        // Set after the switch, so the font reaches the document now shown, and before the
        // formatting that relies on it.
        c.setFont(inputs.fontName, inputs.fontSize);
    }
    // Three ways to the new text: a resumed document is already styled and needs just its table
    // overlays, the same document takes the owner's text as a change, and any other is formatted
    // from scratch.
    if (resumed) {
        m_edit->scheduleWideTableOverlayUpdate();
    } else if (sameDocument) {
        c.applyOwnerText(inputs.text, rawChanged);
    } else {
        c.applyFullFormatting(inputs.text, true);
    }
    // Gives the container the new text's height, without which the kept offset below would be
    // clamped against the old document.
    layoutContent();
    if (!sameDocument) {
        const auto it = c.scrollOffsets.constFind(inputs.documentId);
        if (it != c.scrollOffsets.constEnd()) {
            setOffset(*it);
            clampScrollPosition();
        }
    }
    updatePlaceholder();
    m_spelling->schedule();
    // Queued, so the rectangles are measured after the present call has finished with layout and
    // scrolling.
    QMetaObject::invokeMethod(this, &MarkdownEditorWidget::refreshCodeBlockSelections, Qt::QueuedConnection);
    m_didInitialFormatting = true;
    Q_UNUSED(previous);
}

} // namespace velm
