#pragma once

#include <QJsonObject>
#include <QUuid>

namespace velm {

/// One pair of dictated input and wanted output.
struct PromptExample {
    QUuid id;
    QString input;
    QString output;

    bool operator==(const PromptExample&) const = default;

    QJsonObject toJson() const;
    /// All three keys are required; throws a DomainError otherwise.
    static PromptExample fromJson(const QJsonValue& value);
};

} // namespace velm
