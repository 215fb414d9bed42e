#pragma once

#include <QObject>

namespace velm {

class ModeManager;
class ModelManager;

/// Whether the meeting mode's models still have to be chosen, with a notice
/// whenever that may have changed (the reader asks again). Main thread only.
class MeetingSetupSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool meetingModelsNeedSetup() const = 0;

signals:
    void changed();
};

/// The answer of the mode store for the system meeting mode. It changes when
/// the meeting mode is saved or read again, and when the model lists or a
/// download change (a chosen model that is still to download needs setup).
class ModeManagerSetupSource final : public MeetingSetupSource {
    Q_OBJECT
public:
    /// `models` may be null: then only the mode store's changes are followed.
    ModeManagerSetupSource(ModeManager& modes, ModelManager* models, QObject* parent = nullptr);

    bool meetingModelsNeedSetup() const override;

private:
    ModeManager& m_modes;
    mutable bool m_reading = false;
};

} // namespace velm
