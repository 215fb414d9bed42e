/*
 * Decides when the Fn warning row is visible and carries out its remedy. The constructor builds
 * the row and connects its triggers; shortcut changes, activation of the application and the end
 * of a button click all lead to recheck(). No result is cached: shouldShow() asks both
 * collaborators afresh. They are held by reference, so they must outlive the row.
 */
#include "ui/settings/GlobeKeyActionTip.h"

#include "input/GlobeKeyActions.h"
#include "input/ShortcutManager.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/SecondaryButtonStyle.h"
#include "ui/kit/SymbolIcons.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

// Shared by the triangle and, at 12% opacity, by the row's background.
const QColor kOrange(255, 149, 0);

/// The orange warning triangle.
class WarningSymbol final : public WidgetBase {
public:
    explicit WarningSymbol(QWidget* parent) : WidgetBase(parent) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolIcons::paint(painter, QRectF(rect()), QStringLiteral("exclamationmark.triangle.fill"), kOrange);
    }
};

} // namespace

GlobeKeyActionTip::GlobeKeyActionTip(ShortcutManager& shortcuts, GlobeKeyActions& globeKey, QWidget* parent)
    : WidgetBase(parent), m_shortcuts(shortcuts), m_globeKey(globeKey)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(new WarningSymbol(this), 0, Qt::AlignVCenter);
    m_text = new QLabel(tr("Fn also triggers a key action of the desktop, which can take focus and stop dictation "
                           "from pasting."),
                        this);
    m_text->setWordWrap(true);
    QFont textFont = m_text->font();
    textFont.setPixelSize(12);
    m_text->setFont(textFont);
    row->addWidget(m_text, 1);
    row->addSpacing(8);
    m_button = new QPushButton(tr("Set Fn key to Do Nothing"), this);
    QFont buttonFont = m_button->font();
    buttonFont.setPixelSize(11);
    m_button->setFont(buttonFont);
    SecondaryButtonStyle::apply(m_button);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    setAccessibleName(tr("Fn key warning"));

    connect(m_button, &QPushButton::clicked, this, &GlobeKeyActionTip::setKeyToDoNothing);
    connect(&m_shortcuts, &ShortcutManager::shortcutsChanged, this, &GlobeKeyActionTip::recheck);
    // A change made in the desktop's settings shows once the user comes back.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            recheck();
    });
    // Sets the initial visibility, since none of the connected signals has to fire at start-up.
    recheck();
}

bool GlobeKeyActionTip::shouldShow() const
{
    const auto& all = m_shortcuts.shortcuts();
    // With no shortcuts at all, any_of gives false and the row stays hidden.
    const bool usesFn = std::any_of(all.begin(), all.end(), [](const VLKeyboardShortcut& shortcut) {
        return shortcut.carbonKeyCode == kFnKeyCode;
    });
    return usesFn && m_globeKey.keyRunsAnAction();
}

void GlobeKeyActionTip::recheck()
{
    // On a row without a parent, showing it would open a window of its own, so give it a parent.
    setVisible(shouldShow());
}

void GlobeKeyActionTip::setKeyToDoNothing()
{
    // A reported success is not enough: the key is read again, and the keyboard settings open if
    // it still runs an action. When the call itself fails, the settings open without that second
    // read.
    if (!m_globeKey.setKeyToDoNothing() || m_globeKey.keyRunsAnAction())
        m_globeKey.openKeyboardSettings();
    // Hides the row at once if the change took. If the settings were opened instead, the row stays
    // until a later trigger finds the action gone.
    recheck();
}

void GlobeKeyActionTip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = kOrange;
    fill.setAlphaF(0.12f);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 8), fill);
}

} // namespace velm
