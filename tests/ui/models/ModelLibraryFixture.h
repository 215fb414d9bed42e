/*
 * Builds in-memory catalogue models and providers for the library's tests and benchmarks; a
 * provider made here is usually passed on as a model's format.
 */
#pragma once

#include "catalog/Model.h"

#include <QString>

namespace velm::testing {

/// A catalogue entry with only the fields the library reads.
inline Model libraryModel(const QString& id, const QString& name, ModelType type, EngineType engine,
                          const IntelligenceProvider& format, int speed = 5, int accuracy = 5)
{
    Model model;
    model.id = id;
    model.name = name;
    model.type = type;
    model.engine = engine;
    model.format = format;
    // One argument fills both fields, so a test that needs them to differ overwrites provider
    // afterwards.
    model.provider = format;
    model.speed = speed;
    model.accuracy = accuracy;
    model.size = QStringLiteral("1 GB");
    return model;
}

inline IntelligenceProvider provider(const QString& id, const QString& name, const QString& host = {})
{
    return IntelligenceProvider{id, name, host, IntelligenceProviderHostScheme::https};
}

} // namespace velm::testing
