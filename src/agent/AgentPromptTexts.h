#pragma once

#include "agent/AgentRecords.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QTranslator;

namespace velm {

/// One fixed English text of the hook program known to the application, with
/// the variable part (a tool name or a path pattern) that takes its "%1".
struct AgentTextResource {
    const char* english = nullptr;
    std::optional<QString> argument;
    bool operator==(const AgentTextResource& other) const
    {
        return QByteArray(english) == QByteArray(other.english) && argument == other.argument;
    }
};

/// The texts of a question card as shown.
struct QuestionCardText {
    std::optional<QString> header;
    QString question;
    QStringList optionLabels;
    bool operator==(const QuestionCardText&) const = default;
};

/// Headings and choices of permission requests and the plan-approval card in
/// the user's language. The hook program writes them in English; a text it
/// sends that is not known here is shown as received.
class AgentPromptTexts {
public:
    /// The heading of a permission request (its summary), trimmed by the caller.
    static std::optional<AgentTextResource> permissionHeading(const QString& heading);
    /// The label of a permission choice, trimmed by the caller.
    static std::optional<AgentTextResource> permissionOptionLabel(const QString& label);
    static bool isPlanApproval(const QString& question, const std::optional<QString>& header,
                               const QList<ElicitationOption>& options);

    /// Texts in `locale` (the English text where no translation exists).
    explicit AgentPromptTexts(const QLocale& locale = QLocale());
    /// Texts from `translator`; null: English.
    explicit AgentPromptTexts(std::shared_ptr<const QTranslator> translator);

    /// The resource in this object's language, else `fallback`.
    QString resolve(const std::optional<AgentTextResource>& resource, const QString& fallback) const;
    QuestionCardText questionCard(const QString& question, const std::optional<QString>& header,
                                  const QList<ElicitationOption>& options) const;

private:
    QString translate(const char* english) const;

    std::shared_ptr<const QTranslator> m_translator;
};

} // namespace velm
