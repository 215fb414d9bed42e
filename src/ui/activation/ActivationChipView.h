#pragma once

#include "ui/activation/ActivationItem.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QAbstractButton;
class QLabel;

namespace velm {

class FaviconFetcher;
class InstalledAppIconIndex;

/// One chosen application or website: its icon (19 points), its name in one
/// line and a remove button, on a rounded plate. Main thread only.
class ActivationChipView : public WidgetBase {
    Q_OBJECT
public:
    ActivationChipView(ActivationItem item, const QString& displayName, InstalledAppIconIndex& icons,
                       FaviconFetcher* favicons, QWidget* parent = nullptr);

    const ActivationItem& item() const { return m_item; }
    QString displayName() const;
    QWidget* icon() const { return m_icon; }
    QAbstractButton* removeButton() const { return m_remove; }

signals:
    void removeRequested(const ActivationItem& item);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ActivationItem m_item;
    QWidget* m_icon;
    QLabel* m_label;
    QAbstractButton* m_remove;
};

} // namespace velm
