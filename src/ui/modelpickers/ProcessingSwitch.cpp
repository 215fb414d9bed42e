/*
 * Builds the processing row and keeps it in step with its owner, the tier selector and the running
 * download. Setters and signals lead to `refresh()`, which gathers the inputs afresh, lets
 * `ProcessingSwitchLook::of` decide the look and writes the result to the widgets. A pick travels
 * the other way, as `tierPicked`, and the control changes only once the owner or the selector
 * reports a new tier. The selector and the downloads are held by reference and must outlive the
 * switch.
 */
#include "ui/modelpickers/ProcessingSwitch.h"

#include "ui/kit/InfoButton.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/VelmoSegmentedPicker.h"
#include "ui/modelpickers/ProcessingTierSelector.h"
#include "ui/modelpickers/TierModelDownloads.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

/// A small linear progress bar drawn in the appearance's colours.
class ProgressTrack final : public WidgetBase {
public:
    explicit ProgressTrack(QWidget* parent) : WidgetBase(parent) { setFixedSize(ProcessingSwitch::kProgressBarWidth, 6); }
    void setValue(double value)
    {
        const double clamped = std::clamp(value, 0.0, 1.0);
        // Skips the repaint when a refresh brings no new progress.
        if (clamped == m_value)
            return;
        m_value = clamped;
        update();
    }
    double value() const { return m_value; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF track = rect();
        const qreal radius = track.height() / 2;
        painter.setBrush(forScheme(colorSchemeOf(palette()), blackAt(0.1), whiteAt(0.15)));
        painter.drawRoundedRect(track, radius, radius);
        // Leaves the bare track at zero; the minimum width below would otherwise show a dot before
        // anything has arrived.
        if (m_value <= 0)
            return;
        QRectF fill = track;
        // Never narrower than the bar is high, so the rounded ends keep their shape. On the 120 by
        // 6 track, 1% would be 1.2 wide and is drawn 6 wide.
        fill.setWidth(std::max(track.height(), track.width() * m_value));
        painter.setBrush(accentColor());
        painter.drawRoundedRect(fill, radius, radius);
    }

private:
    double m_value = 0;
};

QFont statusFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(11);
    return font;
}

} // namespace

// Creates the widgets, then connects the signals, and calls `refresh()` last because it writes to
// every widget made here.
ProcessingSwitch::ProcessingSwitch(Dependencies dependencies, Options options, QWidget* parent)
    : WidgetBase(parent), m_deps(dependencies), m_options(std::move(options))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->setSpacing(5);
    auto* title = new QLabel(QCoreApplication::translate("ProcessingSwitch", "Processing"), this);
    QFont titleFont = title->font();
    titleFont.setWeight(m_options.titleWeight);
    title->setFont(titleFont);
    top->addWidget(title);
    top->addWidget(new InfoButton(m_options.info, 300, std::nullopt, this));
    top->addStretch(1);
    m_control = new VelmoSegmentedPicker(this);
    QList<VelmoSegmentedPicker::Option> segments;
    // The tier travels as a plain int inside the QVariant. `refresh()` uses the same form for the
    // selection and the disabled options, and the pick handler casts it back, so these places must
    // change together.
    for (const ProcessingTier tier : allProcessingTiers())
        segments.append({QVariant::fromValue(int(tier)), processingTierTitle(tier)});
    m_control->setOptions(segments);
    // Readers name the segments by the title beside them.
    m_control->setAccessibleName(title->text());
    top->addWidget(m_control);
    column->addLayout(top);

    m_progressRow = new QWidget(this);
    auto* progressLayout = new QHBoxLayout(m_progressRow);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(6);
    progressLayout->addStretch(1);
    // Held as a plain QWidget because `ProgressTrack` is local to this file; `refresh()` casts it
    // back unchecked, so nothing else may be stored in this member.
    m_progress = new ProgressTrack(m_progressRow);
    progressLayout->addWidget(m_progress);
    m_progressText = new QLabel(m_progressRow);
    m_progressText->setFont(statusFont(font()));
    m_progressText->setTextFormat(Qt::PlainText);
    progressLayout->addWidget(m_progressText);
    column->addWidget(m_progressRow);

    m_status = new QLabel(this);
    m_status->setFont(statusFont(font()));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(m_status);

    connect(m_control, &VelmoSegmentedPicker::selectionChosen, this, [this](const QVariant& value) {
        if (value.isValid())
            emit tierPicked(ProcessingTier(value.toInt()));
        // The control shows the owner's tier until the owner changes it.
        refresh();
    });
    connect(&m_deps.selector, &ProcessingTierSelector::changed, this, &ProcessingSwitch::refresh);
    // Progress matters only while this selector has a tier downloading. The start and the end of a
    // download arrive through the selector's own `changed`.
    connect(&m_deps.downloads, &TierModelDownloads::downloadStateChanged, this, [this] {
        if (m_deps.selector.downloadingTier())
            refresh();
    });
    refresh();
}

