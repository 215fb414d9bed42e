/*
 * Runs the form that adds or edits a model reached with the user's own key or on the local server.
 * The provider picker drives the form: a change resets the test result, may fill in a default
 * model and the stored key, then shows only the fields that provider needs and rechecks whether
 * Save is allowed. Save copies all inputs into one snapshot, hands it to `m_saver`, and
 * `finishSave` turns the outcome into status text and signals. Local server models arrive
 * asynchronously in `m_localModels`, so the layout is worked out again after each listing. The
 * fields must be built before anything reads them.
 */
#include "ui/models/CustomModelFormView.h"
#include "ui/kit/KitFocusRing.h"

#include "catalog/ModelManager.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitColors.h"
#include "ui/models/CustomModelEndpoints.h"
#include "ui/models/ModelLibraryStyle.h"
#include "ui/pickers/PickerRows.h"
#include "ui/pickers/VelmoPicker.h"
#include "ui/text/PlainInputField.h"

#include <QCoroTask>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace velm {

namespace {

// Builds one provider's list with the language models first and the voice models after them. That
// order counts: `defaultModel` takes the first entry of the wanted type, and the first entry of
// the whole list when no type matches.
QList<ModelID> models(std::initializer_list<std::pair<const char*, const char*>> language,
                      std::initializer_list<std::pair<const char*, const char*>> voice = {})
{
    QList<ModelID> list;
    for (const auto& [id, name] : language)
        list.append({QString::fromUtf8(id), QString::fromUtf8(name), ModelType::language});
    for (const auto& [id, name] : voice)
        list.append({QString::fromUtf8(id), QString::fromUtf8(name), ModelType::voice});
    return list;
}

// Milliseconds between opening the local server's link and asking it for its models again.
constexpr auto kStartLocalServerDelayMs = 2000;

} // namespace

// One labelled row of the form. The input has no frame of its own; the layout around it leaves a
// margin, and `paintEvent` draws the rounded box in that margin.
CustomFormTextField::CustomFormTextField(const QString& label, const QString& placeholder, QWidget* parent)
    : WidgetBase(parent), m_label(new QLabel(label, this)), m_input(new PlainInputField(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(library::font(font(), 13));
    m_label->setMinimumWidth(80);
    row->addWidget(m_label);
    row->addStretch(1);
    m_input->setPlaceholderText(placeholder);
    m_input->setAccessibleName(label);
    m_input->setFont(library::font(font(), 13));
    m_input->setFrame(false);
    // The box measures 244 by 31. Taking off the margins of 10 at each side and 6 above and below
    // leaves 224 by 19 for the input. The same 10 and 6 appear in the frame's margins and in
    // `paintEvent`, so the three have to change together.
    m_input->setFixedSize(244 - 20, 31 - 12);
    m_input->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QHBoxLayout;
    frame->setContentsMargins(10, 6, 10, 6);
    frame->addWidget(m_input);
    row->addLayout(frame);
    // The outline is painted by this widget, not by the input, so a focus change in the input has
    // to trigger a repaint here.
    connect(m_input, &PlainInputField::focusedChanged, this, qOverload<>(&QWidget::update));
}

void CustomFormTextField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    // Grows the input's rectangle by the layout margins to get back the full box, then pulls each
    // edge in by half a pixel. A pen one pixel wide is centred on the path, so the inset keeps the
    // line inside the box and on whole pixels.
    const QRectF box = QRectF(m_input->geometry()).adjusted(-10, -6, 10, 6).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(dark ? blackAt(0.12) : whiteAt(0.7));
    const qreal stroke = m_input->isFocused() ? (dark ? 0.2 : 0.15) : 0.1;
    painter.setPen(QPen(dark ? whiteAt(stroke) : blackAt(stroke), 1));
    painter.drawRoundedRect(box, 8, 8);
}

