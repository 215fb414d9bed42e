#include "ui/meeting/window/MeetingWindowView.h"

#include "ui/meeting/window/MeetingPanelWindow.h"

#include "cloud/AccountManager.h"
#include "cloud/Vault.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/CursorRegion.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitContainerAccessible.h"
#include "ui/kit/QuestionBox.h"
#include "ui/kit/WindowDragArea.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/notes/MeetingCoveredTexts.h"
#include "ui/meeting/toolbar/MeetingToolbar.h"
#include "ui/meeting/window/MeetingMinimizeButton.h"
#include "ui/meeting/window/MeetingModalBackdrop.h"
#include "ui/meeting/window/MeetingOrganizationLock.h"
#include "ui/meeting/window/MeetingTemplatesLayer.h"
#include "ui/meeting/window/MeetingWarningBanner.h"
#include "ui/meeting/window/MeetingWindowKeys.h"

#include "velmomarkdown/MarkdownEditorBus.h"

#include <QApplication>
#include <QHideEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace velm {

namespace {

/// The bar the window drags by, with the toolbar filling it: presses the
/// toolbar leaves to its parent move the window.
class ToolbarDragArea final : public WindowDragArea {
public:
    using WindowDragArea::WindowDragArea;
    QWidget* bar = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        WindowDragArea::resizeEvent(event);
        if (bar)
            bar->setGeometry(rect());
    }
};

} // namespace

MeetingWindowView::MeetingWindowView(MeetingViewModel& model, Dependencies dependencies, QWidget* parent)
    : WidgetBase(parent), m_model(model), m_deps(std::move(dependencies)),
      m_bus(std::make_unique<velmomarkdown::LocalCommandBus>()), m_modalZone(std::make_shared<CursorExclusionZone>())
{
    static const bool registered = [] {
        // A container whose list leaves out what the share card or the lock covers.
        KitAccessibility::registerInterface(staticMetaObject.className(), [](QObject* object) -> QAccessibleInterface* {
            return new KitContainerAccessible(static_cast<QWidget*>(object));
        });
        return true;
    }();
    Q_UNUSED(registered);
    setAccessibleName(tr("Meeting"));
    m_covered = new MeetingCoveredTexts(*this);
    m_allowed = readPolicy();

    m_column = new QWidget(this);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    MeetingToolbarPorts ports = m_deps.toolbar;
    ports.showsShareSheet = bool(m_deps.makeShareCard);
    ports.templateCommands.viewTemplates = bool(m_deps.makeTemplatesEditor);
    ports.templateCommands.newTemplate = bool(m_deps.makeTemplatesEditor);
    auto* dragArea = new ToolbarDragArea(m_column);
    m_dragArea = dragArea;
    m_toolbar = new MeetingToolbar(model, std::move(ports), m_deps.templates, m_deps.levels, dragArea);
    dragArea->bar = m_toolbar;
    dragArea->setFixedHeight(m_toolbar->sizeHint().height());
    column->addWidget(dragArea);
    // While recording, the toolbar leaves a slot for the window's own minimise.
    QWidget* slot = m_toolbar->minimiseSlot();
    auto* minimize = new MeetingMinimizeButton(m_deps.genie, m_deps.window, !model.isPresentationOnly(), slot);
    minimize->move(0, (slot->height() - minimize->sizeHint().height()) / 2);
    minimize->resize(minimize->sizeHint());
    m_minimize = minimize;

    m_errorLine = new QLabel(m_column);
    m_errorLine->setTextFormat(Qt::PlainText);
    m_errorLine->setWordWrap(true);
    m_errorLine->setContentsMargins(16, 8, 16, 8);
    m_errorLine->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    QFont small = font();
    small.setPixelSize(11);
    m_errorLine->setFont(small);
    column->addWidget(m_errorLine);
    // A warning sits above the notes and leaves the keyboard in them: a card
    // over the window would take the keys typed into the notes while it
    // shows, and pass the next ones to the window behind it.
    if (m_deps.warnings) {
        m_warning = new MeetingWarningBanner(*m_deps.warnings, m_column);
        column->addWidget(m_warning);
    }

    MeetingSplitOptions split = m_deps.split;
    split.readOnly = isReadOnly();
    m_split = new MeetingSplitView(model, *m_bus, m_deps.details, split, m_column);
    m_split->setModalCursorZone(m_modalZone);
    if (m_deps.glow)
        m_split->setGlowFactory(m_deps.glow);
    // The tour's window is looked at, not used.
    m_split->setAttribute(Qt::WA_TransparentForMouseEvents, model.isPresentationOnly());
    column->addWidget(m_split, 1);

    m_templates = new MeetingTemplatesLayer(model, m_deps.makeTemplatesEditor, m_modalZone, this);
    m_share = new MeetingShareLayer(model, m_deps.makeShareCard, m_modalZone, this);
    m_lock = new MeetingOrganizationLock(this);

    m_keys = new MeetingWindowKeys(
        *this, model, [this] { return m_allowed; }, this);

    connect(m_toolbar, &MeetingToolbar::shareLaunched, m_share, &MeetingShareLayer::setLaunchFrame);
    connect(&model, &MeetingViewModel::startErrorChanged, this, &MeetingWindowView::syncErrorLine);
    for (auto signal : {&MeetingViewModel::phaseChanged, &MeetingViewModel::showingTemplatesEditorChanged,
                        &MeetingViewModel::shareDraftChanged})
        connect(&model, signal, this, &MeetingWindowView::syncLayers);
    connect(&model, &MeetingViewModel::pendingSpeakerMergeChanged, this, &MeetingWindowView::syncMergeDialogue);
    if (m_deps.account)
        connect(m_deps.account, &AccountManager::accountChanged, this, &MeetingWindowView::refreshOrganizationPolicy);

    // The meeting shows softly blurred under either card.
    m_templates->backdrop()->setBlurSource(m_column);
    m_share->backdrop()->setBlurSource(m_column);

    syncErrorLine();
    syncLayers();
    syncMergeDialogue();
}

