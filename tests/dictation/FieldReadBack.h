#pragma once

#include "platform/fake/ScriptedAccessibleElement.h"

#include <QLineEdit>

#include <memory>

namespace velm::test {

/// The accessible text field of `edit` as the accessibility bus reads a real
/// one: its value follows the field's text, so a paste can be seen landing.
inline std::shared_ptr<ScriptedAccessibleElement> readBackOf(QLineEdit& edit)
{
    auto element = std::make_shared<ScriptedAccessibleElement>(QStringLiteral("AXTextField"), edit.text(), true);
    QObject::connect(&edit, &QLineEdit::textChanged, &edit,
                     [element](const QString& text) { element->setAttribute(kAXValueAttribute, text); });
    return element;
}

} // namespace velm::test