// The models offered without any listing from a server. The lists are function statics, so the
// returned reference stays valid after the call. A provider other than the three named gets the
// empty list.
const QList<ModelID>& CustomModelFormView::builtInModels(const IntelligenceProvider& provider)
{
    static const QList<ModelID> openAI = models({{"gpt-5.5", "GPT-5.5"},
                                                 {"gpt-5.1", "GPT-5.1"},
                                                 {"gpt-5-nano", "GPT-5 nano"},
                                                 {"gpt-5-mini", "GPT-5 mini"},
                                                 {"gpt-5", "GPT-5"},
                                                 {"gpt-4.1-nano", "GPT-4.1 nano"},
                                                 {"gpt-4.1-mini", "GPT-4.1 mini"},
                                                 {"gpt-4.1", "GPT-4.1"},
                                                 {"gpt-4o-mini-2024-07-18", "GPT-4o-mini"},
                                                 {"gpt-4o", "GPT-4o"},
                                                 {"gpt-4-turbo-preview", "GPT-4 Turbo"},
                                                 {"gpt-3.5-turbo", "GPT-3.5 Turbo"}},
                                                {{"whisper-1", "Whisper"},
                                                 {"gpt-4o-transcribe", "GPT-4o Transcribe"},
                                                 {"gpt-4o-mini-transcribe", "GPT-4o Mini Transcribe"}});
    static const QList<ModelID> anthropic = models({{"claude-opus-4-7", "Claude 4.7 Opus"},
                                                    {"claude-opus-4-6", "Claude 4.6 Opus"},
                                                    {"claude-opus-4-1-20250805", "Claude 4.1 Opus"},
                                                    {"claude-opus-4-20250514", "Claude 4 Opus"},
                                                    {"claude-opus-4-5-20251101", "Claude 4.5 Opus"},
                                                    {"claude-sonnet-4-5-20250929", "Claude 4.5 Sonnet"},
                                                    {"claude-sonnet-4-20250514", "Claude 4 Sonnet"},
                                                    {"claude-3-7-sonnet-latest", "Claude 3.7 Sonnet"},
                                                    {"claude-haiku-4-5-20251001", "Claude 4.5 Haiku"},
                                                    {"claude-3-5-haiku-latest", "Claude 3.5 Haiku"},
                                                    {"claude-3-haiku-20240307", "Claude 3 Haiku"},
                                                    {"claude-3-opus-20240229", "Claude 3 Opus"}});
    static const QList<ModelID> groq = models(
        {{"llama-3.3-70b-versatile", "Llama 3.3 70B"},
         {"llama-3.1-8b-instant", "Llama 3.1 8B"},
         {"meta-llama/llama-guard-4-12b", "Llama Guard 4 12B"},
         {"openai/gpt-oss-120b", "GPT-OSS 120B"},
         {"openai/gpt-oss-20b", "GPT-OSS 20B"},
         {"groq/compound", "Groq Compound"},
         {"groq/compound-mini", "Groq Compound Mini"},
         {"meta-llama/llama-4-maverick-17b-128e-instruct", "Llama 4 Maverick 17B"},
         {"meta-llama/llama-4-scout-17b-16e-instruct", "Llama 4 Scout 17B"},
         {"qwen/qwen3-32b", "Qwen 3 32B"},
         {"moonshotai/kimi-k2-instruct-0905", "Kimi K2"}},
        {{"whisper-large-v3", "Groq Whisper Large V3"}, {"whisper-large-v3-turbo", "Groq Whisper Large V3 Turbo"}});
    static const QList<ModelID> none;
    if (provider == IntelligenceProvider::openai())
        return openAI;
    if (provider == IntelligenceProvider::anthropic())
        return anthropic;
    if (provider == IntelligenceProvider::groq())
        return groq;
    return none;
}

