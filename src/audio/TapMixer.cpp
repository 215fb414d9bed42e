/*
 * Holds the fixed catalogues of known audio tools and the value that says what a scan of them
 * found. Scans walk the tables in row order, while a lookup by enumerator indexes straight into
 * the router table. A status is compared and printed by its kind, so fields that belong to another
 * kind have no effect.
 */
#include "TapMixer.h"

#include <QStringList>

#include <algorithm>

namespace velm {

const std::array<TapMixerInfo, 6>& tapMixers()
{
    // Row order must follow the enum, since tapMixerInfo uses the enumerator as an index:
    // soundSource is 1 and must stay in the second row. The static table is built once, so
    // references to its rows stay valid.
    static const std::array<TapMixerInfo, 6> table{{
        {TapMixer::fineTune, "com.finetuneapp.FineTune", "FineTune", "com.finetuneapp.FineTune",
         "Library/Application Support/FineTune"},
        {TapMixer::soundSource, "com.rogueamoeba.soundsource", "SoundSource", "com.rogueamoeba.arkaudiod",
         "Library/Preferences/com.rogueamoeba.soundsource.plist"},
        {TapMixer::backgroundMusic, "com.bearisdriving.BGM.App", "Background Music", "com.bearisdriving.BGM.App", ""},
        {TapMixer::eqMac, "com.bitgapp.eqmac", "eqMac", "com.bitgapp.eqmac", ""},
        {TapMixer::boom3D, "com.globaldelight.Boom3D", "Boom 3D", "com.globaldelight.Boom3D", ""},
        {TapMixer::soundControl, "com.staticz.SoundControl", "Sound Control", "com.staticz.SoundControl", ""},
    }};
    return table;
}

const TapMixerInfo& tapMixerInfo(TapMixer mixer)
{
    return tapMixers()[std::size_t(mixer)];
}

const std::array<UnverifiedAudioAppInfo, 5>& unverifiedAudioApps()
{
    static const std::array<UnverifiedAudioAppInfo, 5> table{{
        {UnverifiedAudioApp::vorssaint, "com.vorssaint.utils", "Vorssaint"},
        {UnverifiedAudioApp::fader, "dev.pantafive.fader", "Fader"},
        {UnverifiedAudioApp::macMix, "jazmin.MacMix", "MacMix"},
        {UnverifiedAudioApp::audioHijack, "com.rogueamoeba.audiohijack", "Audio Hijack"},
        {UnverifiedAudioApp::loopback, "com.rogueamoeba.Loopback", "Loopback"},
    }};
    return table;
}

bool tapMixerSupportsAutoSetup(TapMixer mixer)
{
    // An empty C string has its terminator as the first character; the pointer itself must not be
    // null.
    return *tapMixerInfo(mixer).settingsLocation != '\0';
}

TapMixerStatus TapMixerStatus::chained(std::vector<int32_t> processIDs)
{
    TapMixerStatus status;
    status.kind = Kind::chained;
    // Sorted so that equality does not depend on scan order: {40, 12} and {12, 40} give equal
    // statuses. Duplicates stay and do count.
    std::sort(processIDs.begin(), processIDs.end());
    status.processIDs = std::move(processIDs);
    return status;
}

TapMixerStatus TapMixerStatus::conflict(TapMixer mixer)
{
    TapMixerStatus status;
    status.kind = Kind::conflict;
    status.mixer = mixer;
    return status;
}

bool TapMixerStatus::operator==(const TapMixerStatus& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::none: return true;
    case Kind::chained: return processIDs == other.processIDs;
    case Kind::conflict: return mixer == other.mixer;
    }
    // Reached only if kind holds none of the listed values.
    return false;
}

QString TapMixerStatus::text() const
{
    switch (kind) {
    case Kind::none: return QStringLiteral("none");
    case Kind::chained: {
        QStringList ids;
        for (int32_t id : processIDs)
            ids << QString::number(id);
        return QStringLiteral("chained [%1]").arg(ids.join(QStringLiteral(", ")));
    }
    case Kind::conflict: return QStringLiteral("conflict %1").arg(QString::fromLatin1(tapMixerInfo(mixer).name));
    }
    return {};
}

} // namespace velm