void ProcessingSwitch::setCurrent(std::optional<ProcessingTier> current)
{
    m_options.current = current;
    refresh();
}

void ProcessingSwitch::setCustomNote(std::optional<QString> note)
{
    m_options.customNote = std::move(note);
    refresh();
}

void ProcessingSwitch::setAccountKeyStored(bool stored)
{
    if (stored == m_options.accountKeyStored)
        return;
    m_options.accountKeyStored = stored;
    refresh();
}

void ProcessingSwitch::refresh()
{
    ProcessingSwitchInputs inputs;
    inputs.current = m_options.current;
    inputs.downloadingTier = m_deps.selector.downloadingTier();
    for (const Model& model : m_deps.selector.downloadingModels())
        inputs.downloadingModelIDs.append(model.id);
    inputs.failedTier = m_deps.selector.failedTier();
    // The progress table is fetched only during a download, the one case in which the look reads
    // it.
    if (inputs.downloadingTier)
        inputs.downloadState = m_deps.downloads.downloadState();
    inputs.customNote = m_options.customNote;
    // Asked anew on each refresh. No signal connected here reports a policy change, so the owner
    // has to call `refresh()` after one.
    inputs.cloudAllowed = processingTierAllowedByOrganization(ProcessingTier::cloud, m_deps.policy);
    inputs.accountKeyStored = m_options.accountKeyStored;
    m_look = ProcessingSwitchLook::of(inputs);

    m_control->setEnabled(m_look.controlEnabled);
    QVariantList disabled;
    for (const ProcessingTier tier : m_look.disabledTiers)
        disabled.append(int(tier));
    m_control->setDisabledOptions(disabled);
    // An invalid QVariant is passed when there is no tier to show, so no segment is named as
    // selected.
    m_control->setSelection(m_look.shownTier ? QVariant(int(*m_look.shownTier)) : QVariant());

    using Kind = ProcessingStatusLine::Kind;
    const bool progress = m_look.status.kind == Kind::progress;
    m_progressRow->setVisible(progress);
    if (progress) {
        static_cast<ProgressTrack*>(m_progress)->setValue(m_look.status.progress);
        m_progressText->setText(m_look.status.text);
    }
    // Progress has its own row, so this label serves the other kinds. It is emptied as well as
    // hidden, which keeps an old message from lingering in `statusLabel()`.
    const bool text = m_look.status.kind != Kind::none && !progress;
    m_status->setVisible(text);
    m_status->setText(text ? m_look.status.text : QString());
    // Read from this widget's palette each time, so a switch between light and dark recolours the
    // texts.
    const ColorScheme scheme = colorSchemeOf(this->palette());
    const QColor secondary = readableSecondaryText(scheme);
    const QColor red = destructiveRed(scheme);
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::WindowText, m_look.status.kind == Kind::failure ? red : secondary);
    // Set on the label and not on the switch itself: a palette change on the switch would come
    // back through `changeEvent` and start another refresh.
    m_status->setPalette(palette);
    QPalette progressPalette = m_progressText->palette();
    progressPalette.setColor(QPalette::WindowText, secondary);
    m_progressText->setPalette(progressPalette);
}

void ProcessingSwitch::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // `m_status` is the last widget the constructor creates, so once it is set the others that
    // `refresh()` touches exist too.
    if (event->type() == QEvent::PaletteChange && m_status)
        refresh();
}

} // namespace velm