// Builds the widgets first and loads values last. Loading a value runs through `setTestPassed`,
// `updateLayout` and `applyColors`, which use the labels, fields, Save button and status line
// without checking for null, so these must all exist by then.
CustomModelFormView::CustomModelFormView(Dependencies dependencies, std::optional<Model> editingModel, QWidget* parent)
    : WidgetBase(parent), m_deps(dependencies), m_editing(std::move(editingModel)),
      m_saver({dependencies.models, dependencies.settings, dependencies.endpoints, dependencies.organizationPolicy})
{
    setObjectName(QStringLiteral("customModelForm"));
    // The fields scroll; the footer with Save and its outcome stays below
    // them, so the button never lies over a field and the outcome is in view.
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("customModelFormScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the viewport. With the horizontal scroll bar off, wider
    // content would otherwise be cut with no way to reach it.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Its fields take Tab and scroll themselves into view; the pane is no stop.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // Room for the focus ring of the trailing controls: the scroller's
    // viewport (and the scroll bar beside it) would cut it.
    column->setContentsMargins(0, 12, KitFocusRing::kOutset, 12);
    column->setSpacing(0);
    whole->addWidget(m_scroll, 1);

    m_title = new QLabel(isEditing() ? tr("Edit AI model") : tr("Bring your own keys"), this);
    m_title->setFont(library::font(font(), 13, QFont::Medium));
    column->addWidget(m_title);
    m_subtitle =
        new QLabel(tr("Configure a model that uses your own API keys to connect directly to frontier models."), this);
    m_subtitle->setWordWrap(true);
    m_subtitle->setFont(library::font(font(), 13));
    m_subtitle->setFixedHeight(52);
    m_subtitle->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_subtitle->setContentsMargins(0, 6, 0, 0);
    column->addWidget(m_subtitle);
    column->addSpacing(24);

    // Makes a row with a caption of fixed width at the left and a stretch after it, so that
    // whatever the caller adds to the returned line sits at the right edge. The caption is stored
    // through the reference because `applyColors` recolours it later.
    const auto rowLayout = [this](QLabel*& label, const QString& text) {
        auto* row = new QWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 12);
        line->setSpacing(12);
        label = new QLabel(text, row);
        label->setFont(library::font(font(), 13));
        label->setFixedWidth(60);
        line->addWidget(label);
        line->addStretch(1);
        return std::pair{row, line};
    };

    auto [providerRow, providerLine] = rowLayout(m_providerLabel, tr("Provider"));
    QVariantList providerOptions;
    for (const IntelligenceProvider& provider : m_deps.endpoints.providers())
        providerOptions.append(provider.id);
    m_providerPicker =
        new VelmoPicker(QStringLiteral("CustomModelForm-provider"), providerOptions, m_provider.id, providerRow);
    const auto providerName = [](const QVariant& option) {
        return IntelligenceProvider::provider(option.toString()).displayName();
    };
    m_providerPicker->setLabelText(providerName);
    m_providerPicker->setAccessibleName(tr("Provider"));
    m_providerPicker->rows().row = textRowPainter(providerName);
    m_providerPicker->setLabelStyleOn(true);
    m_providerPicker->setLabelWidth(146);
    m_providerPicker->setPanelWidth(200);
    m_providerPicker->setPanelAlignment(Qt::AlignTrailing);
    // The picker reports only an id, so the full provider is looked up among those offered; an id
    // that is not among them changes nothing.
    connect(m_providerPicker, &VelmoPicker::selectionChanged, this, [this](const QVariant& selection) {
        for (const IntelligenceProvider& provider : m_deps.endpoints.providers()) {
            if (provider.id == selection.toString())
                selectProvider(provider);
        }
    });
    providerLine->addWidget(m_providerPicker);
    column->addWidget(providerRow);

    auto [modelRow, modelLine] = rowLayout(m_modelLabel, tr("Model"));
    m_modelRow = modelRow;
    // Starts without options. `updateLayout` fills them in, and does so again whenever the
    // provider or the local listing changes.
    m_modelPicker = new VelmoPicker(QStringLiteral("CustomModelForm-model"), {}, m_selectedModelID, modelRow);
    // The label asks `selectedModel` and not the picker's own value, so it shows the fallback
    // model's name when the selected id is not in the current list.
    m_modelPicker->setLabelText([this](const QVariant&) { return selectedModel().name; });
    m_modelPicker->rows().row = textRowPainter([this](const QVariant& option) {
        for (const ModelID& model : providerModels(m_provider)) {
            if (model.id == option.toString())
                return model.name;
        }
        // An id that the provider's list does not contain is shown as it is, so the row is not
        // blank.
        return option.toString();
    });
    m_modelPicker->setLabelStyleOn(true);
    m_modelPicker->setLabelWidth(146);
    m_modelPicker->setPanelWidth(220);
    m_modelPicker->setPanelAlignment(Qt::AlignTrailing);
    connect(m_modelPicker, &VelmoPicker::selectionChanged, this,
            [this](const QVariant& selection) { selectModelID(selection.toString()); });
    modelLine->addWidget(m_modelPicker);
    // Shares the row with the model picker. `updateLayout` shows one or the other, depending on
    // whether the local server has listed any models.
    m_startServer = new QPushButton(tr("Start Ollama"), modelRow);
    m_startServer->setObjectName(QStringLiteral("startLocalServer"));
    connect(m_startServer, &QPushButton::clicked, this, &CustomModelFormView::startLocalServer);
    modelLine->addWidget(m_startServer);
    column->addWidget(modelRow);

    buildFields();
    auto* fields = new QVBoxLayout;
    fields->setSpacing(12);
    for (Field name : {Field::name, Field::provider, Field::modelID, Field::apiURL, Field::apiKey})
        fields->addWidget(field(name));
    column->addLayout(fields);
    column->addStretch(1);
    // The content's layout has to be set before this call, or Qt would not show the content. The
    // scroll area takes ownership of it here.
    m_scroll->setWidget(content);
    // `QScrollArea::setWidget` switches background filling on for its widget, so this has to come
    // after it. Set earlier, it would be undone and the content would cover what lies behind the
    // form.
    content->setAutoFillBackground(false);

    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(0, 8, 0, 12);
    footer->setSpacing(8);
    whole->addLayout(footer);
    m_save = new QPushButton(tr("Save"), this);
    m_save->setObjectName(QStringLiteral("customModelSave"));
    m_save->setFont(library::font(font(), 14, QFont::Medium));
    m_save->setMinimumHeight(38);
    m_save->setCursor(Qt::PointingHandCursor);
    // Return on the focused button saves, as Space does (outside a dialog a
    // push button takes only Space).
    m_save->setAutoDefault(true);
    connect(m_save, &QPushButton::clicked, this, &CustomModelFormView::save);
    footer->addWidget(m_save);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("customModelStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_status->setFont(library::font(font(), 12));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->hide();
    footer->addWidget(m_status);

    // Tab follows the reading order: the pickers, the fields, then Save.
    QWidget* previous = m_providerPicker;
    // Each call places one widget directly after the one before, so the chain holds only if
    // `previous` moves along every time. Hidden widgets stay in the chain, and Qt passes over them
    // when Tab is pressed.
    for (QWidget* next : std::initializer_list<QWidget*>{m_modelPicker, m_startServer}) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
    for (Field name : {Field::name, Field::provider, Field::modelID, Field::apiURL, Field::apiKey}) {
        QWidget::setTabOrder(previous, field(name)->input());
        previous = field(name)->input();
    }
    QWidget::setTabOrder(previous, m_save);

    if (isEditing()) {
        loadEditingModel();
    } else {
        // A form for a speech endpoint starts on a speech-to-text model, not
        // the provider's first chat model.
        selectModelID(defaultModel(providerModels(m_provider)).id);
        // A key already stored for the provider is filled in, so a second model for it needs no
        // retyping.
        field(Field::apiKey)->input()->setValue(m_deps.models.storedAPIKey(m_provider));
    }
    updateLayout();
    applyColors();
}

// Stops a running test. The requests' cancellation object is shared with the save task and can
// outlive the form, so destroying the form alone would not abort them.
CustomModelFormView::~CustomModelFormView()
{
    abandon();
}

// Creates the five fields and wires their keys. `field` returns null until this has run, and its
// callers do not check for that.
void CustomModelFormView::buildFields()
{
    // `resetsTest` marks the fields whose value takes part in the connection: model id, URL and
    // key. Editing one of them clears the last test result, while the name and the provider name
    // only label the model and leave it standing.
    const auto add = [this](Field name, const QString& label, const QString& placeholder, bool resetsTest) {
        auto* text = new CustomFormTextField(label, placeholder, this);
        m_fields.insert(int(name), text);
        PlainInputField* input = text->input();
        if (resetsTest)
            connect(input, &PlainInputField::valueChanged, this, [this] { setTestPassed(std::nullopt); });
        connect(input, &PlainInputField::valueChanged, this, &CustomModelFormView::updateSaveButton);
        input->setOnTab([this, name] { return moveFocus(name, true); });
        input->setOnBacktab([this, name] { return moveFocus(name, false); });
        // Return moves to the field whose enum value is one higher, so the order of the `Field`
        // values matters here. If that field is not shown for the provider, the input gives up the
        // focus. The key field ignores Return.
        input->setOnSubmit([this, name] {
            if (name == Field::apiKey)
                return;
            const Field next = Field(int(name) + 1);
            if (visibleFields().contains(next))
                field(next)->input()->setFocused(true);
            else
                field(name)->input()->setFocused(false);
        });
    };
    add(Field::name, tr("Name"), tr("Optional"), false);
    // "Provider" names the picker's row above; this field names the server.
    add(Field::provider, tr("Provider name"), tr("OpenAI Compatible Provider"), false);
    add(Field::modelID, tr("Model ID"), QStringLiteral("custom-model-v1"), true);
    add(Field::apiURL, tr("API URL"), QStringLiteral("http://localhost:1234/v1"), true);
    add(Field::apiKey, tr("API Key"),
        QStringLiteral("sk-\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022"
                       "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022"
                       "\u2022\u2022\u2022\u2022\u2022\u2022\u2022"),
        true);
    // The key is a secret: typed and shown as dots only.
    field(Field::apiKey)->input()->setEchoMode(QLineEdit::Password);
}

CustomFormTextField* CustomModelFormView::field(Field name) const
{
    return m_fields.value(int(name));
}

// The models the picker offers. The local server's are those of the last listing, and a provider
// without a list, such as the custom one, gets none.
QList<ModelID> CustomModelFormView::providerModels(const IntelligenceProvider& provider) const
{
    if (provider == IntelligenceProvider::ollama())
        return m_localModels;
    if (provider != IntelligenceProvider::openai() && provider != IntelligenceProvider::anthropic() &&
        provider != IntelligenceProvider::groq())
        return {};
    // Models from the remote list come first, and a built-in one is added only if its id is not
    // there yet. If the remote list has "gpt-5", the built-in "gpt-5" is skipped and the remote
    // entry's name is shown.
    QList<ModelID> list = m_deps.models.remoteCloudModelIDs(provider);
    QSet<QString> taken;
    for (const ModelID& model : std::as_const(list))
        taken.insert(model.id);
    for (const ModelID& model : builtInModels(provider)) {
        if (!taken.contains(model.id))
            list.append(model);
    }
    return list;
}

// The model the form stands for at this moment. For a custom server it is made from the typed id,
// which also serves as the name. Otherwise it is the picked entry, or the default one when the
// picked id is not in the list.
ModelID CustomModelFormView::selectedModel() const
{
    if (m_provider == IntelligenceProvider::custom()) {
        const QString id = field(Field::modelID)->input()->text();
        return {id, id, m_deps.customModelType};
    }
    const QList<ModelID> list = providerModels(m_provider);
    for (const ModelID& model : list) {
        if (model.id == m_selectedModelID)
            return model;
    }
    // Reached, for example, when the local server was chosen before its listing arrived: the
    // selected id was set to empty then, and once models are there the default one stands in for
    // it.
    return defaultModel(list);
}

// Prefers the first model of the type the form was opened for, then the first of any type, then an
// empty one. With only the built-in OpenAI list, a voice form starts on "whisper-1" and a language
// form on "gpt-5.5".
ModelID CustomModelFormView::defaultModel(const QList<ModelID>& list) const
{
    // A form for a speech-to-text model suggests one, not the provider's first chat model.
    for (const ModelID& model : list) {
        if (model.type == m_deps.customModelType)
            return model;
    }
    if (!list.isEmpty())
        return list.first();
    return {{}, {}, ModelType::language};
}

// Tells whether the inputs suffice to try a save, not whether they are right; the connection test
// decides that. The local server needs nothing typed, a custom server needs a model id and a URL
// but no key, and the others need a key.
bool CustomModelFormView::canSave() const
{
    if (m_provider == IntelligenceProvider::ollama())
        return true;
    if (m_provider == IntelligenceProvider::custom())
        return !field(Field::modelID)->input()->text().isEmpty() && !field(Field::apiURL)->input()->text().isEmpty();
    return !field(Field::apiKey)->input()->text().isEmpty();
}

// The fields the current provider uses, from top to bottom. `moveFocus` steps through this list,
// so its order is also the order of Tab between fields.
QList<CustomModelFormView::Field> CustomModelFormView::visibleFields() const
{
    if (m_provider == IntelligenceProvider::custom())
        return {Field::name, Field::provider, Field::modelID, Field::apiURL, Field::apiKey};
    if (m_provider == IntelligenceProvider::ollama())
        return {Field::name};
    return {Field::name, Field::apiKey};
}

// Moves the focus one visible field on or back and returns whether it did. With name and key
// shown, Tab in the name goes from index 0 to 1, the key; Tab in the key gives 2, past the end,
// and returns false.
bool CustomModelFormView::moveFocus(Field from, bool forward)
{
    const QList<Field> fields = visibleFields();
    const qsizetype index = fields.indexOf(from);
    if (index < 0)
        return false;
    // Past the last field (or before the first) the focus goes on to the
    // form's other controls and out of it, not round the fields again.
    const qsizetype target = forward ? index + 1 : index - 1;
    if (target < 0 || target >= fields.size())
        return false;
    const Field next = fields.at(target);
    QPointer<CustomModelFormView> self(this);
    // The focus moves once control is back in the event loop, after the key press that led here
    // has been dealt with.
    QTimer::singleShot(0, this, [self, next] {
        if (self)
            self->field(next)->input()->setFocused(true);
    });
    return true;
}

// Works out from a stored model which provider the form should show. The format is looked at
// first, then the local server, then the host. A missing host becomes an empty string, which
// matches no vendor and so ends at custom unless an earlier check decides.
IntelligenceProvider CustomModelFormView::inferredProvider(const Model& model) const
{
    const QString host = model.hostURL.value_or(QString()).toLower();
    // Default bases hold the public hosts, so a model is recognised by these even when the
    // settings point the form's own requests elsewhere.
    const CustomModelEndpoints::Bases defaults;
    if (model.format == IntelligenceProvider::anthropic()) {
        // The format alone is not enough here: another server may speak the same format. A model
        // in this format on "api.anthropic.com" is shown under Anthropic, one on "localhost" under
        // custom, where its address can be edited.
        return host.contains(defaults.anthropic.host()) ? IntelligenceProvider::anthropic()
                                                        : IntelligenceProvider::custom();
    }
    if (model.format == IntelligenceProvider::gemini())
        return IntelligenceProvider::gemini();
    if (model.format == IntelligenceProvider::grok())
        return IntelligenceProvider::grok();
    if (model.isLocalServer())
        return IntelligenceProvider::ollama();
    if (host.contains(defaults.openAI.host()))
        return IntelligenceProvider::openai();
    if (host.contains(defaults.groq.host()))
        return IntelligenceProvider::groq();
    return IntelligenceProvider::custom();
}

// Fills the form from the model being edited. `m_editing` must hold a value, which the constructor
// checks with `isEditing` before calling.
void CustomModelFormView::loadEditingModel()
{
    const Model& model = *m_editing;
    // Raised before `selectProvider`, which runs `providerChanged`. Without it, the key just
    // loaded from the model would be replaced by the one stored for the provider, and the model by
    // the provider's default.
    m_suppressProviderAutoFill = true;
    field(Field::name)->input()->setValue(model.name);
    field(Field::modelID)->input()->setValue(model.modelID.value_or(QString()));
    field(Field::apiKey)->input()->setValue(model.APIKey.value_or(QString()));
    const IntelligenceProvider provider = inferredProvider(model);
    selectProvider(provider);
    if (provider == IntelligenceProvider::custom()) {
        field(Field::provider)->input()->setValue(model.provider.name);
        if (model.hostURL) {
            QUrl url;
            url.setScheme(model.hostScheme.value_or(QStringLiteral("https")));
            url.setHost(*model.hostURL);
            if (model.hostPort)
                url.setPort(*model.hostPort);
            if (model.completionPath && !model.completionPath->isEmpty()) {
                QString path = *model.completionPath;
                // The field shows the base address, so the endpoint's own ending is cut off; a
                // path that ends otherwise is kept whole.
                if (path.endsWith(QLatin1String("/chat/completions")))
                    path.chop(int(QStringLiteral("/chat/completions").size()));
                url.setPath(path);
            }
            if (model.queryParams && !model.queryParams->isEmpty())
                url.setQuery(queryItems(*model.queryParams));
            // If the parts do not make a valid URL, the field still gets the scheme and host, so
            // the user has something to correct.
            field(Field::apiURL)
                ->input()
                ->setValue(url.isValid() ? url.toString() : url.scheme() + QStringLiteral("://") + *model.hostURL);
        }
    } else if (provider != IntelligenceProvider::ollama()) {
        selectModelID(model.modelID.value_or(QString()));
    }
    QPointer<CustomModelFormView> self(this);
    // Lowered only when the event loop runs again, so provider changes that still happen within
    // the current call also leave the loaded values alone.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->m_suppressProviderAutoFill = false;
    });
}

