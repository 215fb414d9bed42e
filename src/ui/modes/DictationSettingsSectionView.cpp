/*
 * Builds the language picker, the tone row and the processing switch, and keeps them in line with
 * the edited mode. Picks go to the flow; changes return through the editor's and the selector's
 * signals. Both directions end in refresh, which reads all values anew and pushes them into the
 * widgets, so the view holds no copy of the mode. The objects referenced in the dependencies must
 * outlive the view.
 */
#include "ui/modes/DictationSettingsSectionView.h"

#include "ui/modelpickers/ProcessingSwitch.h"
#include "ui/modelpickers/ProcessingTierSelector.h"
#include "ui/modes/DictationSettingsFlow.h"
#include "ui/modes/ModeEditorSession.h"
#include "ui/modes/ToneRow.h"
#include "ui/pickers/PickerRows.h"
#include "ui/pickers/VelmoPicker.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velm {

DictationSettingsSectionView::DictationSettingsSectionView(Dependencies dependencies, QWidget* parent)
    : WidgetBase(parent), m_deps(std::move(dependencies))
{
    setObjectName(QStringLiteral("DictationSettingsSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    auto* languageRow = new QWidget(this);
    auto* line = new QHBoxLayout(languageRow);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(5);
    auto* title = new QLabel(tr("Language"), languageRow);
    QFont medium = title->font();
    medium.setWeight(QFont::Medium);
    title->setFont(medium);
    line->addWidget(title);
    line->addStretch(1);
    // Starts without options; the refresh at the end of the constructor supplies them.
    m_language = new VelmoPicker(QStringLiteral("VelmoPickerPanel-dictation-language"), {},
                                 m_deps.editor.mode().language, languageRow);
    m_language->setAccessibleName(tr("Language"));
    m_language->setLabelStyleOn(true);
    m_language->setLabelWidth(150);
    m_language->setPanelWidth(200);
    m_language->setPanelHeight(270);
    m_language->setPanelAlignment(Qt::AlignRight);
    m_language->setSearchable(true);
    m_language->setSearchPlaceholder(tr("Search languages"));
    m_language->setSwallowsDismissalClicks(false);
    // The picker's callbacks keep this pointer and look names up on each call, so a changed list
    // of languages needs no new callbacks.
    DictationSettingsFlow* flow = &m_deps.flow;
    m_language->setLabelText([flow](const QVariant& id) { return flow->languageName(id.toString()); });
    m_language->rows().searchText = [flow](const QVariant& id) { return flow->languageName(id.toString()); };
    m_language->rows().row = textRowPainter([flow](const QVariant& id) { return flow->languageName(id.toString()); });
    line->addWidget(m_language);
    column->addWidget(languageRow);
    // The refresh is needed even when the flow changes nothing. If the pick starts a download, the
    // mode keeps its old language until the end, and the picker must go back to showing that one.
    connect(m_language, &VelmoPicker::selectionChanged, this, [this](const QVariant& id) {
        m_deps.flow.selectLanguage(id.toString());
        refresh();
    });

    m_tone = new ToneRow(m_deps.editor, this);
    column->addWidget(m_tone);

    ProcessingSwitch::Options options;
    options.current = m_deps.flow.currentTier();
    options.info = tr("Cloud is the fastest and most accurate. Offline runs privately on this computer.");
    options.titleWeight = QFont::Medium;
    options.accountKeyStored = !m_deps.accountKeyStored || m_deps.accountKeyStored();
    m_switch = new ProcessingSwitch({m_deps.selector, m_deps.downloads, m_deps.policy}, options, this);
    m_switch->setAccessibleName(tr("Processing"));
    column->addWidget(m_switch);
    // Likewise here: a tier the organization forbids or this build cannot run leaves the mode as
    // it was, and the refresh puts the switch back on the current tier.
    connect(m_switch, &ProcessingSwitch::tierPicked, this, [this](ProcessingTier tier) {
        m_deps.flow.selectTier(tier, m_deps.editor.mode().language);
        refresh();
    });
    // These two cover changes made elsewhere, such as a download that starts, fails or ends, or an
    // edit to the same mode from another control.
    connect(&m_deps.editor, &ModeEditorSession::modeChanged, this, &DictationSettingsSectionView::refresh);
    connect(&m_deps.selector, &ProcessingTierSelector::changed, this, &DictationSettingsSectionView::refresh);
    // Comes last because it uses all three widgets.
    refresh();
}

QString DictationSettingsSectionView::offlineUnavailableText()
{
    return tr("Offline: Not available on this computer");
}

void DictationSettingsSectionView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Seeding waits for the first show, so a view that is built but not shown changes no language
    // and starts no download. The member stops repeats within this view; the flow's stored flag
    // stops them across views.
    if (m_seeded)
        return;
    m_seeded = true;
    m_deps.flow.seedLanguage();
}

void DictationSettingsSectionView::refresh()
{
    // The picker holds ids only; the callbacks set in the constructor turn them into names.
    QVariantList ids;
    for (const Language& language : m_deps.flow.languageOptions())
        ids.append(language.id);
    m_language->setOptions(ids);
    m_language->updateGeometry();
    if (m_language->selection().toString() != m_deps.editor.mode().language) {
        // Keeps this change from coming back through the selectionChanged handler, which would
        // call the flow and refresh again.
        const QSignalBlocker quiet(m_language);
        m_language->setSelection(m_deps.editor.mode().language);
    }
    const bool downloading = m_deps.selector.downloadingTier().has_value();
    m_language->setEnabled(!downloading);
    // Dimmed to half while a tier downloads; no effect otherwise, so the
    // picker paints (and grabs) as itself.
    if (downloading && !m_language->graphicsEffect()) {
        // The check above installs one effect however many refreshes a download causes. The widget
        // owns the effect, and setting null below deletes it.
        auto* dimmed = new QGraphicsOpacityEffect(m_language);
        dimmed->setOpacity(0.5);
        m_language->setGraphicsEffect(dimmed);
    } else if (!downloading && m_language->graphicsEffect()) {
        m_language->setGraphicsEffect(nullptr);
    }
    m_language->update();

    // Checked on every refresh, since an edit can change whether the mode takes a tone.
    m_tone->setVisible(ToneRow::showsToneRow(m_deps.editor.mode(), m_deps.editor.isNewMode()));
    m_switch->setAccountKeyStored(!m_deps.accountKeyStored || m_deps.accountKeyStored());
    m_switch->setCurrent(m_deps.flow.currentTier());
    // Depends on what this build can run, not on the tier in use, so the note also shows while
    // Cloud is selected; nullopt takes it away.
    m_switch->setCustomNote(m_deps.flow.tierRunsHere(ProcessingTier::offline)
                                ? std::nullopt
                                : std::optional<QString>(offlineUnavailableText()));
}

} // namespace velm
