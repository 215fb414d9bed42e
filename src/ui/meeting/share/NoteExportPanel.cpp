/*
 * Builds the share sheet's note area and coordinates copying, dragging and popping out the note.
 * The card only displays; a drag source laid over its paper takes the pointer and reports hover,
 * drags, drops and failures back to the panel. Copying writes a file through the pasteboard
 * service, then shows a confirmation that a scheduled callback ends. Copy, drag and open failures
 * share one error line, refreshed by updateTexts(). When the application becomes inactive,
 * popOutNote() hands the note to the floating panel unless the current state forbids it.
 */
#include "ui/meeting/share/NoteExportPanel.h"

#include "meeting/share/MeetingNoteDestination.h"
#include "platform/Pasteboard.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/meeting/share/FloatingNotePanelController.h"
#include "ui/meeting/share/NoteCardBitmapCache.h"
#include "ui/meeting/share/NoteCardView.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <exception>

namespace velm {

namespace {

// Starts from the application font, so the family follows it while size and weight are fixed here.
QFont sizedFont(int pixels, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// An ink set this way is the label's own and no longer follows the parent's palette, which is why
// updateTexts() has to set it again on each palette change.
void setInk(QLabel* label, QColor color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

/// Holds a row with empty room above it.
QWidget* padded(QWidget* content, int top, QWidget* parent)
{
    // Adding content to the layout makes it a child of holder, so deleting the holder deletes the
    // row too. setLinkSection() and setDestinationRow() rely on this.
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, top, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content, 0, Qt::AlignHCenter);
    return holder;
}

} // namespace

NoteExportPanel::NoteExportPanel(Services services, QWidget* parent)
    : WidgetBase(parent), m_services(std::move(services)), m_layout(new QVBoxLayout(this))
{
    // Has to come before the card is built, since the scheduler is dereferenced there and again in
    // copyNoteFile().
    if (!m_services.scheduler)
        m_services.scheduler = &DelayScheduler::qtTimers();
    KitAccessibility::install();
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    // 1. The card, with the drag surface over its paper.
    m_cardArea = new QWidget(this);
    m_card = new NoteCardView(m_cardArea, *m_services.scheduler);
    m_cardArea->setFixedSize(m_card->size());
    m_card->setToolTip(tr("Drag this note to another app"));
    m_card->addAccessibleAction(tr("Copy Markdown file"), [this] { copyNoteFile(true); });
    m_source = new MeetingNoteDragSource(m_services.drag, m_cardArea);
    m_source->setGeometry(m_card->cardRect().toRect());
    m_source->setTransferStyle(MeetingNoteTransferStyle::file);
    // Equals the scale of the card's lifted look, so the dragged paper matches the hovered card in
    // size.
    m_source->setLiftScale(1.03);
    m_source->setPaper([this](double scale) { return paperImage(scale); });
    // The source covers the paper, so the card's own tooltip would not show there.
    m_source->setToolTip(m_card->toolTip());
    KitAccessibility::setDecorative(m_source);
    auto* copyFile = new QAction(QIcon(QPixmap::fromImage(SymbolIcons::image(
                                     QStringLiteral("doc.on.doc"), 16, palette().color(QPalette::WindowText), 2))),
                                 tr("Copy file"), m_source);
    connect(copyFile, &QAction::triggered, this, [this] { copyNoteFile(true); });
    m_source->addAction(copyFile);
    m_source->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The card gets no hover of its own under the source, so its lift is driven from here.
    connect(m_source, &MeetingNoteDragSource::hoverChanged, m_card, &NoteCardView::setHovered);
    connect(m_source, &MeetingNoteDragSource::draggingChanged, this, &NoteExportPanel::setDragging);
    connect(m_source, &MeetingNoteDragSource::dropAccepted, this, &NoteExportPanel::dropAccepted);
    connect(m_source, &MeetingNoteDragSource::exportFailed, this,
            [this](const QString& message) { setExportError(message); });
    m_layout->addWidget(m_cardArea, 0, Qt::AlignHCenter);

    // 2. The heading; the card's own margin already gives part of the room above.
    m_heading = new QLabel(tr("Share summary"), this);
    m_heading->setFont(sizedFont(20, QFont::Medium));
    m_heading->setAlignment(Qt::AlignHCenter);
    // 28 points are wanted above the heading and the card's margin already gives 18, so 10 are
    // added.
    m_layout->addWidget(padded(m_heading, 28 - NoteCardView::kMargin, this));

    // 3. The caption.
    m_caption = new QLabel(this);
    m_caption->setFont(sizedFont(14, QFont::Normal));
    m_caption->setAlignment(Qt::AlignHCenter);
    m_caption->setWordWrap(true);
    m_caption->setMinimumWidth(0);
    m_layout->addWidget(padded(m_caption, 8, this));

    // 4 and 5 come from the embedder; 6. the error line.
    m_errorLabel = new QLabel(this);
    m_errorLabel->setFont(sizedFont(12, QFont::Normal));
    m_errorLabel->setAlignment(Qt::AlignHCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    m_layout->addWidget(m_errorLabel);
    // The rows keep their own heights; room to spare goes below them.
    m_layout->addStretch(1);

    updateTexts();
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationInactive)
            popOutNote();
    });
}