// Sets the provider from code or from the picker. Both ways end in `providerChanged`, which does
// the rest.
void CustomModelFormView::selectProvider(const IntelligenceProvider& provider)
{
    m_provider = provider;
    {
        // Blocks the picker's signals while its selection is set. Its `selectionChanged` leads
        // back to this method, and `providerChanged` would run twice. The inner braces end the
        // blocking before that call.
        const QSignalBlocker blocker(m_providerPicker);
        m_providerPicker->setSelection(provider.id);
    }
    providerChanged();
}

void CustomModelFormView::selectModelID(const QString& id)
{
    // A test result belongs to the model it was made with, so it is dropped when the id changes
    // and kept when the same id is set again.
    if (m_selectedModelID != id)
        setTestPassed(std::nullopt);
    m_selectedModelID = id;
    const QSignalBlocker blocker(m_modelPicker);
    m_modelPicker->setSelection(id);
    m_modelPicker->update();
}

// Brings the form in line with a new `m_provider`: clears the test result, asks the local server
// if it was chosen, fills in defaults and lays out the fields again. The listing is asynchronous,
// so the defaults below work with the local models known so far.
void CustomModelFormView::providerChanged()
{
    setTestPassed(std::nullopt);
    if (m_provider == IntelligenceProvider::ollama())
        refreshLocalServerModels();
    // Skipped while a stored model is being loaded, whose own values have to stay. The local
    // server gets a default model but no key, as its key field is hidden.
    if (!m_suppressProviderAutoFill && m_provider != IntelligenceProvider::custom()) {
        selectModelID(defaultModel(providerModels(m_provider)).id);
        if (m_provider != IntelligenceProvider::ollama())
            field(Field::apiKey)->input()->setValue(m_deps.models.storedAPIKey(m_provider));
    }
    if (m_provider == IntelligenceProvider::custom()) {
        PlainInputField* url = field(Field::apiURL)->input();
        url->setValue(CustomModelEndpoints::urlWithScheme(url->text()));
    }
    updateLayout();
}

