/*
 * Lets the user pin K4 traffic to one host, chosen from a list of radio buttons or typed by hand.
 * Each new choice goes through select(), which asks the K4 client first and changes the selection
 * only when the client accepts; the buttons, the active host line and the feedback are then
 * redrawn from that state. The selection, the typed text and the feedback are references to
 * strings the creator owns, so they must outlive the panel and keep their values without it.
 */
#include "ui/debug/ForcedHostPanel.h"

#include "transcription/K4Cloud.h"
#include "ui/debug/DebugWidgets.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velm {

QString ForcedHostPanel::normalizedCustomHost(const QString& typed)
{
    QString host = typed.trimmed();
    if (host.isEmpty())
        return {};
    if (!host.startsWith(QLatin1String("http://")) && !host.startsWith(QLatin1String("https://")))
        host.prepend(QStringLiteral("https://"));
    while (host.endsWith(u'/'))
        host.chop(1);
    return host;
}

ForcedHostPanel::ForcedHostPanel(K4Cloud& k4, QString& selection, QString& customHost, QString& feedback,
                                 QWidget* parent)
    : WidgetBase(parent), m_k4(k4), m_selection(selection), m_customHost(customHost), m_feedback(feedback),
      m_choices(new QButtonGroup(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QLabel* explanation = debugui::caption(QStringLiteral("Pins all K4 traffic (warmup + transcribe) to one host, "
                                                          "bypassing region routing. No fallover while forced \u2014 "
                                                          "a down host surfaces as an error."),
                                           true);
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    m_choiceColumn = new QVBoxLayout;
    column->addLayout(m_choiceColumn);

    auto* customRow = new QHBoxLayout;
    customRow->setSpacing(8);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("customHost"));
    m_field->setAccessibleName(QStringLiteral("Custom host"));
    m_field->setPlaceholderText(QStringLiteral("https://k4.example.com"));
    m_field->setText(m_customHost);
    m_force = new QPushButton(QStringLiteral("Force"), this);
    m_force->setObjectName(QStringLiteral("force"));
    customRow->addWidget(m_field, 1);
    customRow->addWidget(m_force);
    column->addLayout(customRow);
    // textEdited reports only the user's typing, not setText(), so filling the field from code
    // does not come back here.
    connect(m_field, &QLineEdit::textEdited, this, &ForcedHostPanel::setCustomHostText);
    connect(m_field, &QLineEdit::returnPressed, this, &ForcedHostPanel::applyCustomHost);
    connect(m_force, &QPushButton::clicked, this, &ForcedHostPanel::applyCustomHost);

    auto* activeRow = new QHBoxLayout;
    m_active = debugui::caption(QString());
    m_active->setObjectName(QStringLiteral("activeHost"));
    debugui::makeSelectablePlain(*m_active);
    activeRow->addWidget(m_active);
    activeRow->addStretch(1);
    m_feedbackLabel = debugui::caption(QString(), true);
    m_feedbackLabel->setObjectName(QStringLiteral("k4Feedback"));
    activeRow->addWidget(m_feedbackLabel);
    column->addLayout(activeRow);
    // Both calls come last, because showState() writes to the button and the two labels created
    // above.
    rebuildChoices();
    showState();
}

// A stored host goes through select(), so it is handed to the client again and the feedback line
// names it. Without one, only the selection is cleared and the client is not called.
void ForcedHostPanel::loadStoredHost()
{
    const QString stored = m_k4.forcedHost().value_or(QString());
    if (!stored.isEmpty())
        select(stored);
    else {
        m_selection.clear();
        rebuildChoices();
        showState();
    }
}

void ForcedHostPanel::select(const QString& host)
{
    // An empty host is the "Automatic" choice and reaches the client as nullopt, which removes the
    // override.
    if (m_k4.setForcedHost(host.isEmpty() ? std::nullopt : std::optional<QString>(host))) {
        m_selection = host;
        m_feedback = host.isEmpty() ? QStringLiteral("Override cleared") : QStringLiteral("Forcing ") + host;
    } else {
        // Refused by the client: nothing was stored, the choice stays where it was.
        m_feedback = QStringLiteral("Refused ") + host + QStringLiteral(": https only (http only on this machine)");
    }
    // Needed after a refusal too: the click has already checked the new button, and rebuilding
    // from m_selection puts the mark back on the old one.
    rebuildChoices();
    showState();
}

void ForcedHostPanel::applyCustomHost()
{
    const QString host = normalizedCustomHost(m_customHost);
    // The Force button is disabled for a blank text, but Enter in the field still arrives here.
    if (host.isEmpty())
        return;
    select(host);
}

void ForcedHostPanel::setCustomHostText(const QString& text)
{
    m_customHost = text;
    // While the user types, both texts are equal and the field is left alone; setText() would move
    // the cursor to the end. The texts differ only when the call comes from code.
    if (m_field->text() != text)
        m_field->setText(text);
    showState();
}

// The comparison is on the exact host text, so a typed host equal to a known one counts as known
// and gets no extra entry.
bool ForcedHostPanel::isCustomHostSelected() const
{
    if (m_selection.isEmpty())
        return false;
    const QList<K4KnownHost> known = m_k4.knownHosts();
    return std::none_of(known.begin(), known.end(),
                        [this](const K4KnownHost& entry) { return entry.host == m_selection; });
}

void ForcedHostPanel::rebuildChoices()
{
    for (QAbstractButton* button : m_choices->buttons()) {
        m_choices->removeButton(button);
        delete button;
    }
    auto add = [this](const QString& title, const QString& value) {
        auto* button = new QRadioButton(title, this);
        button->setChecked(value == m_selection);
        connect(button, &QRadioButton::clicked, this, [this, value] {
            // A radio button also reports a click when it is already checked; that must not set
            // the same host again.
            if (value != m_selection)
                select(value);
        });
        m_choices->addButton(button);
        m_choiceColumn->addWidget(button);
    };
    add(QStringLiteral("Automatic (region routing)"), QString());
    for (const K4KnownHost& known : m_k4.knownHosts())
        add(known.id + QStringLiteral(" \u2014 ") + known.host, known.host);
    // A host outside the known list gets an entry of its own at the end, otherwise no button would
    // be checked while it is in force.
    if (isCustomHostSelected())
        add(QStringLiteral("custom \u2014 ") + m_selection, m_selection);
}

QString ForcedHostPanel::activeHost() const
{
    // A forced host wins. Otherwise the first ranked region decides, and the configured default
    // region stands in while the ranking is empty.
    if (!m_selection.isEmpty())
        return m_selection;
    const QStringList ranked = m_k4.orderedRegionIDs();
    const QString region = ranked.isEmpty() ? m_k4.regionConfig().defaultRegion : ranked.first();
    return m_k4.host(region);
}

QStringList ForcedHostPanel::choiceTitles() const
{
    QStringList titles;
    // The group returns its buttons in the order they were added, which is the order on screen.
    for (QAbstractButton* button : m_choices->buttons())
        titles.append(button->text());
    return titles;
}

QString ForcedHostPanel::checkedChoice() const
{
    QAbstractButton* checked = m_choices->checkedButton();
    return checked ? checked->text() : QString();
}

void ForcedHostPanel::showState()
{
    m_force->setEnabled(!m_customHost.trimmed().isEmpty());
    m_active->setText(QStringLiteral("Active host: ") + activeHost());
    m_feedbackLabel->setText(m_feedback);
}

} // namespace velm
