#pragma once

#include "cloud/FilesyncManager.h"

#include <QObject>

#include <memory>

namespace velm {

class OneShotEvent;

/// The desktop's conflict question: a warning box, modal to the
/// application, with "Keep My Version" first and "Use Backup Version";
/// several conflicts are asked one after another. Main thread only.
class MessageBoxConflictPrompt final : public QObject, public FilesyncConflictPrompt {
    Q_OBJECT
public:
    explicit MessageBoxConflictPrompt(QObject* parent = nullptr) : QObject(parent) {}
    QCoro::Task<bool> askKeepLocalVersion(QString syncPath) override;

private:
    std::shared_ptr<OneShotEvent> m_current; ///< Set when the open box closes.
};

} // namespace velm
