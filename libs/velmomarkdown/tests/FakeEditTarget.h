/*
 * Keeps text and selection in memory so that editing rules can run without a view.
 */
#pragma once

#include "velmomarkdown/EditTarget.h"

#include <algorithm>

namespace velmomarkdown::testing {

/// A plain text buffer as edit target; records what it was asked.
class FakeEditTarget final : public EditTarget {
public:
    explicit FakeEditTarget(QString text, TextRange selection = {}) : m_text(std::move(text)), m_selection(selection) {}

    QString text() const override { return m_text; }
    bool mayReplace(TextRange, const QString&) override
    {
        // Refused requests count too, so a test can tell how often permission was asked.
        ++questions;
        return allowChanges;
    }
    // Neither asks for permission nor moves the selection; the caller must do both.
    void replace(TextRange range, const QString& replacement) override
    {
        m_text.replace(range.location, range.length, replacement);
    }
    TextRange selection() const override { return m_selection; }
    void setSelection(TextRange range) override { m_selection = range; }

    bool allowChanges = true;
    int questions = 0;

private:
    QString m_text;
    TextRange m_selection;
};

} // namespace velmomarkdown::testing
