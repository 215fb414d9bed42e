#pragma once

#include "platform/UserInfo.h"
#include "platform/WorkspaceApplication.h"
#include "processing/PromptContext.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

/// The focused element of the frontmost application.
struct FocusedElementInfo {
    QString promptDescription; ///< One line that describes the element.
    std::optional<QString> value;
    bool isSecureText = false; ///< A password field: its value is never used.
};

/// What is on screen: the accessibility layer. Main thread only.
class ScreenContextSource {
public:
    virtual ~ScreenContextSource() = default;
    virtual QCoro::Task<std::optional<WorkspaceApplication>> currentApplication() = 0;
    virtual std::optional<FocusedElementInfo> focusedElement() = 0;
    /// Names and nouns visible in the frontmost window; empty when unreadable.
    virtual QCoro::Task<QStringList> fetchUITrees() = 0;
};

/// The user's own details. Main thread only.
class UserInfoSource {
public:
    virtual ~UserInfoSource() = default;
    virtual QCoro::Task<UserInfo> info() = 0;
};

/// The application catalogue; compares names in lower case. Main thread only.
class AppInfoSource {
public:
    virtual ~AppInfoSource() = default;
    virtual QCoro::Task<std::optional<AppInfo>> appInfo(QString name) = 0;
};

/// The clipboard and selection captured around the start of a recording.
struct CapturedTexts {
    QString clipboard;
    QString selection;
};

} // namespace velm
