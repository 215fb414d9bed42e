/*
 * Builds dialogs, cards and buttons from made-up data, puts them into fixed states and hands each
 * to the caller's function with a component name and a state name. One entry point runs six
 * independent groups in turn, and they share no widgets. The widgets are locals of these
 * functions, so the callback has to finish with a widget before it returns. Where a state depends
 * on an animation, the code runs the event loop for a bounded time before the picture is taken.
 */
#include "DialogsGallery.h"

#include "catalog/ModelManager.h"
#include "ui/dialogs/ModeCardActionButton.h"
#include "ui/dialogs/ModelUpdateConfirmation.h"
#include "ui/dialogs/PageActionButton.h"
#include "ui/dialogs/SectionLabel.h"
#include "ui/dialogs/SpeakerEditorModal.h"
#include "ui/dialogs/SuggestedModeCard.h"
#include "ui/dialogs/WarningCardEffect.h"
#include "ui/dialogs/WarningModalOverlay.h"
#include "ui/dialogs/WarningModalView.h"
#include "ui/dialogs/WarningState.h"
#include "ui/dialogs/WhatsNewSection.h"
#include "ui/text/PlainInputField.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace velm::gallery {

namespace {

// Logical pixels on each side, so a card 400 wide gets a stage 448 wide.
constexpr int kMargin = 24;

/// A card on a plain stage, with room around it.
class CardStage : public QWidget {
public:
    explicit CardStage(const WarningConfig& config)
    {
        // The stage is the card's parent and deletes it. The card's size is read straight after
        // construction and only once, so a card that grew later would be cut by the stage.
        m_card = new WarningModalView(config, false, this);
        resize(m_card->width() + 2 * kMargin, m_card->height() + 2 * kMargin);
        m_card->move(kMargin, kMargin);
    }

private:
    WarningModalView* m_card;
};

// Sets just the id and the three presentation fields; the rest of the update keeps its defaults.
// The braces fill the presentation by position, so their order must match its declaration.
ModeUpdate update(const QString& id, const QString& modelID, const QString& title, const QString& description)
{
    ModeUpdate value;
    value.id = id;
    value.presentation = {modelID, title, description};
    return value;
}

void shootWarningCards(const DialogShootFunction& shoot)
{
    const struct {
        const char* state;
        WarningConfig config;
    } cards[] = {
        {"lid-closed", WarningConfig::lidClosed()},
        {"accessibility-required", WarningConfig::accessibilityRequired()},
        {"claude-code-installed", WarningConfig::claudeCodePluginInstalled()},
        {"opencode-installed", WarningConfig::openCodePluginInstalled()},
        {"codex-installed", WarningConfig::codexPluginInstalled()},
        {"pi-installed", WarningConfig::piExtensionInstalled()},
        {"grok-installed", WarningConfig::grokPluginInstalled()},
        {"deepseek-installed", WarningConfig::deepSeekHarnessInstalled()},
        {"agent-installed", WarningConfig::agentPluginInstalled()},
        {"no-compatible-modes", WarningConfig::noCompatibleModes()},
        {"disable-agent-claude", WarningConfig::disableAgentForSession(QStringLiteral("claude-code"))},
        {"disable-agent-other", WarningConfig::disableAgentForSession(QStringLiteral("codex"))},
        {"delete-model", WarningConfig::deleteModelConfirmation(QStringLiteral("Whisper Base"))},
        {"use-in-all-modes",
         WarningConfig::useInAllModes(QStringLiteral("K4-mini"), "Every mode will use this model from now on.")},
        {"one-logo", modelUpdateConfirmation(
                         {update(QStringLiteral("u1"), QStringLiteral("k4-mini"), QStringLiteral("K4-mini is faster"),
                                 QStringLiteral("Update your modes to the new K4-mini."))})},
        {"three-logos", modelUpdateConfirmation({
                            update(QStringLiteral("u1"), QStringLiteral("k4-mini"), QStringLiteral("a"),
                                   QStringLiteral("K4-mini answers faster.")),
                            update(QStringLiteral("u2"), QStringLiteral("cohere-transcribe-q4"), QStringLiteral("b"),
                                   QStringLiteral("Cohere Transcribe is more accurate.")),
                            update(QStringLiteral("u3"), QStringLiteral("no-such-model"), QStringLiteral("c"),
                                   QStringLiteral("An unknown model shows the product's own logo.")),
                        })},
    };
    // A fresh stage for each entry keeps one card's state out of the next picture.
    for (const auto& card : cards) {
        CardStage stage(card.config);
        shoot(QStringLiteral("warning-card"), QString::fromLatin1(card.state), stage);
    }
    // Starts from a built-in warning and replaces only the title and message, so the buttons and
    // icon stay realistic. The sentence below ends in a space, which keeps its four copies apart.
    WarningConfig longMessage = WarningConfig::noCompatibleModes();
    longMessage.title = QStringLiteral("A long title that needs more than one line to fit in the card");
    longMessage.message =
        QString(QStringLiteral("This message goes on and on so that the card grows taller instead of cutting it. "))
            .repeated(4);
    CardStage stage(longMessage);
    shoot(QStringLiteral("warning-card"), QStringLiteral("long-message"), stage);
}

// Pictures the overlay over a plausible page: first settled, then frozen halfway through its
// entrance.
void shootOverlay(const DialogShootFunction& shoot)
{
    QWidget window;
    window.resize(750, 500);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(24, 24, 24, 24);
    auto* heading = new QLabel(QStringLiteral("Model library"), &window);
    QFont font = heading->font();
    font.setPixelSize(20);
    font.setBold(true);
    heading->setFont(font);
    column->addWidget(heading);
    for (const char* name : {"Whisper Base", "K4-mini", "Cohere Transcribe", "Parakeet"}) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QString::fromLatin1(name), &window));
        row->addStretch();
        row->addWidget(new ModeCardActionButton(QStringLiteral("Delete"), false, false, &window));
        column->addLayout(row);
    }
    column->addStretch();
    window.show();
    WarningState state(nullptr);
    // Declared after the window and the state it is given, so it is destroyed before both of them.
    WarningModalOverlay overlay(&window, state);
    state.present(WarningConfig::deleteModelConfirmation(QStringLiteral("K4-mini")), false, {}, {});
    // Runs the event loop until the entrance has finished, for at most 2000 ms. On a timeout
    // neither overlay picture is taken, and the caller finds them absent from its results.
    if (!QTest::qWaitFor([&] { return overlay.shownAmount() >= 1; }, 2000))
        return;
    shoot(QStringLiteral("warning-overlay"), QStringLiteral("shown"), window);
    // Halfway through the entrance: faded, a little smaller and soft.
    if (auto* effect = static_cast<WarningCardEffect*>(overlay.card()->graphicsEffect())) {
        // A disabled graphics effect leaves its widget drawn plainly, so the effect must be on for
        // the halfway value to show.
        effect->setEnabled(true);
        effect->setShown(0.5);
        shoot(QStringLiteral("warning-overlay"), QStringLiteral("entering"), window);
        // Back to fully shown, so that the dismissal starts from the settled state.
        effect->setShown(1);
    }
    state.dismiss();
    // Keeps the event loop running a little past the exit time, while the window, state and
    // overlay still exist.
    QTest::qWait(WarningModalOverlay::kExitMs + 60);
}

