#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace velm {

/// What a save needs besides the recording's row.
struct RecordingContext {
    QUuid id;           ///< The row's id when its folder has no row yet.
    QString folderPath; ///< The recording folder; its last component is the folder name.
    bool fromFile = false;
    bool llmEnabled = false; ///< A later save will carry the language-model result.
    std::optional<QString> organizationId;
};

} // namespace velm