// Derives all visibility and picker content from the provider and `m_localModels`. It has to run
// after either changes, and it can be repeated freely because it sets everything anew.
void CustomModelFormView::updateLayout()
{
    const bool custom = m_provider == IntelligenceProvider::custom();
    const bool local = m_provider == IntelligenceProvider::ollama();
    m_modelRow->setVisible(!custom);
    // This line and the next are exact opposites: with the local server chosen and no models
    // listed, the start button takes the place of the picker.
    m_startServer->setVisible(local && m_localModels.isEmpty());
    m_modelPicker->setVisible(!(local && m_localModels.isEmpty()));
    QVariantList options;
    for (const ModelID& model : providerModels(m_provider))
        options.append(model.id);
    m_modelPicker->setOptions(options);
    // Allows 31.5 for each option, up to 200. Four options give 126 and six give 189; seven would
    // give 220.5 and are held at 200.
    m_modelPicker->setPanelHeight(std::min(31.5 * double(options.size()), 200.0));
    m_modelPicker->update();
    const QList<Field> shown = visibleFields();
    for (Field name : {Field::name, Field::provider, Field::modelID, Field::apiURL, Field::apiKey}) {
        field(name)->setVisible(shown.contains(name));
        // Only the name's hint depends on the provider; each other field is given back the hint it
        // already has.
        field(name)->input()->setPlaceholderText(name == Field::name
                                                     ? (custom ? tr("My First Custom Model") : tr("Optional"))
                                                     : field(name)->input()->placeholderText());
    }
    updateSaveButton();
}