void shootSpeakerEditor(const DialogShootFunction& shoot)
{
    QWidget owner;
    owner.resize(600, 500);
    // Three speakers, 0 to 2: the first has a name of its own, the second has one that reads like
    // a default, and the third has no entry.
    SpeakerEditorModal modal({{QStringLiteral("Ann"), 0}, {QStringLiteral("Speaker 2"), 1}}, {0, 1, 2}, {0, 1, 2},
                             &owner);
    modal.loadStoredNames();
    // Sized after the names are loaded, so the size reflects the filled fields.
    modal.adjustSize();
    shoot(QStringLiteral("speaker-editor"), QStringLiteral("stored-default-empty"), modal);
}

void shootOfferCard(const DialogShootFunction& shoot)
{
    const SuggestedMode& offer = SuggestedMode::fullyOffline();
    QList<Model> models;
    // Collects the language model first and then the voice model, at most one match for each ID.
    // An ID the catalogue lacks is skipped, so the list may hold fewer than two.
    for (const QString& id : {offer.languageModelID, offer.voiceModelID})
        for (const Model& model : ModelManager::allBuiltInModels())
            if (model.id == id) {
                models.append(model);
                break;
            }
    // Takes the logos by value, so each card gets its own list. The height is taken from the size
    // hint before the caller changes the card's state; the setters used later are not followed by
    // another resize here.
    const auto make = [&](QList<Model> logos) {
        auto card = std::make_unique<SuggestedModeCard>(offer, std::move(logos));
        card->resize(420, card->sizeHint().height());
        return card;
    };
    auto rest = make(models);
    shoot(QStringLiteral("offer-card"), QStringLiteral("rest"), *rest);
    auto installing = make(models);
    installing->setDownloadingModelIDs({offer.languageModelID, offer.voiceModelID});
    installing->setInstalling(true);
    // Different fractions for the two models, so the picture shows progress that is uneven.
    installing->setProgress(offer.languageModelID, 0.35);
    installing->setProgress(offer.voiceModelID, 0.8);
    // Lets timers and animations started by the setters advance before the picture.
    QTest::qWait(400);
    shoot(QStringLiteral("offer-card"), QStringLiteral("installing"), *installing);
    auto failed = make(models);
    failed->setDownloadFailed(true);
    shoot(QStringLiteral("offer-card"), QStringLiteral("failed"), *failed);
    auto noLogos = make({});
    shoot(QStringLiteral("offer-card"), QStringLiteral("no-logos"), *noLogos);
}

