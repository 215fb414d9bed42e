#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

/// The cut-off meetings this run is putting right, by folder name, for the
/// history rows: a tail being transcribed in the background, or one that
/// could not be (kept until the program ends, so the row keeps saying so and
/// why). A folder absent here is either recovered or never needed it.
/// Main thread only.
class RecoveringMeetings : public QObject {
    Q_OBJECT
public:
    enum class Tail { Transcribing, NotTranscribed };
    struct State {
        Tail tail = Tail::Transcribing;
        /// Why the tail was not transcribed, for the user; empty otherwise.
        QString reason;
        /// The program ended while the meeting recorded; false for a tail a
        /// full disk held back at the meeting's end.
        bool cutOff = true;
        bool operator==(const State&) const = default;
    };

    explicit RecoveringMeetings(QObject* parent = nullptr) : QObject(parent) {}

    std::optional<State> state(const QString& folderName) const;
    /// The folders whose tail is being transcribed now, by name.
    QStringList transcribingFolders() const;

    void setTranscribing(const QString& folderName, bool cutOff = true);
    void setNotTranscribed(const QString& folderName, const QString& reason);
    /// The folder is recovered: nothing more to show.
    void clear(const QString& folderName);

signals:
    /// The state of `folderName` changed (or went).
    void changed(const QString& folderName);

private:
    void set(const QString& folderName, std::optional<State> state);

    QHash<QString, State> m_states;
};

} // namespace velm