// Has to follow every change to `m_testing` or to a field that `canSave` reads. The colours depend
// on `canSave` alone, so the button keeps its active fill while a test has it disabled.
void CustomModelFormView::updateSaveButton()
{
    m_save->setEnabled(canSave() && !m_testing);
    m_save->setText(m_testing ? tr("Testing\u2026") : tr("Save"));
    applyColors();
}

// Sets the three states of the status line: hidden for no result, otherwise a general text for
// passed or failed. A caller with a more exact message has to write it after this call, which
// would overwrite it.
void CustomModelFormView::setTestPassed(std::optional<bool> passed)
{
    m_testPassed = passed;
    m_status->setVisible(passed.has_value());
    if (passed)
        m_status->setText(*passed ? tr("Connection successful") : tr("Connection failed"));
}

// Copies every input by value, so later edits in the form do not reach a save that is already
// running. Fields hidden for the provider are copied too.
CustomModelFormInput CustomModelFormView::input() const
{
    CustomModelFormInput input;
    input.editingModel = m_editing;
    input.provider = m_provider;
    // The id is passed as it was selected, while `selectedModel` may have fallen back to the
    // default, so the two can name different models.
    input.selectedModelID = m_selectedModelID;
    input.selectedModel = selectedModel();
    input.modelName = field(Field::name)->input()->text();
    input.customProviderName = field(Field::provider)->input()->text();
    input.customModelID = field(Field::modelID)->input()->text();
    input.customURL = field(Field::apiURL)->input()->text();
    input.apiKey = field(Field::apiKey)->input()->text();
    return input;
}