NoteExportPanel::~NoteExportPanel()
{
    // The callback captures this and must not run once the panel is gone.
    if (m_confirmationEnd)
        m_confirmationEnd->cancel();
}

void NoteExportPanel::setNote(const QString& title, const QString& markdown, const std::optional<QString>& subtitle)
{
    m_note = {title, markdown, subtitle};
    m_card->setNote(title, markdown, subtitle);
    // The file name is handed over in advance, so the copied face has it ready when the
    // confirmation starts.
    m_card->setCopiedFilename(MeetingNoteExport::fileName(title));
    m_card->setAccessibleName(tr("%1, draggable note").arg(title));
    m_source->setNote(m_note);
}

void NoteExportPanel::setLinkSection(QWidget* section)
{
    delete m_linkHolder.data(); // with the section it holds
    m_linkSection = section;
    if (section) {
        m_linkHolder = padded(section, 24, this);
        // Card area, heading and caption hold layout positions 0 to 2, so the section goes to 3,
        // above the error line. A row added to the layout before these must shift this index and
        // the one in setDestinationRow().
        m_layout->insertWidget(3, m_linkHolder);
    }
}

void NoteExportPanel::setDestinationRow(QWidget* row)
{
    delete m_rowHolder.data();
    m_destinationRow = row;
    if (row) {
        m_rowHolder = padded(row, 24, this);
        // Deleting a holder clears its QPointer, so m_linkHolder tells whether a link section is
        // present: the row goes to 4 below it, or to 3 without one.
        m_layout->insertWidget(m_linkHolder ? 4 : 3, m_rowHolder);
        // A row put in while an open is running starts disabled, as setOpeningApp() had no row to
        // act on.
        row->setEnabled(!m_openingApp);
    }
}

bool NoteExportPanel::copyNoteFile(bool showConfirmation)
{
    m_error.reset();
    // Cleared even if the copy then fails, so popping out is allowed again after any attempt.
    m_lastActionWasLinkCopy = false;
    bool copied = false;
    std::optional<QString> folderProblem;
    try {
        const QString root = m_services.exportRoot.isEmpty() ? MeetingNoteExport::exportRoot() : m_services.exportRoot;
        // The velm:: prefix is needed because the member of the same name hides the free function.
        // Without a pasteboard the function is not called, and the general error is shown.
        copied = m_services.pasteboard && velm::copyNoteFile(m_note, root, *m_services.pasteboard);
    } catch (const MeetingNoteFolderError& error) {
        // The user can mend this one: say what is in the way.
        folderProblem = error.reason();
    } catch (const std::exception&) {
        copied = false;
    }
    if (!copied) {
        m_error = folderProblem ? tr("Couldn't copy the note. %1.").arg(*folderProblem)
                                : tr("Couldn't copy the note. Please try again.");
        updateTexts();
        return false;
    }
    if (showConfirmation) {
        setConfirmation(true);
        // Keyed by this copy: a later copy replaces the wait, so the
        // confirmation ends two seconds after the latest one.
        if (m_confirmationEnd)
            m_confirmationEnd->cancel();
        // The division by 1000.0 turns 2000 milliseconds into 2.0 seconds. A second copy at 1.5 s
        // moves the end to 3.5 s; the card does not bounce again, as setConfirmation(true) returns
        // early while active.
        m_confirmationEnd = m_services.scheduler->schedule(kConfirmationMilliseconds / 1000.0, [this] {
            m_confirmationEnd.reset();
            setConfirmation(false);
        });
    }
    // Still needed after setConfirmation(), which skips its refresh when already active or not
    // asked for; an old error would stay on screen.
    updateTexts();
    return true;
}

void NoteExportPanel::linkCopied()
{
    if (m_confirmationEnd) {
        m_confirmationEnd->cancel();
        m_confirmationEnd.reset();
    }
    setConfirmation(false);
    // Stays set until the next file copy or noteOpenedInApplication(), and keeps popOutNote() from
    // acting meanwhile.
    m_lastActionWasLinkCopy = true;
}

void NoteExportPanel::noteOpenedInApplication()
{
    m_lastActionWasLinkCopy = false;
    if (m_confirmationEnd) {
        m_confirmationEnd->cancel();
        m_confirmationEnd.reset();
    }
    setConfirmation(false);
}

