#pragma once

#include "catalog/IntelligenceProvider.h"
#include "catalog/ModelTypes.h"

#include <QCoroTask>
#include <QList>
#include <QUrl>

class QNetworkAccessManager;

namespace velm {

/// Lists the models of a local Ollama server as language model ids (id and
/// name both the server's model name), in the server's order. Every failure
/// gives an empty list. Main thread only.
QCoro::Task<QList<ModelID>> fetchOllamaModelIDs(QNetworkAccessManager& network, QUrl tagsURL = ollamaTagsURL());

} // namespace velm