MeetingWindowView::~MeetingWindowView()
{
    if (m_merge) {
        m_merge->disconnect(this);
        delete m_merge.data();
    }
    // The notes editors use the command bus this view owns: they go first.
    delete m_column;
}

std::unique_ptr<MeetingPanelWindow>
MeetingWindowView::makeWindow(MeetingViewModel& model, MeetingWindowDelegate& delegate,
                              MeetingPanelWindow::Options options,
                              const std::function<Dependencies(MeetingPanelWindow& window)>& dependencies)
{
    auto window = std::make_unique<MeetingPanelWindow>(std::move(options));
    window->setDelegate(&delegate);
    Dependencies deps = dependencies ? dependencies(*window) : Dependencies{};
    if (!deps.window)
        deps.window = window.get();
    window->setContent(new MeetingWindowView(model, std::move(deps)));
    return window;
}

bool MeetingWindowView::readPolicy() const
{
    if (!m_deps.vault)
        return true;
    return MeetingOrganizationLock::allowsMeetings(m_deps.vault->cachedOrganizationPolicy(),
                                                   m_deps.vault->organizationPolicyUnreadable());
}

void MeetingWindowView::refreshOrganizationPolicy()
{
    const bool allowed = readPolicy();
    if (allowed == m_allowed)
        return;
    m_allowed = allowed;
    policyChanged(allowed);
}

void MeetingWindowView::policyChanged(bool allowed)
{
    if (!allowed) {
        // Everything stops where it is and the lock covers the meeting.
        if (m_model.isPlaying())
            m_model.playback().syncPlayhead(false, m_model.timing().now());
        m_model.playback().pausePlayback();
        m_model.setShowingTemplatesEditor(false);
        m_model.setShareDraft(std::nullopt);
    }
    syncLayers();
}

bool MeetingWindowView::isReadOnly() const
{
    return m_model.phase() == MeetingPhase::idle || m_model.isPresentationOnly() || !m_allowed || m_shareShown;
}

bool MeetingWindowView::isReadOnlyForModal() const
{
    return m_shareShown && !(m_model.phase() == MeetingPhase::idle || m_model.isPresentationOnly() || !m_allowed);
}

bool MeetingWindowView::isModalShown() const
{
    return m_model.showingTemplatesEditor() || m_shareShown;
}

