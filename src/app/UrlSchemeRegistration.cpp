/*
 * Registers the program as the user's handler for its link scheme by keeping two files up to date:
 * a desktop entry and mimeapps.list. install() writes the entry first, then the default that
 * refers to it by file name. Each step compares the wanted text with the text on disk and writes
 * only on a difference, through a temporary file that takes the old one's place on commit.
 * withSchemeDefault works on text alone; writeDefault reads and writes the file around it.
 */
#include "app/UrlSchemeRegistration.h"

#include "app/DesktopEntryIcon.h"
#include "app/LaunchOnLogin.h"
#include "app/ProgramCommand.h"
#include "util/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace velm {

namespace {

const QString kDefaultGroup = QStringLiteral("[Default Applications]");

QString defaultApplicationsFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("applications"));
}

QString defaultMimeAppsList()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("mimeapps.list"));
}

/// Writes `text` to `path` through a temporary file in the same folder.
bool writeAtomically(const QString& path, const QString& text)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        logErrorMessage("Could not create the folder of", path);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        logErrorMessage("Could not write", path, file.errorString());
        return false;
    }
    // The result needs no check here: QSaveFile remembers a failed write, and commit() then
    // returns false and leaves the old file as it was.
    file.write(text.toUtf8());
    if (!file.commit()) {
        logErrorMessage("Could not write", path, file.errorString());
        return false;
    }
    return true;
}

/// The key of an entry line ("key=value"), trimmed; empty for other lines.
QString entryKey(const QString& line)
{
    // Splits at the first '=': "a = b=c" gives the key "a".
    const qsizetype equals = line.indexOf(u'=');
    return equals < 0 ? QString() : line.left(equals).trimmed();
}

} // namespace

UrlSchemeRegistration::UrlSchemeRegistration(QString applicationsFolder, QString mimeAppsList, QString executable)
    : m_applicationsFolder(applicationsFolder.isEmpty() ? defaultApplicationsFolder() : std::move(applicationsFolder)),
      m_mimeAppsList(mimeAppsList.isEmpty() ? defaultMimeAppsList() : std::move(mimeAppsList)),
      m_executable(executable.isEmpty() ? ProgramCommand::path() : std::move(executable))
{
}

QString UrlSchemeRegistration::entryPath() const
{
    return QDir(m_applicationsFolder).filePath(QString::fromLatin1(kDesktopFileName));
}

QString UrlSchemeRegistration::desktopEntry(const QString& executable)
{
    // The three-argument arg() fills %1, %2 and %3 in one pass, so a percent sign inside an
    // inserted value is not taken for a marker. %u is not a marker for it either and stays in the
    // text, as the field code that the desktop replaces with the link.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Velmorandine\n"
                          "Comment=Voice input for the desktop\n"
                          "Exec=%1 %u\n"
                          "Icon=%3\n"
                          "Terminal=false\n"
                          "Categories=Utility;\n"
                          "MimeType=%2;\n")
        .arg(LaunchOnLogin::execValue(executable), QString::fromLatin1(kSchemeMimeType),
             DesktopEntryIcon::value(executable));
}

QString UrlSchemeRegistration::withSchemeDefault(const QString& list)
{
    const QString mimeType = QString::fromLatin1(kSchemeMimeType);
    const QString line = mimeType + u'=' + QString::fromLatin1(kDesktopFileName);
    QStringList lines = list.split(u'\n');
    qsizetype group = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        // The scan ends at the header after the first [Default Applications] group, so a line for
        // the scheme in another group, such as [Added Associations], does not count as a default.
        if (trimmed.startsWith(u'[')) {
            if (group >= 0)
                break; // past the end of the group
            if (trimmed == kDefaultGroup)
                group = i;
        } else if (group >= 0 && entryKey(trimmed) == mimeType) {
            return list; // the user's own choice stays
        }
    }
    if (group >= 0) {
        lines.insert(group + 1, line);
        return lines.join(u'\n');
    }
    // Without the group, it is appended after a blank line: "a=b" becomes "a=b", an empty line,
    // the header and the entry. An empty list starts with the header.
    QString result = list;
    if (!result.isEmpty() && !result.endsWith(u'\n'))
        result += u'\n';
    if (!result.isEmpty())
        result += u'\n';
    return result + kDefaultGroup + u'\n' + line + u'\n';
}

bool UrlSchemeRegistration::writeEntry()
{
    const QString wanted = desktopEntry(m_executable);
    QFile existing(entryPath());
    // The whole text is compared, so a changed icon or a hand edit also leads to a rewrite.
    if (existing.open(QIODevice::ReadOnly) && QString::fromUtf8(existing.readAll()) == wanted)
        return true;
    existing.close();
    return writeAtomically(entryPath(), wanted);
}

bool UrlSchemeRegistration::writeDefault()
{
    QString list;
    QFile file(m_mimeAppsList);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            // Never replace a list that could not be read: it holds the user's choices.
            logErrorMessage("Could not read", m_mimeAppsList, file.errorString());
            return false;
        }
        list = QString::fromUtf8(file.readAll());
        file.close();
    }
    const QString updated = withSchemeDefault(list);
    if (updated == list && file.exists())
        return true;
    return writeAtomically(m_mimeAppsList, updated);
}

bool UrlSchemeRegistration::install()
{
    // Kept in a variable so that a failed entry does not stop the default from being written; the
    // result is true only when both succeed.
    const bool entry = writeEntry();
    return writeDefault() && entry;
}

} // namespace velm
