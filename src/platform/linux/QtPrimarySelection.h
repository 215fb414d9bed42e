#pragma once

#include "platform/PrimarySelection.h"

namespace velm {

/// The PRIMARY selection through QClipboard's selection mode. Another
/// program's selection is read over a connection of our own within a short
/// budget, so a hung owner cannot hold the paste (Qt waits seconds for it).
/// Main thread only.
class QtPrimarySelection final : public PrimarySelection {
public:
    static constexpr int kReadBudgetMs = 200;

    std::optional<QString> text() override;
    bool setText(const QString& text) override;
    bool ownsSelection() const override;
    void clear() override;
};

} // namespace velm
