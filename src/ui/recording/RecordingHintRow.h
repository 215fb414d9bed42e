#pragma once

#include <QStringList>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QHBoxLayout;
class QLabel;

namespace velm {

/// A line of text with the key caps of the shortcut that acts on it
/// ("Start recording", "Discard recording?"), centred, 80 points high.
class RecordingHintRow : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kHeight = 80;

    explicit RecordingHintRow(QWidget* parent = nullptr);

    void setContent(const QString& text, const QStringList& keyLabels);
    QString text() const;
    QStringList keyLabels() const { return m_keyLabels; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTextColour();

    QLabel* m_text;
    QHBoxLayout* m_caps;
    QStringList m_keyLabels;
};

} // namespace velm
