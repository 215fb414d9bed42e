#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <functional>
#include <optional>

class QMenu;

namespace velm {

/// A speaker a block or passage can be moved to.
struct TranscriptSpeakerChoice {
    qint64 index = 0;
    QString name; ///< As shown: user text, never translated.
    bool operator==(const TranscriptSpeakerChoice&) const = default;
};

/// Where a block or passage goes: an existing speaker, or a new one named
/// by the user.
struct TranscriptReassignment {
    std::optional<qint64> speaker;
    QString newSpeakerName;
    bool operator==(const TranscriptReassignment&) const = default;
};

/// The context menu of a transcript block, built by a function so that its
/// actions can be read without opening it.
class TranscriptBlockMenu {
public:
    struct Options {
        qint64 speakerIndex = -1;
        QString speakerName;
        bool readOnly = false;
        bool canReassign = false;
        QList<TranscriptSpeakerChoice> choices;
        bool canRelabelAll = false;
        bool canRename = true; ///< The block's speaker can be named where it is shown.
    };
    struct Actions {
        std::function<void()> copy;
        std::function<void(qint64 speaker)> reassign;
        std::function<void()> newSpeaker;
        std::function<void()> rename;
        std::function<void()> relabelAll;
    };

    /// Fills `menu`: Copy; then, when the block can be reassigned and is
    /// not read-only, the speakers (the current one checked) and "New
    /// speaker…"; for a block with a speaker that can be renamed and is
    /// not read-only, the rename item; then "Assign speakers…" when offered. Each item closes
    /// the menu before it acts, however it was pressed.
    static void fill(QMenu& menu, const Options& options, const Actions& actions);

    /// The menu over selected words: "Copy selection", the speakers to
    /// move them to (the block's one checked) and "New speaker", which
    /// asks for no name.
    static void fillSelection(QMenu& menu, qint64 currentSpeaker, const QList<TranscriptSpeakerChoice>& choices,
                              const Actions& actions);

    /// A name as typed, made safe to show on one line: only its first line,
    /// control and direction-override characters dropped, spaces and tabs
    /// trimmed at both ends.
    static QString cleanedName(const QString& typed);
};

} // namespace velm

Q_DECLARE_METATYPE(velm::TranscriptReassignment)