// Starts the test and the storing of one snapshot. It does nothing while another save runs, after
// `abandon`, when inputs are missing or when the saver refuses to start.
void CustomModelFormView::save()
{
    if (m_testing || m_abandoned || !canSave())
        return;
    // One snapshot is tested and stored: fields edited during the test are
    // not part of this save.
    const CustomModelFormInput snapshot = input();
    if (!m_saver.mayStart(snapshot))
        return;
    // Set before the task starts. Should the task finish at once, `finishSave` lowers the flag
    // again, and raising it afterwards would leave the button stuck on "Testing…".
    m_testing = true;
    updateSaveButton();
    m_cancellation = std::make_shared<ConnectionTestCancellation>();
    QCoro::Task<CustomModelSaveOutcome> task = m_saver.save(snapshot, m_cancellation);
    // The form is the context of the callback, so the callback is not run once the form has been
    // destroyed.
    QCoro::connect(std::move(task), this, [this](CustomModelSaveOutcome outcome) { finishSave(outcome); });
}

// Takes the result of a save, shows it and makes the button usable again. Nothing is touched after
// the form was abandoned, as its user has already left it.
void CustomModelFormView::finishSave(CustomModelSaveOutcome outcome)
{
    if (m_abandoned || outcome == CustomModelSaveOutcome::abandoned)
        return;
    m_testing = false;
    m_cancellation.reset();
    switch (outcome) {
    case CustomModelSaveOutcome::blockedByOrganization:
    // Neither case writes a status text. An abandoned save has already returned above, and one
    // blocked by the organization only makes the button usable again.
    case CustomModelSaveOutcome::abandoned: break;
    case CustomModelSaveOutcome::connectionFailed: {
        // Writes the general text first; the reason, if there is one, then replaces it.
        setTestPassed(false);
        const QString why = m_saver.lastConnectionFailure();
        if (!why.isEmpty())
            m_status->setText(tr("Connection failed: %1").arg(why));
        break;
    }
    case CustomModelSaveOutcome::notStored:
        // The connection itself did pass, so the result stays positive although storing failed.
        // Only the text is replaced, to say which half went wrong.
        setTestPassed(true);
        {
            // Say why, so that the user can put it right (a locked or missing
            // keyring is the usual cause) and save again.
            const QString why = m_deps.models.lastConfigurationSaveFailure();
            m_status->setText(why.isEmpty()
                                  ? tr("Connection successful, but the model could not be saved.")
                                  : tr("Connection successful, but the model could not be saved: %1").arg(why));
        }
        emit saveFailed();
        break;
    case CustomModelSaveOutcome::saved:
        setTestPassed(true);
        // Directly connected receivers run before the lines below, which still use the form. They
        // must not delete it on the spot; `deleteLater` leaves it alive until this method has
        // returned.
        emit saved();
        break;
    }
    updateSaveButton();
    revealStatus();
}

