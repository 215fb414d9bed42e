// The model picker and the preset picker in the gallery, over a model source
// whose progress the gallery sets and the real settings manager on a
// throw-away folder.
#include "ModelPickerViewsGallery.h"

#include "modes/SettingsManager.h"
#include "ui/kit/TooltipPanel.h"
#include "ui/modelpickers/ModelPickerCards.h"
#include "ui/modelpickers/ModelPickerPanelView.h"
#include "ui/modelpickers/ModelPickerSource.h"
#include "ui/modelpickers/VelmoModelPicker.h"
#include "ui/modelpickers/VelmoPresetPicker.h"
#include "ui/panel/Panel.h"
#include "ui/pickers/VelmoPickerPanel.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QHash>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace velm::gallery {

namespace {

// Draws the model picker and the preset picker as buttons, open panels and hover cards. The model
// picker reads download progress from a table and its favourites from a real settings manager on a
// temporary folder, both filled before the picker is built. One picker is then led through its
// selections, panel, hover and searches, so each picture starts from the state the one before
// left. The preset picker needs only a notification center and gets its own window.
class GallerySource final : public ModelPickerSource {
public:
    double downloadStatus(const Model& model) const override { return progress.value(model.id, 0); }
    // Ready means exactly 1.0. The exact comparison holds because the table is filled with
    // literals, not sums. An id that is not in the table counts as 0, not downloaded.
    bool isModelReady(const Model& model) const override { return progress.value(model.id, 0) == 1.0; }
    bool isKnownModel(const Model&) const override { return true; }
    void startDownload(const Model&) override {}
    void cancelDownload(const Model&) override {}
    void deleteDownloadedModel(const Model&) override {}
    void deleteModelConfiguration(const Model&) override {}
    QHash<QString, double> progress;
};

// Looks the one provider text up for both provider and format; a model that needs them to differ
// has to change the field afterwards, as the custom one does.
Model model(const QString& id, const QString& name, EngineType engine, const QString& provider, int speed, int accuracy,
            const QString& size, const QString& language = QStringLiteral("all"))
{
    Model m;
    m.id = id;
    m.name = name;
    m.engine = engine;
    // Cloud models show their service, local ones their maker.
    m.provider = IntelligenceProvider::provider(provider);
    m.format = IntelligenceProvider::provider(provider);
    m.speed = speed;
    m.accuracy = accuracy;
    m.size = size;
    m.language = language;
    return m;
}

// Builds a new list on each call, so the picker and the hover cards work on separate but equal
// models. The ids are what ties them to the progress table and the favourites.
QList<Model> galleryModels()
{
    Model cloud = model("velmo-cloud", "Velmo Cloud", EngineType::cloud, "velmorandine", 9, 9, "");
    cloud.description = QStringLiteral("Fast and accurate, in every language we support.");
    Model turbo = model("whisper-turbo", "Whisper Large v3 Turbo", EngineType::ggml, "openai", 6, 8, "1.6 GB");
    turbo.description = QStringLiteral("Runs on this computer; good with accents and noise.");
    Model small = model("whisper-small-en", "Whisper Small", EngineType::ggml, "openai", 8, 6, "466 MB", "en");
    Model parakeet = model("parakeet", "Parakeet TDT", EngineType::ggml, "nvidia", 10, 7, "0 kB");
    parakeet.isNew = true;
    Model medium = model("whisper-medium", "Whisper Medium", EngineType::ggml, "openai", 5, 7, "1.5 GB");
    // The tags in the name show how the picker draws markup in a model's name.
    Model custom = model("my-server", "My Server <b>v2</b>", EngineType::cloud, "custom", 5, 5, "");
    // Replaces only the provider; the format keeps what the helper looked up.
    custom.provider = IntelligenceProvider::custom();
    Model deepgram = model("nova", "Nova 3", EngineType::cloud, "deepgram", 9, 8, "");
    return {cloud, turbo, small, parakeet, medium, custom, deepgram};
}

// The order of the members matters: the folders need the defaults and the temporary paths, and the
// settings need the notifications and the folders. The window comes after them all, so it is
// destroyed first and takes the picker with it while the source and settings still live.
struct PickerScene {
    QTemporaryDir temp;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    AppFolders folders{defaults,
                       SystemFolders{temp.filePath(QStringLiteral("home")), temp.filePath(QStringLiteral("docs")),
                                     temp.filePath(QStringLiteral("data"))}};
    NotificationCenter notifications;
    SettingsManager settings{SettingsManager::Dependencies{notifications, folders}};
    GallerySource source;
    QWidget window;
    // Owned by the window, which is its parent; do not delete it here.
    VelmoModelPicker* picker = nullptr;