std::optional<QRectF> NoteExportPanel::cardScreenRect() const
{
    // Also empty while the note is dragged, because setDragging() hides the card.
    if (!m_card->window() || !m_card->window()->isVisible() || !m_card->isVisibleTo(m_card->window()))
        return std::nullopt;
    const QRectF paper = m_card->cardRect();
    return QRectF(QPointF(m_card->mapToGlobal(paper.topLeft())), paper.size());
}

void NoteExportPanel::popOutNote()
{
    if (m_lastActionWasLinkCopy || m_dragging || !m_services.floating)
        return;
    const std::optional<QRectF> anchor = cardScreenRect();
    if (!anchor)
        return;
    // The floating panel is not owned here and may call back after this panel is destroyed, so the
    // callback checks a QPointer instead of using this.
    const QPointer<NoteExportPanel> self(this);
    m_services.floating->show(
        m_note, tr("any app"), anchor,
        [self] {
            if (self)
                emit self->dropAccepted();
        },
        true, MeetingNoteTransferStyle::file);
    // Also for a panel already shown by an open from the row while this
    // application was still in front: its reveal starts now.
    m_services.floating->reveal();
}

QImage NoteExportPanel::paperImage(qreal scale)
{
    // Theme and scale belong to the key, so a palette change or a screen with another pixel ratio
    // asks for a different image. Without a cache the image is rendered on each call.
    const NoteCardBitmapKey key{
        m_note.title, m_note.markdown, m_note.subtitle, 0, colorSchemeOf(palette()) == ColorScheme::dark, scale};
    return m_services.bitmaps ? m_services.bitmaps->image(key) : NoteCardBitmapCache::render(key);
}

void NoteExportPanel::setExportError(const std::optional<QString>& error)
{
    m_error = error;
    updateTexts();
}

void NoteExportPanel::setOpeningApp(bool opening)
{
    m_openingApp = opening;
    if (m_destinationRow)
        m_destinationRow->setEnabled(!opening);
}

void NoteExportPanel::setShowingAppSearch(bool showing)
{
    if (m_showingAppSearch == showing)
        return;
    // The guard is compared before and after, since drag and search can overlap. If the search
    // opens during a drag, the guard is true both times and nothing is emitted; the signal comes
    // when the last of the two ends.
    const bool before = outsideDismissalGuard();
    m_showingAppSearch = showing;
    updateGuard(before);
}

void NoteExportPanel::setDragging(bool dragging)
{
    if (m_dragging == dragging)
        return;
    const bool before = outsideDismissalGuard();
    m_dragging = dragging;
    // The drag shows the lifted paper: the card steps aside at once.
    m_card->setVisible(!dragging);
    emit draggingNoteChanged(dragging);
    updateGuard(before);
}

void NoteExportPanel::updateGuard(bool before)
{
    if (outsideDismissalGuard() != before)
        emit outsideDismissalGuardChanged(outsideDismissalGuard());
}

void NoteExportPanel::setConfirmation(bool active)
{
    if (m_confirmation == active)
        return;
    m_confirmation = active;
    // Card and texts change before the signal, so listeners see the new state.
    m_card->setCopied(active);
    updateTexts();
    emit copyConfirmationChanged(active);
}

QString NoteExportPanel::captionText() const
{
    return m_confirmation ? tr("Copied to clipboard") : tr("Drag the note into any app,\nor copy a link to share it.");
}

void NoteExportPanel::updateTexts()
{
    const ColorScheme scheme = colorSchemeOf(palette());
    // Read from the panel's palette, not the label's, so the alpha does not build up over repeated
    // calls.
    QColor primary = palette().color(QPalette::WindowText);
    primary.setAlphaF(0.85f);
    setInk(m_heading, primary);
    // As faint as still reads at 4.5:1 on the sheet's light or dark surface.
    QColor secondary = palette().color(QPalette::WindowText);
    secondary.setAlphaF(scheme == ColorScheme::dark ? 0.53f : 0.62f);
    setInk(m_caption, secondary);
    setInk(m_errorLabel, scheme == ColorScheme::dark ? QColor(255, 69, 58) : QColor(255, 59, 48));
    m_caption->setText(captionText());
    m_errorLabel->setText(m_error.value_or(QString()));
    // The gap above the error is part of the label, so it takes no room while the label is hidden.
    m_errorLabel->setContentsMargins(0, 12, 0, 0);
    m_errorLabel->setVisible(m_error.has_value());
    m_source->setDarkPaper(scheme == ColorScheme::dark);
}

void NoteExportPanel::changeEvent(QEvent* event)
{
    // updateTexts() changes the palettes of child labels, not the panel's, so this does not call
    // itself again.
    if (event->type() == QEvent::PaletteChange)
        updateTexts();
    QWidget::changeEvent(event);
}

} // namespace velm
