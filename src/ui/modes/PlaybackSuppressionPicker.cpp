#include "ui/modes/PlaybackSuppressionPicker.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/pickers/PickerRows.h"
#include "ui/pickers/VelmoPicker.h"

#include <QHBoxLayout>
#include <QPainter>

namespace velm {

namespace {

QString entryOf(std::optional<PlaybackSuppression> selection)
{
    return selection ? playbackSuppressionRaw(*selection) : QString();
}

} // namespace

PlaybackSuppressionPicker::PlaybackSuppressionPicker(Options options, std::optional<PlaybackSuppression> selection,
                                                     QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_selection(selection)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QVariantList list;
    for (const QString& entry : entries(m_options.followsDefault))
        list.append(entry);
    m_picker = new VelmoPicker(m_options.id, list, entryOf(selection), this);
    m_picker->setLabelStyleOn(true);
    m_picker->setLabelWidth(m_options.labelWidth);
    m_picker->setPanelWidth(m_options.panelWidth);
    m_picker->setPanelAlignment(Qt::AlignRight);
    m_picker->setSearchable(false);
    m_picker->setSwallowsDismissalClicks(false);
    m_picker->setAccessibleName(tr("Sound while recording"));
    layout->addWidget(m_picker);
    configureRows();
    connect(m_picker, &VelmoPicker::selectionChanged, this, [this](const QVariant& value) {
        const QString entry = value.toString();
        const std::optional<PlaybackSuppression> chosen = parsePlaybackSuppression(entry);
        if (entry.isEmpty() && !m_options.followsDefault)
            return;
        if (chosen == m_selection)
            return;
        m_selection = chosen;
        emit selectionChosen(chosen);
    });
}

void PlaybackSuppressionPicker::configureRows()
{
    const QString globalRaw = m_options.globalDefaultRaw;
    const bool available = m_options.muffleAvailable;
    PickerRowConfiguration& rows = m_picker->rows();
    rows.isOptionDisabled = [globalRaw, available](const QVariant& entry) {
        return isDisabled(entry.toString(), globalRaw, available);
    };
    rows.rowTooltip = [globalRaw](const QVariant& entry) -> std::optional<PickerRowTooltip> {
        return PickerRowTooltip{entryTitle(entry.toString(), globalRaw), detail(resolved(entry.toString(), globalRaw))};
    };
    rows.rowTooltipLines = 2;
    rows.rowTooltipNote = [globalRaw, available](const QVariant& entry) {
        return note(entry.toString(), globalRaw, available);
    };
    rows.rowContentHeight = 24;
    rows.row = [globalRaw](QPainter& painter, const QRectF& content, const QVariant& entry,
                           const PickerRowState& state) {
        const PlaybackSuppression option = resolved(entry.toString(), globalRaw);
        const QRectF tile(content.left(), content.center().y() - 12, 24, 24);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(state.scheme == ColorScheme::dark ? QColor(255, 255, 255, 31) : QColor(255, 255, 255, 77));
        painter.drawRoundedRect(tile, 5, 5);
        QColor ink = state.scheme == ColorScheme::dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
        ink.setAlphaF(state.disabled ? 0.3 : 0.65);
        SymbolIcons::paint(painter, tile.adjusted(4, 4, -4, -4), symbol(option), ink);
        QFont font = painter.font();
        font.setPixelSize(13);
        painter.setFont(font);
        painter.setPen(state.textColor);
        painter.drawText(content.adjusted(34, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         entryTitle(entry.toString(), globalRaw));
    };
    m_picker->setLabelText([globalRaw](const QVariant& entry) { return entryTitle(entry.toString(), globalRaw); });
}

void PlaybackSuppressionPicker::setSelection(std::optional<PlaybackSuppression> selection)
{
    m_selection = selection;
    m_picker->setSelection(entryOf(selection));
}

void PlaybackSuppressionPicker::setGlobalDefaultRaw(const QString& raw)
{
    m_options.globalDefaultRaw = raw;
    configureRows();
    m_picker->update();
}

QStringList PlaybackSuppressionPicker::entries(bool followsDefault)
{
    QStringList list{QStringLiteral("keepPlaying"), QStringLiteral("pause"), QStringLiteral("mute"),
                     QStringLiteral("duck"), QStringLiteral("muffle")};
    if (followsDefault)
        list.prepend(QString());
    return list;
}

PlaybackSuppression PlaybackSuppressionPicker::resolved(const QString& entry, const QString& globalDefaultRaw)
{
    if (const auto option = parsePlaybackSuppression(entry))
        return *option;
    return parsePlaybackSuppression(globalDefaultRaw).value_or(PlaybackSuppression::pause);
}

QString PlaybackSuppressionPicker::title(PlaybackSuppression option)
{
    switch (option) {
    case PlaybackSuppression::keepPlaying: return tr("Keep Playing");
    case PlaybackSuppression::pause: return tr("Pause");
    case PlaybackSuppression::duck: return tr("Lower");
    case PlaybackSuppression::muffle: return tr("Zuruve");
    case PlaybackSuppression::mute: return tr("Mute");
    }
    return {};
}

QString PlaybackSuppressionPicker::detail(PlaybackSuppression option)
{
    switch (option) {
    case PlaybackSuppression::keepPlaying: return tr("Your audio keeps playing at full volume.");
    case PlaybackSuppression::pause: return tr("Pauses your audio and resumes it after.");
    case PlaybackSuppression::duck: return tr("Turns your audio down while you record.");
    case PlaybackSuppression::muffle: return tr("Keeps just the beat and bass under your voice.");
    case PlaybackSuppression::mute: return tr("Silences your audio while you record.");
    }
    return {};
}

QString PlaybackSuppressionPicker::symbol(PlaybackSuppression option)
{
    switch (option) {
    case PlaybackSuppression::keepPlaying: return QStringLiteral("play.circle");
    case PlaybackSuppression::pause: return QStringLiteral("pause.circle");
    case PlaybackSuppression::duck: return QStringLiteral("speaker.wave.1.fill");
    case PlaybackSuppression::muffle: return QStringLiteral("waveform");
    case PlaybackSuppression::mute: return QStringLiteral("speaker.slash.fill");
    }
    return {};
}

QString PlaybackSuppressionPicker::entryTitle(const QString& entry, const QString& globalDefaultRaw)
{
    const PlaybackSuppression option = resolved(entry, globalDefaultRaw);
    if (parsePlaybackSuppression(entry))
        return title(option);
    return tr("%1 (Default)").arg(title(option));
}

bool PlaybackSuppressionPicker::isDisabled(const QString& entry, const QString& globalDefaultRaw, bool muffleAvailable)
{
    return !muffleAvailable && resolved(entry, globalDefaultRaw) == PlaybackSuppression::muffle;
}

std::optional<QString> PlaybackSuppressionPicker::note(const QString& entry, const QString& globalDefaultRaw,
                                                       bool muffleAvailable)
{
    if (!isDisabled(entry, globalDefaultRaw, muffleAvailable))
        return std::nullopt;
    return tr("Doesn't work on this computer, which cannot tap other applications' audio. Lower is used instead.");
}

} // namespace velm
