/*
 * Turns a note's title and Markdown into a document, a file name and a file on disk, and finds the
 * colours of the speakers a note mentions. writeTemporaryFile ties the export together: it sweeps
 * old folders under the root, makes a new one, then puts the result of markdownDocument under the
 * result of fileName. The root comes from one of the exportRoot overloads, which throw when the
 * folder cannot be prepared. No state is kept between calls, so age is judged from the file system
 * alone. The colour lookup at the end stands apart and works on text alone.
 */
#include "meeting/share/MeetingNoteExport.h"

#include "util/FileUtilities.h"
#include "util/Graphemes.h"
#include "util/RuntimeFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>

namespace velm {

namespace {

// Whitespace and full stops are what fileName strips from both ends of a name.
bool isTrimmedAtEnds(QChar c)
{
    return c.isSpace() || c == u'.';
}

// Strips both ends and leaves the inside alone: with alsoDots, " ..a.b. " becomes "a.b". Text made
// up wholly of stripped characters gives an empty string, because start runs up to end and the
// second loop then has nothing to do.
QString trimmed(const QString& text, bool alsoDots)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto strip = [&](QChar c) { return alsoDots ? isTrimmedAtEnds(c) : c.isSpace(); };
    while (start < end && strip(text.at(start)))
        ++start;
    while (end > start && strip(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

/// Characters that change how a name reads without showing themselves:
/// bidirectional overrides and isolates ("note\u202Egnp.exe" reads
/// "noteexe.png"), zero-width spaces, the byte-order mark, soft hyphens.
/// Zero-width (non-)joiners stay where they join two visible characters, as
/// in emoji sequences and in scripts that need them.
bool isHiddenFormatCharacter(const QString& text, qsizetype index)
{
    const QChar c = text.at(index);
    if (c.category() != QChar::Other_Format)
        return false;
    // Other format characters count as hidden wherever they stand; just the two joiners go on to
    // the neighbour test below.
    if (c != QChar(0x200C) && c != QChar(0x200D))
        return true;
    // Looks at single UTF-16 units. Half of a surrogate pair is neither a space nor a format
    // character, so a joiner between two emoji has visible neighbours and stays. At either end of
    // the text, or next to another joiner, it counts as hidden.
    const auto visible = [&](qsizetype at) {
        return at >= 0 && at < text.size() && !text.at(at).isSpace() && text.at(at).category() != QChar::Other_Format;
    };
    return !visible(index - 1) || !visible(index + 1);
}

QString defaultName()
{
    return QCoreApplication::translate("meetings.share.dialog", "Meeting notes");
}

} // namespace

QString MeetingNoteExport::markdownDocument() const
{
    // "\r\n" is listed first so that the pair counts as one break: "A\r\nB" becomes "A B" with one
    // space, not two.
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"));
    const QString oneLine = title.split(lineBreak).join(u' ').trimmed();
    // A blank title hands the Markdown back untouched, without the trimming and line-end changes
    // made below.
    if (oneLine.isEmpty())
        return markdown;

    // Line ends are made uniform on a copy before the first line is cut out; a "\r" left at its
    // end would make the comparison with the title fail.
    QString body = QString(markdown).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed();
    const qsizetype lineEnd = body.indexOf(u'\n');
    const QString firstLine = lineEnd < 0 ? body : body.left(lineEnd);
    static const QRegularExpression headingMarker(QStringLiteral("^#{1,6}\\s+"));
    // The comparison is exact and uses the title before escaping. With the title "Plan", a first
    // line "## Plan" or plain "Plan" is dropped, while "## Plan B" stays.
    if (QString(firstLine).remove(headingMarker) == oneLine)
        body = body.mid(firstLine.size()).trimmed();

    // Escaping keeps Markdown from reading the title as markup: "C# *x*" is written as "C\#
    // \*x\*".
    QString escaped;
    for (const QChar c : oneLine) {
        if (QStringLiteral("\\`*_{}[]<>()#!").contains(c))
            escaped += u'\\';
        escaped += c;
    }
    return body.isEmpty() ? QStringLiteral("## ") + escaped + u'\n'
                          : QStringLiteral("## ") + escaped + QStringLiteral("\n\n") + body + u'\n';
}

// Builds the name in a fixed order: filter characters, trim the ends, drop leading dashes, then
// cut to length. The extension is added after the cut, so the limits apply to the name without it.
QString MeetingNoteExport::fileName(const QString& title)
{
    QString name;
    name.reserve(title.size());
    for (qsizetype i = 0; i < title.size(); ++i) {
        const QChar c = title.at(i);
        // A complete pair is copied as a unit, since the surrogate test below would otherwise drop
        // both halves and lose the character.
        if (c.isHighSurrogate() && i + 1 < title.size() && title.at(i + 1).isLowSurrogate()) {
            name += c;
            name += title.at(++i);
            continue;
        }
        // A lone half of a pair has no UTF-8 form: the name on disk and in a link would differ.
        if (c.isSurrogate() || isHiddenFormatCharacter(title, i))
            continue;
        // Separators and control characters turn into spaces instead of vanishing, so "a/b"
        // becomes "a b" and the words stay apart.
        const bool separator = c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control;
        name += separator ? QChar(u' ') : c;
    }
    // Runs after the replacement because that can create new blanks at the ends: "../x" is ".. x"
    // by now and ends up as "x".
    name = trimmed(name, true);
    // A name that starts with "-" reads as an option to a command it is given to.
    while (name.startsWith(u'-'))
        name = trimmed(name.mid(1), true);
    if (name.isEmpty())
        name = defaultName();
    // Whole characters only, so no surrogate or combining mark is cut in half.
    QStringList characters = graphemes(name);
    // The character limit comes first, so the byte loop below has at most kMaximumNameCharacters
    // entries to look at.
    if (characters.size() > kMaximumNameCharacters)
        characters = characters.mid(0, kMaximumNameCharacters);
    // The size is measured once and then reduced by what is removed. Eighty characters of three
    // bytes make 240 bytes, so twenty are dropped to reach 180.
    qsizetype bytes = characters.join(QString()).toUtf8().size();
    while (!characters.isEmpty() && bytes > kMaximumNameBytes) {
        bytes -= characters.takeLast().toUtf8().size();
    }
    name = characters.join(QString());
    // A single character with many combining marks can exceed the byte limit by itself; the loop
    // then removes everything and the default name steps in.
    if (name.isEmpty())
        name = defaultName();
    return name + QStringLiteral(".md");
}

// The base class gets the reason as UTF-8 for what(), while the QString is kept for display.
MeetingNoteFolderError::MeetingNoteFolderError(const QString& reason)
    : std::runtime_error(reason.toStdString()), m_reason(reason)
{
}

// Checks the outer folder before the inner one, as a check of "meeting-notes" says nothing about
// the folder that holds it.
QString MeetingNoteExport::exportRoot(const QString& runtimeFolder)
{
    QString reason;
    if (!RuntimeFolder::prepareOwnFolder(runtimeFolder, &reason))
        throw MeetingNoteFolderError(reason);
    const QString root = QDir(runtimeFolder).filePath(QStringLiteral("meeting-notes"));
    if (!RuntimeFolder::prepareOwnFolder(root, &reason))
        throw MeetingNoteFolderError(reason);
    return root;
}

QString MeetingNoteExport::exportRoot()
{
    QString reason;
    const std::optional<QString> runtime = RuntimeFolder::prepare(&reason);
    if (!runtime)
        throw MeetingNoteFolderError(reason);
    // The session's own runtime folder is taken as it is; ours inside it is
    // checked, and made again, at every call.
    const QString root = QDir(*runtime).filePath(QStringLiteral("meeting-notes"));
    if (!RuntimeFolder::prepareOwnFolder(root, &reason))
        throw MeetingNoteFolderError(reason);
    return root;
}

QString MeetingNoteExport::writeTemporaryFile(const QString& root, const QDateTime& now) const
{
    removeStaleExportFolders(root, now);
    // A new UUID for each export lets two notes with the same title keep the same plain file name
    // without overwriting one another.
    const QString folder = QDir(root).filePath(QString::fromLatin1(kFolderPrefix) +
                                               QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // mkdir fails when something already has that name, so an existing folder or link is not
    // reused.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
        throw fileWriteError(folder, errno);
    const QString path = QDir(folder).filePath(fileName(title));
    // If this throws, the new folder stays behind until a later sweep finds it old enough.
    writeFileAtomically(path, markdownDocument().toUtf8());
    return path;
}

void MeetingNoteExport::removeStaleExportFolders(const QString& root, const QDateTime& now)
{
    const QDateTime cutOff = now.addSecs(-kStaleAfterSeconds);
    // Hidden and system entries are listed too, so that whatever carries the prefix is considered.
    const QFileInfoList entries =
        QDir(root).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!entry.fileName().startsWith(QLatin1String(kFolderPrefix)))
            continue;
        // tmpfs keeps no reliable creation time; the folder's last change is its age.
        const QDateTime modified = entry.lastModified().toUTC();
        // An entry exactly at the cut-off stays: with `now` at 12:00:00, one changed at 11:00:00
        // is kept and one changed at 10:59:59 is removed. An unreadable time also keeps the entry.
        if (!modified.isValid() || modified >= cutOff)
            continue;
        // isDir() follows links, so links are tested first and just the link itself is removed,
        // not what it points to. Results are ignored, so one entry that cannot be removed does not
        // stop the rest.
        if (entry.isSymLink() || !entry.isDir())
            QFile::remove(entry.filePath());
        else
            QDir(entry.filePath()).removeRecursively();
    }
}

QString MeetingNoteExport::peopleSubtitle(int count)
{
    return QCoreApplication::translate("meetings.share.dialog", "%n people", nullptr, count);
}

QMap<QString, QString> mentionedSpeakerColors(const QString& markdown, const QMap<QString, SpeakerColorPair>& colors)
{
    QStringList names;
    for (auto it = colors.cbegin(); it != colors.cend(); ++it)
        if (!it.key().isEmpty())
            names << it.key();
    if (names.isEmpty())
        return {};
    // The pattern takes the first alternative that fits, so longer names go first; otherwise "@Ann
    // Lee" would match as "Ann". Names of equal length keep the map's order.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QStringList escaped;
    // Escaped so that a name such as "J. (Bob)" is matched literally.
    for (const QString& name : std::as_const(names))
        escaped << QRegularExpression::escape(name);
    // The look-behind keeps "bob@ann" from counting as a mention, and the look-ahead keeps "@Anna"
    // from matching "Ann".
    const QRegularExpression pattern(
        QStringLiteral("(?<![\\p{L}\\p{N}_/@])@(") + escaped.join(u'|') + QStringLiteral(")(?![\\p{L}\\p{N}_])"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    if (!pattern.isValid())
        return {};

    QMap<QString, QString> result;
    auto matches = pattern.globalMatch(markdown);
    while (matches.hasNext()) {
        const QString mentioned = matches.next().captured(1);
        // Finds the map's own spelling for the matched text, so "@ANN" is reported under "Ann". If
        // two keys differ only in case, the first in the list takes the mention.
        for (const QString& name : std::as_const(names)) {
            if (name.compare(mentioned, Qt::CaseInsensitive) != 0)
                continue;
            const QColor color = colors.value(name).dark.toRgb();
            // A speaker without a valid dark colour is left out of the result.
            if (color.isValid()) {
                // Clamped because a colour's float components can lie outside 0 to 1. A value of
                // 0.5 gives 127.5, which rounds to 128 and is written as "80".
                const auto component = [](float value) {
                    return int(std::lround(double(std::clamp(value, 0.0f, 1.0f)) * 255.0));
                };
                result.insert(name, QStringLiteral("#%1%2%3")
                                        .arg(component(color.redF()), 2, 16, QChar(u'0'))
                                        .arg(component(color.greenF()), 2, 16, QChar(u'0'))
                                        .arg(component(color.blueF()), 2, 16, QChar(u'0'))
                                        .toUpper());
            }
            break;
        }
    }
    return result;
}

} // namespace velm
