/*
 * Shows one page at a time for the state held by the preparation object, which the step owns as a
 * child and which decides what happens to the models. Its stateChanged runs rebuild(), which makes
 * a status, choice or practice page, swaps it in and emits the step's own stateChanged; its
 * progressChanged only updates the logos in place. Button presses lead back to the preparation or
 * out through the completion and back callbacks, either of which may be empty. Once the practice
 * is shown, later state changes no longer replace it.
 */
#include "ui/onboarding/flow/OnboardingDictationSetup.h"

#include "ui/content/ModelDownloadProgressLogo.h"
#include "ui/onboarding/flow/DictationPage.h"
#include "ui/onboarding/flow/OnboardingPageLayout.h"
#include "ui/onboarding/kit/OnboardingContinueButton.h"
#include "ui/onboarding/kit/OnboardingSecondaryButton.h"
#include "ui/onboarding/kit/OnboardingStepEntrance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace velm {

OnboardingDictationSetup::OnboardingDictationSetup(const OnboardingServices& services, std::function<void()> onComplete,
                                                   std::function<void()> onBack, QWidget* parent)
    : WidgetBase(parent), m_services(services), m_onComplete(std::move(onComplete)), m_onBack(std::move(onBack)),
      m_preparation(new OnboardingDictationPreparation(services.dictationSetup, this))
{
    setObjectName(QStringLiteral("OnboardingDictationSetup"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Connected before start(), so a state change emitted while start() runs already builds its
    // page.
    connect(m_preparation, &OnboardingDictationPreparation::stateChanged, this, &OnboardingDictationSetup::rebuild);
    connect(m_preparation, &OnboardingDictationPreparation::progressChanged, this,
            &OnboardingDictationSetup::refreshProgress);
    m_preparation->start();
    // The state begins as `preparing`, so start() can return without a change to report; the first
    // page is then built here.
    if (!m_content)
        rebuild();
}

// The preparation, a child, stops the local downloads as it goes.
OnboardingDictationSetup::~OnboardingDictationSetup() = default;

// Logos die with their status page, so entries that have turned null are left out. The list is
// empty unless a download page is showing.
QList<ModelDownloadProgressLogo*> OnboardingDictationSetup::downloadLogos() const
{
    QList<ModelDownloadProgressLogo*> logos;
    for (const auto& logo : m_logos)
        if (logo)
            logos.append(logo.data());
    return logos;
}

void OnboardingDictationSetup::back()
{
    // Done before the callback, which hands control to the owner; nothing of this object is used
    // after that.
    m_preparation->cancelLocalDownloads();
    if (m_onBack)
        m_onBack();
}

// Nothing checks for an unchanged state: a second `failed` in a row gets a fresh page too, so
// whatever a page holds, such as the choice page's first press, is lost on a rebuild.
void OnboardingDictationSetup::rebuild()
{
    // The practice is never rebuilt: once ready the step stays on it.
    if (m_content && m_content == m_practice.data())
        return;
    // The focus is looked up while the old page still holds it. If it was elsewhere in the window,
    // it is left there.
    QPointer<QWidget> previous = m_content;
    QWidget* const focus = window()->focusWidget();
    const bool hadFocus = previous && focus && previous->isAncestorOf(focus);
    // These logos belong to the old page; refreshProgress() must not pair them with the models of
    // a later one.
    m_logos.clear();
    QWidget* page = nullptr;
    switch (state()) {
    case State::ready: page = makePractice(); break;
    case State::speechEngineChoice: page = makeChoicePage(); break;
    // Covers preparing, downloading, blocked and failed.
    default: page = makeStatusPage(); break;
    }
    m_content = page;
    layout()->addWidget(page);
    page->show();
    // The new page takes the keyboard before the old one goes: hidden with
    // the focus, the old one would hand it to nothing.
    if (hadFocus)
        OnboardingPageLayout::focusStart(page);
    if (previous) {
        // Hiding takes the old page out of the layout at once. Deletion waits for the event loop,
        // because a click on one of its own buttons may have led here and that button is still in
        // use.
        previous->hide();
        previous->deleteLater();
    }
    // Sent last, so that listeners find the new page in place.
    emit stateChanged();
}

void OnboardingDictationSetup::addBackButton(QWidget* page, QVBoxLayout* column)
{
    auto* backButton = new OnboardingSecondaryButton(tr("Back"), page);
    backButton->setObjectName(QStringLiteral("back"));
    column->addWidget(backButton, 0, Qt::AlignHCenter);
    connect(backButton, &QAbstractButton::clicked, this, &OnboardingDictationSetup::back);
}

// The title and Back are common to the four states, and the switch fills the space between.
// m_title and m_body follow the latest status page and turn null when it is deleted; `preparing`
// has no body text.
QWidget* OnboardingDictationSetup::makeStatusPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("setupStatus"));
    auto* column = OnboardingPageLayout::column(page, 0);
    column->setSpacing(20);
    column->addStretch(1);

    const State current = state();
    QString titleText = tr("Preparing dictation");
    if (current == State::blocked)
        titleText = tr("Local processing is required");
    else if (current == State::failed)
        titleText = tr("Download failed");
    auto* title = new QLabel(titleText, page);
    title->setObjectName(QStringLiteral("setupTitle"));
    QFont font = title->font();
    font.setPixelSize(20);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    m_title = title;
    OnboardingStepEntrance::stepEntrance(title, 0);

    auto addBody = [&](const QString& text) {
        auto* body = OnboardingPageLayout::note(text, 13, page);
        body->setObjectName(QStringLiteral("setupBody"));
        column->addWidget(body);
        m_body = body;
    };
    auto addButton = [&](const QString& text, const char* name, std::function<void()> action) {
        auto* button = new OnboardingContinueButton(m_services.knobs, text, page);
        button->setObjectName(QString::fromLatin1(name));
        button->setBoostsAurora(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        column->addWidget(button);
        connect(button, &QAbstractButton::clicked, this, std::move(action));
    };

    switch (current) {
    // Trying again is not offered here: the user either completes the onboarding without the
    // practice or goes back.
    case State::blocked:
        addBody(tr("Your organization requires local processing, which needs local models that this computer "
                   "cannot run. You can skip practice and finish setup."));
        addButton(tr("Continue"), "continueWithoutPractice", [this] {
            if (m_onComplete)
                m_onComplete();
        });
        break;
    case State::failed:
        addBody(tr("The local models could not be downloaded. Check your connection and try again."));
        addButton(tr("Try again"), "tryAgain", [this] { m_preparation->retry(); });
        break;
    case State::downloading: {
        // One read of the list feeds both the text and the row. Models named A and B give "A, B"
        // and two logos in that order, and refreshProgress() relies on the order.
        const QList<Model> models = m_preparation->downloadList();
        QStringList names;
        for (const Model& model : models)
            names.append(model.name);
        addBody(tr("Downloading %1 for this computer.").arg(names.join(QStringLiteral(", "))));
        auto* row = new QWidget(page);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(16);
        rowLayout->addStretch(1);
        for (const Model& model : models) {
            auto* logo =
                new ModelDownloadProgressLogo(model, m_preparation->downloadStatus(model), true, false, 96, 24, row);
            rowLayout->addWidget(logo);
            m_logos.append(logo);
        }
        rowLayout->addStretch(1);
        column->addWidget(row);
        break;
    }
    default: {
        auto* indicator = new QProgressBar(page);
        indicator->setObjectName(QStringLiteral("preparingIndicator"));
        // An equal minimum and maximum turn the bar into a busy indicator, as there is no progress
        // to show yet.
        indicator->setRange(0, 0);
        indicator->setTextVisible(false);
        indicator->setFixedSize(160, 6);
        column->addWidget(indicator, 0, Qt::AlignHCenter);
        break;
    }
    }
    column->addStretch(1);
    addBackButton(page, column);
    return page;
}

QWidget* OnboardingDictationSetup::makeChoicePage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("speechEngineChoice"));
    // The extra 10 makes the top margin 28 + 10 = 38 pixels; the other sides keep 28.
    auto* column = OnboardingPageLayout::column(page, 10);
    auto* heading =
        OnboardingPageLayout::heading(tr("Choose how Velmorandine turns your speech into text."), 340, page);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    OnboardingStepEntrance::stepEntrance(heading, 0);
    column->addSpacing(6);
    auto* detail = OnboardingPageLayout::noteOverGlow(
        tr("Use a cloud provider with your own key, or an OpenAI-compatible endpoint such as a local server."), 12,
        page);
    detail->setObjectName(QStringLiteral("speechEngineChoiceDetail"));
    column->addWidget(detail);
    column->addSpacing(12);
    QWidget* form = nullptr;
    if (m_services.speechEngineChoice) {
        // Taken before the form exists, so a model it saves is missing from the list. With "a"
        // listed now and "a", "b" after saving, "b" is the one adopted.
        const QStringList before = m_preparation->voiceModelIDs();
        QPointer<OnboardingDictationPreparation> preparation(m_preparation);
        form = m_services.speechEngineChoice(page, [preparation, before] {
            // After the form's own signal has returned: the form goes away.
            QMetaObject::invokeMethod(
                preparation,
                [preparation, before] {
                    if (preparation)
                        preparation->adoptSavedVoiceModel(before);
                },
                Qt::QueuedConnection);
        });
    }
    if (form) {
        // The form scrolls its own fields above its footer: it gets the room
        // left, and another scroller around it would cut its last row.
        // The step's backdrop shows through it.
        form->setAutoFillBackground(false);
        column->addWidget(form, 1);
    } else {
        // Without a factory, or when it returns null, the stretch takes the form's room and keeps
        // the buttons at the bottom.
        column->addStretch(1);
    }
    column->addSpacing(12);
    // Leaving here leaves the user with no engine: the first press says what
    // that means and where to choose one later, the second one goes on.
    auto* consequence = OnboardingPageLayout::note(
        tr("Dictation will not work until you choose a speech engine. You can choose one later in Settings "
           "\u2192 Models library."),
        12, page);
    consequence->setObjectName(QStringLiteral("noEngineConsequence"));
    consequence->hide();
    column->addWidget(consequence);
    auto* finish = new OnboardingContinueButton(m_services.knobs, tr("Continue without an engine"), page);
    finish->setObjectName(QStringLiteral("continueWithoutPractice"));
    finish->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(finish);
    connect(finish, &QAbstractButton::clicked, this, [this, consequence, finish] {
        // isHidden() reads the label's own flag, which makes it the memory of the first press.
        // isVisible() would also depend on the page and window being shown.
        if (consequence->isHidden()) {
            consequence->show();
            finish->setTitle(tr("Continue anyway"));
            return;
        }
        if (m_onComplete)
            m_onComplete();
    });
    column->addSpacing(10);
    addBackButton(page, column);
    m_choice = page;
    return page;
}

// Setting m_practice is what makes rebuild() return early from then on. Unlike the other pages,
// this one gets no Back button from the step.
QWidget* OnboardingDictationSetup::makePractice()
{
    auto* practice = new DictationPage(m_services, m_onComplete, this);
    m_practice = practice;
    return practice;
}

void OnboardingDictationSetup::refreshProgress()
{
    const QList<Model> models = m_preparation->downloadList();
    // Logos and models are paired by position. The list is read anew and may have become shorter,
    // so both sizes bound the loop: two logos and one model update only the first logo.
    for (int index = 0; index < m_logos.size() && index < models.size(); ++index)
        if (m_logos[index])
            m_logos[index]->setProgress(m_preparation->downloadStatus(models[index]));
}

} // namespace velm
