/*
 * Lets the user choose what happens to playing audio during a recording. Choices travel through a
 * VelmoPicker as raw strings, with an empty entry for following the global default. Static
 * functions work out titles, notes and disabled states from an entry, the global default and the
 * tap mixer findings, and configureRows installs them as callbacks on the picker. A user's choice
 * returns through selectionChanged, is parsed and compared with m_selection, and leaves as
 * selectionChosen.
 */
#include "ui/modes/PlaybackSuppressionPicker.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/pickers/PickerRows.h"
#include "ui/pickers/VelmoPicker.h"

#include <QHBoxLayout>
#include <QPainter>

namespace velm {

namespace {

// No selection becomes the empty entry, the one that entries() puts first when a default can be
// followed.
QString entryOf(std::optional<PlaybackSuppression> selection)
{
    return selection ? playbackSuppressionRaw(*selection) : QString();
}

} // namespace

PlaybackSuppressionPicker::PlaybackSuppressionPicker(Options options, std::optional<PlaybackSuppression> selection,
                                                     QWidget* parent)
    : WidgetBase(parent), m_options(std::move(options)), m_selection(selection)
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
    // Needs m_picker, so it comes after the picker is built.
    configureRows();
    connect(m_picker, &VelmoPicker::selectionChanged, this, [this](const QVariant& value) {
        const QString entry = value.toString();
        const std::optional<PlaybackSuppression> chosen = parsePlaybackSuppression(entry);
        // Without a default to follow, an empty entry is not a choice and must not be reported as
        // one.
        if (entry.isEmpty() && !m_options.followsDefault)
            return;
        // Stops echoes: setSelection stores the value before it touches the picker, so a
        // selectionChanged caused by it ends here.
        if (chosen == m_selection)
            return;
        m_selection = chosen;
        emit selectionChosen(chosen);
    });
}

// Asked anew by the row callbacks rather than stored, so a mixer that starts or stops is noticed
// without configuring the rows again.
PlaybackSuppressionPicker::TapMixerFindings PlaybackSuppressionPicker::findings() const
{
    return m_options.tapMixers ? m_options.tapMixers() : TapMixerFindings{};
}

