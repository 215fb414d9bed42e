/*
 * Turns the desktop entries of given folders into a sorted list of applications without
 * duplicates. Each file is parsed by readEntry(), which marks whether it may be offered;
 * installedApps() collects the accepted ones, puts those matching a fixed table of built-in
 * applications first, appends all of them, and then drops repeated names. That order decides which
 * of two equal names survives, while the final sort decides what the user sees. Nothing is kept
 * between scans except the constant table and the name list made from it.
 */
#include "ui/activation/ActivationApp.h"

#include "platform/ApplicationIdentity.h"
#include "platform/linux/DesktopFileApplications.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace velm {

namespace {

/// Desktop entries are a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxEntryBytes = 256 * 1024;

// The order of the rows matters: builtInNames() exposes it, and in a scan the match of an earlier
// row comes before that of a later one when names collide.
const QList<std::pair<QString, QString>>& builtInTable()
{
    static const QList<std::pair<QString, QString>> table{
        {QStringLiteral("Messages"), QStringLiteral("com.apple.MobileSMS")},
        {QStringLiteral("TextEdit"), QStringLiteral("com.apple.TextEdit")},
        {QStringLiteral("Notes"), QStringLiteral("com.apple.Notes")},
        {QStringLiteral("Mail"), QStringLiteral("com.apple.mail")},
        {QStringLiteral("Maps"), QStringLiteral("com.apple.Maps")},
        {QStringLiteral("News"), QStringLiteral("com.apple.news")},
        {QStringLiteral("Books"), QStringLiteral("com.apple.iBooksX")},
        {QStringLiteral("Contacts"), QStringLiteral("com.apple.AddressBook")},
        {QStringLiteral("Clock"), QStringLiteral("com.apple.clock")},
        {QStringLiteral("Dictionary"), QStringLiteral("com.apple.Dictionary")},
        {QStringLiteral("Freeform"), QStringLiteral("com.apple.freeform")},
        {QStringLiteral("Terminal"), QStringLiteral("com.apple.Terminal")},
        {QStringLiteral("Stickies"), QStringLiteral("com.apple.Stickies")},
        {QStringLiteral("Stocks"), QStringLiteral("com.apple.stocks")},
        {QStringLiteral("Weather"), QStringLiteral("com.apple.weather")},
        {QStringLiteral("Shortcuts"), QStringLiteral("com.apple.shortcuts")},
        {QStringLiteral("Reminders"), QStringLiteral("com.apple.reminders")},
        {QStringLiteral("Preview"), QStringLiteral("com.apple.Preview")},
        {QStringLiteral("Podcasts"), QStringLiteral("com.apple.podcasts")},
        {QStringLiteral("Photos"), QStringLiteral("com.apple.Photos")},
        {QStringLiteral("Photo Booth"), QStringLiteral("com.apple.PhotoBooth")},
        {QStringLiteral("Music"), QStringLiteral("com.apple.Music")},
        {QStringLiteral("Home"), QStringLiteral("com.apple.Home")},
        {QStringLiteral("Font Book"), QStringLiteral("com.apple.FontBook")},
        {QStringLiteral("Safari"), QStringLiteral("com.apple.Safari")},
    };
    return table;
}

bool isTrue(QByteArrayView value)
{
    return value.compare("true", Qt::CaseInsensitive) == 0;
}

struct Found {
    QString path;
    QString id;
    ActivationAppScan::Entry entry;
};

ActivationApp appFrom(const Found& found)
{
    ActivationApp app;
    // Differs on every scan, so a stored choice cannot be found again by this id.
    app.id = QUuid::createUuid();
    app.name = found.entry.name;
    app.displayName = found.entry.localizedName.isEmpty() ? found.entry.name : found.entry.localizedName;
    app.desktopFilePath = found.path;
    app.desktopFileId = found.id;
    app.startupWMClass = found.entry.startupWMClass;
    // The identity lookup gets both the file id and the window class. When it finds nothing the
    // name becomes the key, and both forms are lower-cased so that lookups agree.
    const auto bundle = ApplicationIdentity::bundleIdentifier(found.id, found.entry.startupWMClass);
    app.catalogueKey = (bundle ? *bundle : app.name).toLower();
    return app;
}

} // namespace

