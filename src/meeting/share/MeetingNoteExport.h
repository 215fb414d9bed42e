#pragma once

#include <QColor>
#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>
#include <stdexcept>

namespace velm {

/// A speaker's colour in the light and the dark appearance.
struct SpeakerColorPair {
    QColor light;
    QColor dark;
};

/// The folder the note files go into cannot be used (a link, a file or
/// another user's folder in its place); `reason` names it, for the user.
class MeetingNoteFolderError : public std::runtime_error {
public:
    explicit MeetingNoteFolderError(const QString& reason);
    QString reason() const { return m_reason; }

private:
    QString m_reason;
};

/// A meeting's note as it leaves the application: Markdown text, or a
/// Markdown file in a private folder of its own.
struct MeetingNoteExport {
    static constexpr auto kFolderPrefix = "Velmorandine-note-";
    static constexpr int kMaximumNameCharacters = 80;
    static constexpr int kMaximumNameBytes = 180;
    static constexpr qint64 kStaleAfterSeconds = 3600;

    QString title;
    QString markdown;
    std::optional<QString> subtitle;

    /// "## <escaped one-line title>", a blank line and the body without a
    /// first line that only repeats the title; the body alone when the title is blank.
    QString markdownDocument() const;

    /// A single safe file name ending in ".md": no separators or control
    /// characters, no lone surrogates, no invisible format characters
    /// (bidirectional overrides, zero-width spaces), no dots or blanks at
    /// the ends and no leading "-", at most 80 characters and 180 UTF-8 bytes
    /// before the extension.
    static QString fileName(const QString& title);

    /// The folder that holds the export folders: "meeting-notes" in the
    /// per-user runtime folder, 0700, owned by the user and no link, made
    /// again at each call. Throws a MeetingNoteFolderError when it cannot be
    /// made so.
    static QString exportRoot();
    /// The same inside `runtimeFolder`, which must pass the same check.
    static QString exportRoot(const QString& runtimeFolder);

    /// Removes stale export folders, then writes the document into a new
    /// export folder under `root`; returns the file's path. Throws a file error.
    QString writeTemporaryFile(const QString& root, const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
    QString writeTemporaryFile() const { return writeTemporaryFile(exportRoot()); }

    /// Removes export folders under `root` last modified over an hour before
    /// `now`; never fails.
    static void removeStaleExportFolders(const QString& root, const QDateTime& now);

    /// "<n> people", in the user's language with its plural forms.
    static QString peopleSubtitle(int count);
};

/// Speaker name to "#RRGGBB" (the dark appearance's colour) for every speaker
/// @mentioned in `markdown`; a longer name wins over one it begins with.
QMap<QString, QString> mentionedSpeakerColors(const QString& markdown, const QMap<QString, SpeakerColorPair>& colors);

} // namespace velm