    PickerScene()
    {
        // One model is half downloaded and two are installed. Whisper Medium is left out on
        // purpose of contrast: its missing entry reads as 0.
        source.progress = {{"whisper-turbo", 0.5}, {"whisper-small-en", 1.0}, {"parakeet", 1.0}};
        Settings values = settings.activeSettings();
        values.favoriteModelIDs = {QStringLiteral("velmo-cloud"), QStringLiteral("whisper-small-en")};
        // The active settings are read, changed and put back whole, so only the favourites differ
        // from what the manager started with.
        settings.setActiveSettings(values);
        VelmoModelPicker::Options options;
        options.id = QStringLiteral("VelmoModelPicker-gallery-voiceModel");
        options.models = galleryModels();
        options.showsFavorites = true;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(16, 12, 16, 12);
        picker = new VelmoModelPicker({source, settings, notifications}, options, QString(), &window);
        layout->addWidget(picker);
        window.show();
    }
};

// The order of the steps counts, since the selection stays from shot to shot: the panel opens with
// the installed Whisper Small selected.
void shootModelPicker(const ModelPickersShootFunction& shoot)
{
    PickerScene scene;
    VelmoModelPicker& picker = *scene.picker;
    picker.setSelection(QStringLiteral("velmo-cloud"));
    shoot(QStringLiteral("model-picker-button"), QStringLiteral("cloud-selected"), scene.window);
    picker.setSelection(QStringLiteral("whisper-turbo"));
    shoot(QStringLiteral("model-picker-button"), QStringLiteral("downloading"), scene.window);
    picker.setSelection(QString());
    shoot(QStringLiteral("model-picker-button"), QStringLiteral("no-selection"), scene.window);

    picker.setSelection(QStringLiteral("whisper-small-en"));
    picker.openPanel();
    ModelPickerPanelView* view = picker.panelView();
    Panel* panel = picker.panel();
    // Leaves the whole function, so without a panel the hover cards and the delete card are not
    // drawn either.
    if (!view || !panel)
        return;
    // Lets the events queued by opening the panel run, so its rows are laid out before the shot
    // and before rowRect() is asked.
    QApplication::processEvents();
    shoot(QStringLiteral("model-picker-panel"), QStringLiteral("sections"), *view);
    // The installed Parakeet row under the pointer: its remove button and star show.
    if (const auto row = view->rowRect(QStringLiteral("parakeet"))) {
        // A point 40 in from the row's left edge at half its height: a row at (0, 100) that is 36
        // high is hovered at (40, 118).
        view->hoverAt(row->topLeft() + QPointF(40, row->height() / 2));
        view->setSearchText(QString());
        shoot(QStringLiteral("model-picker-panel"), QStringLiteral("installed-hovered"), *view);
    }
    // Ends the hover first, so that it does not show in the search pictures.
    view->hoverEnded();
    view->setSearchText(QStringLiteral("zzz"));
    shoot(QStringLiteral("model-picker-panel"), QStringLiteral("search-no-match"), *view);
    // Three of the seven names contain this word, Turbo, Small and Medium; none contains the one
    // before.
    view->setSearchText(QStringLiteral("whisper"));
    shoot(QStringLiteral("model-picker-panel"), QStringLiteral("search-whisper"), *view);
    picker.closePanel();

    // Shows one cloud model and one local model, both with a description; the others are passed
    // over.
    for (const Model& shown : galleryModels()) {
        if (shown.id != QStringLiteral("velmo-cloud") && shown.id != QStringLiteral("whisper-turbo"))
            continue;
        TooltipPanel tooltip(QStringLiteral("Gallery"));
        tooltip.setContent(new ModelPickerHoverCard(shown), HoverTooltipPlacement::trailing);
        tooltip.runEntrance(false);
        shoot(QStringLiteral("model-picker-hover-card"), shown.id, tooltip);
    }
    ModelPickerDeleteCard deleteCard;
    deleteCard.show();
    shoot(QStringLiteral("model-picker-delete-card"), QStringLiteral("rest"), deleteCard);
}

void shootPresetPicker(const ModelPickersShootFunction& shoot)
{
    // Declared before the window, so it outlives the picker that the window owns.
    NotificationCenter notifications;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(16, 12, 16, 12);
    VelmoPresetPicker::Options options;
    options.id = QStringLiteral("VelmoPresetPicker-gallery-preset");
    auto* picker = new VelmoPresetPicker({notifications}, options, std::nullopt, &window);
    layout->addWidget(picker);
    window.show();
    shoot(QStringLiteral("preset-picker-button"), QStringLiteral("no-selection"), window);
    picker->setSelection(ModeType::email);
    shoot(QStringLiteral("preset-picker-button"), QStringLiteral("email"), window);

    picker->openPanel();
    // Without a view only this one picture is left out; the panel is still closed and the hover
    // card still drawn.
    if (VelmoPickerPanel* view = picker->panelView()) {
        const QPointF row = view->rowRect(0).center();
        // Qt's mouse events carry the position in the widget and on the screen, so the row's
        // centre is given both ways. No button is held, which makes it a hover and not a drag.
        QMouseEvent move(QEvent::MouseMove, row, view->mapToGlobal(row), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        shoot(QStringLiteral("preset-picker-panel"), QStringLiteral("message-hovered"), *view);
    }
    picker->closePanel();
    TooltipPanel tooltip(QStringLiteral("Gallery"));
    tooltip.setContent(new PresetHoverCard(ModeType::message), HoverTooltipPlacement::trailing);
    tooltip.runEntrance(false);
    shoot(QStringLiteral("preset-picker-hover-card"), QStringLiteral("message"), tooltip);
}

} // namespace

// Each of the two builds its own window and stores, so neither depends on the other having run.
void shootModelAndPresetPickers(const ModelPickersShootFunction& shoot)
{
    shootModelPicker(shoot);
    shootPresetPicker(shoot);
}

} // namespace velm::gallery