// The callbacks hold copies of the global default and the two flags, so this must run again
// whenever one of them changes, as setGlobalDefaultRaw does.
void PlaybackSuppressionPicker::configureRows()
{
    const QString globalRaw = m_options.globalDefaultRaw;
    const bool available = m_options.muffleAvailable;
    const bool followsDefault = m_options.followsDefault;
    PickerRowConfiguration& rows = m_picker->rows();
    rows.isOptionDisabled = [this, globalRaw, available](const QVariant& entry) {
        return isDisabled(entry.toString(), globalRaw, available, findings().status);
    };
    rows.rowTooltip = [globalRaw](const QVariant& entry) -> std::optional<PickerRowTooltip> {
        // The title keeps the "(Default)" mark, while the detail describes the option that the
        // entry comes down to.
        return PickerRowTooltip{entryTitle(entry.toString(), globalRaw), detail(resolved(entry.toString(), globalRaw))};
    };
    rows.rowTooltipLines = 2;
    rows.rowTooltipNote = [this, globalRaw, available, followsDefault](const QVariant& entry) {
        return note(entry.toString(), globalRaw, available, findings(), followsDefault);
    };
    rows.rowContentHeight = 24;
    rows.row = [globalRaw](QPainter& painter, const QRectF& content, const QVariant& entry,
                           const PickerRowState& state) {
        const PlaybackSuppression option = resolved(entry.toString(), globalRaw);
        // The tile is centred and as tall as the 24 pixel row content. The inset of 4 on each side
        // leaves 16 by 16 for the symbol, and the text starts at 34, which is 10 past the tile.
        const QRectF tile(content.left(), content.center().y() - 12, 24, 24);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(state.scheme == ColorScheme::dark ? QColor(255, 255, 255, 31) : QColor(255, 255, 255, 77));
        painter.drawRoundedRect(tile, 5, 5);
        QColor ink = state.scheme == ColorScheme::dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
        // The symbol is dimmed here by hand for a disabled row; the text takes its colour from the
        // row state.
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

// Changing the stored option alone would leave the old default in the callbacks; the update then
// repaints the closed picker, whose label may name the default.
void PlaybackSuppressionPicker::setGlobalDefaultRaw(const QString& raw)
{
    m_options.globalDefaultRaw = raw;
    configureRows();
    m_picker->update();
}

QStringList PlaybackSuppressionPicker::entries(bool followsDefault)
{
    // This is the order of the rows. Each string must be one that parsePlaybackSuppression knows:
    // an unknown one would resolve to the global default and be titled as such.
    QStringList list{QStringLiteral("keepPlaying"), QStringLiteral("pause"), QStringLiteral("mute"),
                     QStringLiteral("duck"), QStringLiteral("muffle")};
    if (followsDefault)
        list.prepend(QString());
    return list;
}

// The entry's own option wins, then the global default, then pause. "mute" gives mute under any
// default; an empty entry with the default "duck" gives duck; if neither can be parsed the result
// is pause.
PlaybackSuppression PlaybackSuppressionPicker::resolved(const QString& entry, const QString& globalDefaultRaw)
{
    if (const auto option = parsePlaybackSuppression(entry))
        return *option;
    return parsePlaybackSuppression(globalDefaultRaw).value_or(PlaybackSuppression::pause);
}

QString PlaybackSuppressionPicker::title(PlaybackSuppression option)
{
    // There is no default label, so a compiler that checks enum switches can point out an option
    // added without a title; the same holds for detail and symbol. The empty return covers values
    // outside the enum.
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
    // The entry is parsed again because `option` no longer tells where it came from. With the
    // default "duck", "duck" itself reads "Lower" and the empty entry "Lower (Default)".
    if (parsePlaybackSuppression(entry))
        return title(option);
    return tr("%1 (Default)").arg(title(option));
}

// A conflicting mixer blocks the option only if it has no automatic setup. With one, the row stays
// selectable and note() can point to the setup.
bool PlaybackSuppressionPicker::isMuffleBlocked(PlaybackSuppression option, const TapMixerStatus& status)
{
    return option == PlaybackSuppression::muffle && status.kind == TapMixerStatus::Kind::conflict &&
           !tapMixerSupportsAutoSetup(status.mixer);
}

bool PlaybackSuppressionPicker::isDisabled(const QString& entry, const QString& globalDefaultRaw, bool muffleAvailable,
                                           const TapMixerStatus& status)
{
    // Judged by the resolved option, so the default entry is disabled too when the global default
    // is a muffle that cannot work.
    const PlaybackSuppression option = resolved(entry, globalDefaultRaw);
    return (!muffleAvailable && option == PlaybackSuppression::muffle) || isMuffleBlocked(option, status);
}

// Keeps the order of `apps` and skips those without an entry in the table. No names give an empty
// string, one gives itself, and A, B, C give "A, B and C".
QString PlaybackSuppressionPicker::joinedAppNames(const std::vector<UnverifiedAudioApp>& apps)
{
    QStringList names;
    for (const UnverifiedAudioApp app : apps)
        for (const UnverifiedAudioAppInfo& info : unverifiedAudioApps())
            if (info.app == app)
                names << QString::fromUtf8(info.name);
    if (names.size() < 2)
        return names.value(0);
    // Taken out in its own statement, because the order in which function arguments are evaluated
    // is not fixed and join must no longer see the last name.
    const QString last = names.takeLast();
    return tr("%1 and %2").arg(names.join(QStringLiteral(", ")), last);
}

// Gives at most one note, the most serious first: no support on this computer, then a conflicting
// mixer, then applications that are untested. Options other than muffle have none, but a default
// entry that resolves to muffle does.
std::optional<QString> PlaybackSuppressionPicker::note(const QString& entry, const QString& globalDefaultRaw,
                                                       bool muffleAvailable, const TapMixerFindings& findings,
                                                       bool followsDefault)
{
    const PlaybackSuppression option = resolved(entry, globalDefaultRaw);
    if (option != PlaybackSuppression::muffle)
        return std::nullopt;
    if (!muffleAvailable)
        return tr("Doesn't work on this computer, which cannot tap other applications' audio. Lower is used "
                  "instead.");
    // A conflict ends the search in each of its branches, so untested applications are not
    // mentioned while it lasts.
    if (findings.status.kind == TapMixerStatus::Kind::conflict) {
        const QString mixer = QString::fromUtf8(tapMixerInfo(findings.status.mixer).name);
        if (!tapMixerSupportsAutoSetup(findings.status.mixer))
            return tr("Doesn't work while %1 is running. Lower is used instead.").arg(mixer);
        // The Sound page shows the set-up callout right under its picker.
        if (followsDefault)
            return tr("Works with %1 after a quick setup in Settings \u2192 Sound.").arg(mixer);
        return std::nullopt;
    }
    const QString untested = joinedAppNames(findings.unverifiedApps);
    // An empty string from joinedAppNames means there is nobody to warn about.
    if (untested.isEmpty())
        return std::nullopt;
    return tr("%1 can get in the way of Zuruve. If your audio cuts out while dictating, switch to Lower.")
        .arg(untested);
}

} // namespace velm