void MeetingWindowView::syncErrorLine()
{
    const auto& error = m_model.startError();
    m_errorLine->setVisible(error.has_value());
    // Verbatim, never read as markup.
    m_errorLine->setText(error.value_or(QString()));
    QPalette p = m_errorLine->palette();
    p.setColor(QPalette::WindowText, MeetingStyle::color(MeetingStyle::Color::secondaryText, colorSchemeOf(palette())));
    m_errorLine->setPalette(p);
}

void MeetingWindowView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The error line's ink is set by hand: it follows a switch of appearance.
    if (event->type() == QEvent::PaletteChange)
        syncErrorLine();
}

void MeetingWindowView::syncShare()
{
    const bool shown = m_allowed && m_model.shareDraft().has_value() && bool(m_deps.makeShareCard);
    if (shown == m_shareShown)
        return;
    m_shareShown = shown;
    if (shown) {
        // Any editing in the notes ends as the card comes up.
        if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
            focus->clearFocus();
    }
    // Frozen while covered; when the card goes every text gets back, at
    // once, what its own state says.
    m_covered->setCovered(shown);
}

void MeetingWindowView::syncLayers()
{
    syncShare();
    m_split->setReadOnly(isReadOnly());
    m_split->setEnabled(m_model.phase() != MeetingPhase::idle && m_allowed);
    m_templates->sync(m_allowed);
    m_share->sync(m_allowed);
    m_lock->setVisible(!m_allowed);
    syncAccessibleCover();
    layOutLayers();
}

void MeetingWindowView::syncAccessibleCover()
{
    // Under a card or the lock the meeting is not read: the column leaves
    // the window's accessible children, and the templates layer too under
    // the share card or the lock.
    const bool blocked = m_shareShown || !m_allowed;
    KitAccessibility::setCovered(m_column, blocked || m_templates->modal());
    KitAccessibility::setCovered(m_templates, blocked);
}

void MeetingWindowView::layOutLayers()
{
    const QRect all = rect();
    m_column->setGeometry(all);
    for (QWidget* layer : {static_cast<QWidget*>(m_templates), static_cast<QWidget*>(m_share)}) {
        layer->setGeometry(all);
        layer->raise();
    }
    // The lock leaves the toolbar's strip: a frameless window must keep its
    // close and minimise buttons (and a recording its End) under it.
    m_lock->setGeometry(all.adjusted(0, m_dragArea->minimumHeight(), 0, 0));
    m_lock->raise();
}

void MeetingWindowView::syncMergeDialogue()
{
    const auto& pending = m_model.pendingSpeakerMerge();
    if (!pending) {
        if (m_merge) {
            QMessageBox* box = m_merge;
            m_merge = nullptr;
            box->disconnect(this);
            box->close();
        }
        return;
    }
    if (m_merge)
        return;
    QMessageBox* box = makeQuestionBox(this, tr("Merge with %1?").arg(pending->existingName),
                                       tr("%1 and %2 will become one speaker. This can't be undone.")
                                           .arg(pending->currentName, pending->existingName));
    QPushButton* merge = box->addButton(tr("Merge"), QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    // It can't be undone: a Return typed for the name keeps the speakers apart.
    merge->setAutoDefault(false);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    m_merge = box;
    connect(box, &QMessageBox::finished, this, [this, box, merge] {
        const bool confirmed = box->clickedButton() == merge;
        if (m_merge == box)
            m_merge = nullptr;
        auto taken = m_model.pendingSpeakerMerge();
        // The question goes before the rename is made.
        m_model.setPendingSpeakerMerge(std::nullopt);
        if (confirmed && taken)
            m_model.speakers().applySpeakerRename(taken->speaker, taken->newName);
    });
    box->open();
}

void MeetingWindowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOutLayers();
}

void MeetingWindowView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_keys->setWatching(true);
    // The window opens with the keyboard somewhere: on its first control
    // that is no text field, unless something of it has the focus already.
    QTimer::singleShot(0, this, [self = QPointer<MeetingWindowView>(this)] {
        if (self && self->isVisible() && !self->window()->focusWidget())
            MeetingPanelWindow::focusFirstControl(*self->window());
    });
}

void MeetingWindowView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_keys->setWatching(false);
}

} // namespace velm
