#pragma once

#include "catalog/Model.h"

#include <QString>

#include <optional>

namespace velm {

/// What the library's side sheet shows. The id follows the model's id only,
/// while equality compares the whole model, so a changed model keeps its
/// sheet but is no longer equal to it.
class ModelLibrarySheetMode {
public:
    enum class Kind { detail, editCustom, createCustom };

    static ModelLibrarySheetMode detail(Model model) { return {Kind::detail, std::move(model)}; }
    static ModelLibrarySheetMode editCustom(Model model) { return {Kind::editCustom, std::move(model)}; }
    static ModelLibrarySheetMode createCustom() { return {Kind::createCustom, std::nullopt}; }

    Kind kind() const { return m_kind; }
    /// The model of a detail or edit sheet; none when creating.
    const std::optional<Model>& model() const { return m_model; }
    QString id() const;

    bool operator==(const ModelLibrarySheetMode&) const = default;

private:
    ModelLibrarySheetMode(Kind kind, std::optional<Model> model) : m_kind(kind), m_model(std::move(model)) {}

    Kind m_kind;
    std::optional<Model> m_model;
};

} // namespace velm