// Every early return hands back the untouched entry, whose `shown` is false. The fields are filled
// only after the loop, so a hidden entry carries no name either.
ActivationAppScan::Entry ActivationAppScan::readEntry(const QString& path, const QLocale& locale)
{
    Entry entry;
    QFile file(path);
    if (file.size() > kMaxEntryBytes || !file.open(QIODevice::ReadOnly))
        return entry;
    // One read, then the lines are views into it: a scan reads hundreds of
    // entries and only a handful of keys of each.
    const QByteArray content = file.read(kMaxEntryBytes + 1);
    // The read asks for one byte more than the limit, so a file that grew after the size test is
    // still noticed instead of being parsed cut off.
    if (content.size() > kMaxEntryBytes)
        return entry;
    const QByteArray language = locale.name().toUtf8(); // "de_DE"
    const QByteArray exactKey = "Name[" + language + ']';
    // For "de_DE" the two keys are "Name[de_DE]" and "Name[de]".
    const QByteArray shortKey = "Name[" + language.left(language.indexOf('_')) + ']';
    QByteArrayView exactName;
    QByteArrayView shortName;
    QByteArrayView name;
    QByteArrayView type;
    QByteArrayView wmClass;
    bool inMainGroup = false;
    bool mainGroupSeen = false;
    // The views below all point into `content`, which must stay alive and unchanged until they are
    // converted to strings after the loop.
    const QByteArrayView all(content);
    for (qsizetype at = 0; at < all.size();) {
        qsizetype end = all.indexOf('\n', at);
        if (end < 0)
            end = all.size();
        // Trimming also removes the carriage return of files with Windows line ends.
        const QByteArrayView line = all.sliced(at, end - at).trimmed();
        at = end + 1;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // The main group is the first; the actions after it add nothing here.
            if (mainGroupSeen)
                break;
            // A different group ahead of the main one leaves both flags false, so its keys are
            // skipped and the search goes on.
            inMainGroup = line == "[Desktop Entry]";
            mainGroupSeen = inMainGroup;
            continue;
        }
        // Splits at the first equals sign, so a value may contain more of them: "Name=a=b" gives
        // "a=b". Lines without a sign or with nothing before it are ignored.
        const qsizetype equals = line.indexOf('=');
        if (!inMainGroup || equals <= 0)
            continue;
        const QByteArrayView key = line.first(equals).trimmed();
        const QByteArrayView value = line.sliced(equals + 1).trimmed();
        // When a key is repeated within the group, the last value stands.
        if (key == "Name")
            name = value;
        else if (key == QByteArrayView(exactKey))
            exactName = value;
        else if (key == QByteArrayView(shortKey))
            shortName = value;
        else if (key == "Type")
            type = value;
        else if (key == "StartupWMClass")
            wmClass = value;
        else if ((key == "NoDisplay" || key == "Hidden") && isTrue(value))
            return entry; // hidden: nothing else of it is used
    }
    entry.name = QString::fromUtf8(name);
    // The full locale wins over the bare language wherever the lines appear in the file; with
    // neither, this stays empty and appFrom() uses the plain name.
    entry.localizedName = QString::fromUtf8(exactName.isEmpty() ? shortName : exactName);
    entry.startupWMClass = QString::fromUtf8(wmClass);
    entry.shown = !entry.name.isEmpty() && type == "Application";
    return entry;
}

QList<ActivationApp> ActivationAppScan::installedApps(const QStringList& folders, const QLocale& locale)
{
    const DesktopFileApplications applications(folders);
    QList<Found> found;
    QSet<QString> seenIds;
    for (const QString& folder : folders) {
        for (const QString& path : applications.findApplications(folder)) {
            // Removes only the last suffix, so "org.gnome.Maps.desktop" keeps its dots and becomes
            // "org.gnome.Maps".
            const QString id = QFileInfo(path).completeBaseName();
            // The first folder holding an id overrides the later ones, hidden or not.
            if (seenIds.contains(id))
                continue;
            seenIds.insert(id);
            Entry entry = readEntry(path, locale);
            if (entry.shown)
                found.append({path, id, std::move(entry)});
        }
    }

    QList<ActivationApp> combined;
    for (const auto& [name, bundle] : builtInTable()) {
        const ApplicationIdentityEntry* identity = ApplicationIdentity::entry(bundle);
        if (!identity)
            continue;
        // `found` follows the order of the folders, so the earliest matching entry is taken, and
        // the break limits each built-in to one.
        for (const Found& entry : std::as_const(found))
            if (identity->desktopFileIds.contains(entry.id)) {
                combined.append(appFrom(entry));
                break;
            }
    }
    // Appends the entries matched above a second time; the name filter below removes these copies,
    // because the earlier ones come first.
    for (const Found& entry : std::as_const(found))
        combined.append(appFrom(entry));

    QList<ActivationApp> kept;
    QSet<QString> seenNames;
    for (ActivationApp& app : combined) {
        // Compares the untranslated name, so two applications whose translations happen to be
        // equal both stay, while "Files" and "files" count as one.
        const QString key = app.name.toLower();
        if (seenNames.contains(key))
            continue;
        seenNames.insert(key);
        kept.append(std::move(app));
    }
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so applications whose display names compare equal keep the order in which they were
    // combined.
    std::stable_sort(kept.begin(), kept.end(), [&collator](const ActivationApp& a, const ActivationApp& b) {
        return collator.compare(a.displayName, b.displayName) < 0;
    });
    return kept;
}

const QStringList& ActivationAppScan::builtInNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const auto& entry : builtInTable())
            list << entry.first;
        return list;
    }();
    return names;
}

QString ActivationAppScan::builtInBundleIdentifier(const QString& name)
{
    // The match is exact, including case. The identifier is returned as the table spells it, for
    // example "com.apple.MobileSMS", so it has to be lower-cased before it is compared with a
    // catalogueKey.
    for (const auto& [builtIn, bundle] : builtInTable())
        if (builtIn == name)
            return bundle;
    return {};
}

} // namespace velm
