#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace velm {

/// How long a loaded voice model stays in memory after use, stored in
/// seconds under "voiceModelActiveDelay".
struct TimeDelay {
    static constexpr auto kStorageKey = "voiceModelActiveDelay";
    static constexpr int kDefaultRow = 2;

    QUuid id; ///< Made when the table is built: a row equals only itself.
    QString label;
    double duration = 0;

    /// The eight rows, "10 seconds" to "1 hour", built once.
    static const QList<TimeDelay>& options();
    /// The first row with exactly that duration; none when no row has it.
    static std::optional<int> rowOf(double duration);

    friend bool operator==(const TimeDelay&, const TimeDelay&) = default;
};

/// How long dictation recordings are kept, stored in seconds under
/// "recordingRetentionDuration"; 0 keeps them forever.
struct RecordingRetentionOption {
    static constexpr auto kStorageKey = "recordingRetentionDuration";
    static constexpr int kDefaultRow = 0;

    QString label;
    double duration = 0;

    /// The seven rows, "Forever" to "1 year", built once.
    static const QList<RecordingRetentionOption>& options();
    static std::optional<int> rowOf(double duration);
    /// What a picker shows for a duration: its row's label, or the duration
    /// itself ("100000 seconds") when no row has it, so that a value stored
    /// elsewhere is never shown as "Forever" while the clean-up applies it.
    static QString labelOf(double duration);

    friend bool operator==(const RecordingRetentionOption&, const RecordingRetentionOption&) = default;
};

} // namespace velm