void shootWhatsNew(const DialogShootFunction& shoot)
{
    // Takes the first three items, or fewer if the list is shorter.
    QList<WhatsNewItem> items = WhatsNewItem::all().mid(0, 3);
    WhatsNewSection section({}, items, QStringLiteral("en"));
    section.resize(420, section.sizeHint().height());
    shoot(QStringLiteral("whats-new"), QStringLiteral("rest"), section);
}

/// A button laid out on its own, optionally with the pointer over it.
template <typename Button>
void shootButton(const DialogShootFunction& shoot, const QString& state, Button& button, bool hovered = false)
{
    QWidget stage;
    // The stage only borrows the button, which belongs to the caller. Parenting comes before the
    // size hint because a child can inherit its font and style from its parent.
    button.setParent(&stage);
    button.move(8, 8);
    button.resize(button.sizeHint());
    // Eight pixels on each side: a button of 60 by 24 gets a stage of 76 by 40.
    stage.resize(button.width() + 16, button.height() + 16);
    if (hovered) {
        stage.show();
        // No real pointer is involved; the enter event is delivered directly, at a point just
        // inside the button. The wait afterwards gives a hover animation time to run.
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QApplication::sendEvent(&button, &enter);
        QTest::qWait(200);
    }
    shoot(QStringLiteral("action-button"), state, stage);
    // Must happen before the stage goes out of scope. A parent deletes its children, and this
    // button is a local variable of the caller, which would then be destroyed twice.
    button.setParent(nullptr);
}

void shootActionButtons(const DialogShootFunction& shoot)
{
    ModeCardActionButton rest(QStringLiteral("Edit"), false, false);
    shootButton(shoot, QStringLiteral("mode-card-rest"), rest);
    ModeCardActionButton hovered(QStringLiteral("Edit"), false, false);
    shootButton(shoot, QStringLiteral("mode-card-hovered"), hovered, true);
    ModeCardActionButton prominent(QStringLiteral("Try now"), false, true);
    shootButton(shoot, QStringLiteral("mode-card-prominent"), prominent);
    // The same prominent button as above with the first flag switched on, so the two pictures
    // differ only in being disabled.
    ModeCardActionButton disabled(QStringLiteral("Try now"), true, true);
    shootButton(shoot, QStringLiteral("mode-card-disabled"), disabled);
    // This local hides the helper function of the same name for the rest of the function.
    ModeUpdateAvailableButton update(QStringLiteral("Update model"), QStringLiteral("Updating…"), false);
    shootButton(shoot, QStringLiteral("update-rest"), update);
    ModeUpdateAvailableButton applying(QStringLiteral("Update model"), QStringLiteral("Updating…"), true);
    shootButton(shoot, QStringLiteral("update-applying"), applying);
    PageActionButton page(QStringLiteral("Export"), QStringLiteral("xmark"));
    shootButton(shoot, QStringLiteral("page-rest"), page);
    PageActionButton pageHovered(QStringLiteral("Export"), QStringLiteral("xmark"));
    shootButton(shoot, QStringLiteral("page-hovered"), pageHovered, true);
    PageActionButton pagePlain(QStringLiteral("New meeting"), std::nullopt);
    shootButton(shoot, QStringLiteral("page-without-symbol"), pagePlain);
    PageActionButton pageDisabled(QStringLiteral("Export"), QStringLiteral("xmark"));
    // This button is disabled through the ordinary widget property, not through a constructor flag
    // as the mode card button is.
    pageDisabled.setEnabled(false);
    shootButton(shoot, QStringLiteral("page-disabled"), pageDisabled);
    // Not a button, but the template needs only ordinary widget calls. Its picture is therefore
    // filed under the action button component too.
    SectionLabel label(QStringLiteral("Yesterday"));
    shootButton(shoot, QStringLiteral("section-label"), label);
}

} // namespace

// The scheme is not applied here, so the pictures show the appearance already in force when this
// is called.
void shootDialogs(const DialogShootFunction& shoot, ColorScheme)
{
    shootWarningCards(shoot);
    shootOverlay(shoot);
    shootSpeakerEditor(shoot);
    shootOfferCard(shoot);
    shootWhatsNew(shoot);
    shootActionButtons(shoot);
}

} // namespace velm::gallery
