#pragma once

#include "catalog/Model.h"

#include <QList>

namespace velm {

/// Which models reach the product's own service, which answers only with an
/// account key. Without a stored key such a model is neither offered nor
/// given to a mode by default. Pure functions; any thread.
namespace ProductAccountModels {

/// The built-in (and the service's remote) cloud models. A model the user
/// configured (their own endpoint or key), an organisation's model and the
/// local engines need no account.
bool needsAccount(const Model& model);
/// `models` without those that need an account when none is stored.
QList<Model> offered(QList<Model> models, bool accountStored);

} // namespace ProductAccountModels

} // namespace velm
