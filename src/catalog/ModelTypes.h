#pragma once

#include <QString>

#include <optional>

namespace velm {

/// The kind of a catalogue entry. Stored as its raw value.
enum class ModelType { voice, language, vad, segmentation, embedding };

/// The runtime that executes an entry. Never stored.
enum class EngineType { cloud, ggml, argmax, mlx, velmovocab, coreml };

/// The request format a configured endpoint speaks. Stored as its raw value.
enum class ModelFormat { openai, anthropic, gemini, grok };

/// The prompt layout of a local language model. Stored as its raw value,
/// which also names the template resource.
enum class ChatTemplate { mistral, ministral, phi2, llama3, llama3p2, deepseekR1, gptoss, qwen3, cohere };

/// One model a provider offers, as the custom model form lists it.
struct ModelID {
    QString id;
    QString name;
    ModelType type = ModelType::language;
};

// Raw values: conversion is exact and case-sensitive; an unknown text gives none.
QString rawValue(ModelType type);
QString rawValue(ModelFormat format);
QString rawValue(ChatTemplate chatTemplate);
std::optional<ModelType> modelTypeFromRawValue(const QString& raw);
std::optional<ModelFormat> modelFormatFromRawValue(const QString& raw);
std::optional<ChatTemplate> chatTemplateFromRawValue(const QString& raw);

/// The case name, for logs only.
QString engineTypeName(EngineType engine);

} // namespace velm
