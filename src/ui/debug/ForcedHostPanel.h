#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace velm {

class K4Cloud;

/// The K4 Host tab's panel: pins all regional inference traffic to one
/// known or custom host through the K4 client, which refuses anything but
/// https (plain http only on this machine). Main thread only.
class ForcedHostPanel : public WidgetBase {
    Q_OBJECT
public:
    /// The typed host trimmed, "https://" put in front when it has no
    /// scheme, trailing "/" removed; empty for a blank text.
    static QString normalizedCustomHost(const QString& typed);

    /// `selection`, `customHost` and `feedback` are the root view's state.
    ForcedHostPanel(K4Cloud& k4, QString& selection, QString& customHost, QString& feedback, QWidget* parent = nullptr);

    /// The window opened: the stored host becomes the selection.
    void loadStoredHost();
    /// A choice of the picker (empty: automatic routing).
    void select(const QString& host);
    void applyCustomHost();
    void setCustomHostText(const QString& text);
    /// The host the traffic goes to now.
    QString activeHost() const;
    /// The picker's choices as shown, in order.
    QStringList choiceTitles() const;
    /// The shown choice that is checked; empty when none.
    QString checkedChoice() const;

private:
    bool isCustomHostSelected() const;
    void rebuildChoices();
    void showState();

    K4Cloud& m_k4;
    QString& m_selection;
    QString& m_customHost;
    QString& m_feedback;
    QButtonGroup* m_choices;
    QVBoxLayout* m_choiceColumn;
    QLineEdit* m_field;
    QPushButton* m_force;
    QLabel* m_active;
    QLabel* m_feedbackLabel;
};

} // namespace velm