void CustomModelFormView::revealStatus()
{
    // A host that scrolls the form (the onboarding's page) brings the
    // outcome into view once the layouts have placed it.
    QPointer<CustomModelFormView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_status->isVisible())
            return;
        // Walks outward from the form's parent and scrolls each scroll area on the way, since an
        // outer one can hide what an inner one has brought into view. The form's own scroller is
        // its child and is not met here; the status lies outside it anyway.
        for (QWidget* ancestor = self->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(ancestor))
                area->ensureWidgetVisible(self->m_status, 0, 8);
        }
    });
}

// Ends the form's work for good: nothing here lowers the flag, so `save` refuses from then on. The
// flag is set before the abort, so that an outcome delivered during the abort is already ignored
// by `finishSave`.
void CustomModelFormView::abandon()
{
    m_abandoned = true;
    if (m_cancellation)
        m_cancellation->abort();
}

// Asks the local server for its models and keeps the answer whatever provider is shown, so the
// list is ready when the user switches to it. The layout is redone only if the local server is
// selected. An empty answer replaces the old list and brings back the start button. If several
// requests overlap, the last to finish counts.
void CustomModelFormView::refreshLocalServerModels()
{
    QCoro::Task<QList<ModelID>> listing = m_deps.endpoints.fetchLocalServerModels();
    QCoro::connect(std::move(listing), this, [this](const QList<ModelID>& models) {
        m_localModels = models;
        if (m_provider == IntelligenceProvider::ollama())
            updateLayout();
    });
}

// Opens the server's link and asks for the models once, two seconds later. If the server is not
// answering by then, the list stays empty and the start button remains for another try.
void CustomModelFormView::startLocalServer()
{
    // Most desktops have no handler for this link; nothing opens then, and
    // the listing below still runs.
    QDesktopServices::openUrl(QUrl(QStringLiteral("ollama://")));
    QPointer<CustomModelFormView> self(this);
    QTimer::singleShot(kStartLocalServerDelayMs, this, [self] {
        if (self)
            self->refreshLocalServerModels();
    });
}

// Asks again on every showing, since the server may have been started or its models changed while
// the form was hidden.
void CustomModelFormView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshLocalServerModels();
}

// The colours are computed from the palette and set on each widget, so they do not follow a switch
// between light and dark by themselves.
void CustomModelFormView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

// Sets all colours from the current scheme and from whether saving is possible. It reads the
// fields through `canSave`, so it can run only once they are built.
void CustomModelFormView::applyColors()
{
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    library::setTextColor(m_title, dark ? QColor(Qt::white) : blackAt(0.9));
    const QColor secondary = readableSecondaryText(dark ? ColorScheme::dark : ColorScheme::light);
    library::setTextColor(m_subtitle, secondary);
    library::setTextColor(m_providerLabel, secondary);
    library::setTextColor(m_modelLabel, secondary);
    library::setTextColor(m_status, dark ? whiteAt(0.7) : blackAt(0.7));
    for (CustomFormTextField* text : std::as_const(m_fields)) {
        library::setTextColor(text->label(), secondary);
        text->input()->setTextColor(dark ? whiteAt(0.9) : blackAt(0.85));
        text->input()->setPlaceholderColor(secondary);
    }
    const bool enabled = canSave();
    const QColor fill = enabled ? QColor(QStringLiteral("#4A9EFF")) : (dark ? whiteAt(0.1) : blackAt(0.08));
    const QColor text = enabled ? QColor(Qt::white) : (dark ? whiteAt(0.3) : blackAt(0.3));
    // Writes a colour in the form style sheets take, keeping its opacity, which a plain "#rrggbb"
    // would lose. "#4A9EFF" becomes "rgba(74, 158, 255, 1.000)".
    const auto css = [](const QColor& color) {
        return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(color.red())
            .arg(color.green())
            .arg(color.blue())
            .arg(color.alphaF(), 0, 'f', 3);
    };
    m_save->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; padding: 10px; }")
            .arg(css(fill), css(text)));
}

} // namespace velm
