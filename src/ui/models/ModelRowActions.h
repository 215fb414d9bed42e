#pragma once

#include "catalog/Model.h"
#include "ui/models/ModelRowIconState.h"

#include <functional>

namespace velm {

class ModelManager;

/// The one action a library row's icon offers, carried out through the
/// catalogue: download, cancel, or delete an installed model or a user
/// endpoint after confirmation. The icon state is read afresh at the click.
class ModelRowActions {
public:
    /// Asks the user to confirm deleting an installed model or a user
    /// endpoint; calls `confirmed` only when the user chose "Delete".
    using ConfirmDeletion = std::function<void(const Model& model, std::function<void()> confirmed)>;

    struct Dependencies {
        ModelManager& models;
        ConfirmDeletion confirmDeletion;
    };

    explicit ModelRowActions(Dependencies dependencies);

    /// Carries out the row's action; returns the state it acted on (a cloud
    /// row does nothing).
    ModelRowIconState trigger(const Model& model) const;

private:
    ModelManager* m_models;
    ConfirmDeletion m_confirmDeletion;
};

} // namespace velm
