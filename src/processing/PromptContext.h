#pragma once

#include "modes/ModeTypes.h"
#include "modes/PromptExample.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

struct ModeContext {
    ModeType type = ModeType::custom;
    QString language = QStringLiteral("en");
    QList<PromptExample> examples;
    std::optional<Tone> tone;
    bool operator==(const ModeContext&) const = default;
};

struct SystemContext {
    QString time;
    std::optional<QString> timezone;
    std::optional<QString> locale;
    QString language = QStringLiteral("en");
    std::optional<QString> computerName;
    std::optional<QString> clipboard;
    bool operator==(const SystemContext&) const = default;
};

struct UserContext {
    std::optional<QString> fullName;
    std::optional<QString> email;
    std::optional<QString> phone;
    bool operator==(const UserContext&) const = default;
};

/// A catalogue description of an application, as the prompt needs it.
struct AppInfo {
    QString name;
    QString category;
    QString shortDescription;
    QString textInputFormat;
    int version = 0;
    bool operator==(const AppInfo&) const = default;
};

struct ApplicationContext {
    QString name;
    std::optional<QString> url;
    QStringList nouns;
    std::optional<QString> focusedElementDescription;
    std::optional<QString> focusedElementContent;
    std::optional<QString> selectedText;
    std::optional<AppInfo> appInfo;
    bool includeInPrompt = false;
    bool operator==(const ApplicationContext&) const = default;
};

/// What a language model may need besides the transcript, gathered once per
/// recording. Default-constructed it is the empty context. Stored as JSON
/// with the field names as keys; absent optionals are left out.
struct PromptContext {
    ModeContext modeContext;
    SystemContext systemContext;
    UserContext userContext;
    ApplicationContext applicationContext;
    bool operator==(const PromptContext&) const = default;

    QJsonObject toJson() const;
    /// Every non-optional key is required; throws a DomainError otherwise.
    static PromptContext fromJson(const QJsonValue& value);
    /// The form a recording's metadata keeps: the clipboard and selection,
    /// which the user copied for other purposes, are left out.
    PromptContext storedForm() const;
};

} // namespace velm
