#pragma once

#include "catalog/IntelligenceProvider.h"
#include "catalog/Model.h"
#include "catalog/ModelTypes.h"
#include "ui/models/CustomModelSaver.h"

#include <QWidget>

#include <memory>
#include <optional>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace velm {

class ConnectionTestCancellation;
class CustomModelEndpoints;
class ModelManager;
class OrganizationPolicySource;
class PlainInputField;
class SettingsManager;
class VelmoPicker;

/// A labelled one-line field of the custom model form.
class CustomFormTextField : public WidgetBase {
    Q_OBJECT
public:
    CustomFormTextField(const QString& label, const QString& placeholder, QWidget* parent = nullptr);
    PlainInputField* input() const { return m_input; }
    QLabel* label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label;
    PlainInputField* m_input;
};

/// The form that adds or edits a model by its endpoint: a provider (three
/// cloud vendors with the user's key, the local model server, or any
/// OpenAI-compatible address), the model, a name and the key. Save tests
/// the connection and stores exactly the fields it tested; leaving the form
/// stops the test, and nothing is stored for it afterwards. The key field
/// never shows the key in clear text.
class CustomModelFormView : public WidgetBase {
    Q_OBJECT
public:
    enum class Field { name, provider, modelID, apiURL, apiKey };

    struct Dependencies {
        ModelManager& models;
        SettingsManager& settings;
        CustomModelEndpoints& endpoints;
        const OrganizationPolicySource* organizationPolicy = nullptr;
        /// What an address of the user's own is stored as: the onboarding's
        /// speech-engine choice stores speech endpoints.
        ModelType customModelType = ModelType::language;
    };

    CustomModelFormView(Dependencies dependencies, std::optional<Model> editingModel, QWidget* parent = nullptr);
    ~CustomModelFormView() override;

    bool isEditing() const { return m_editing.has_value(); }
    IntelligenceProvider selectedProvider() const { return m_provider; }
    void selectProvider(const IntelligenceProvider& provider);
    QString selectedModelID() const { return m_selectedModelID; }
    void selectModelID(const QString& id);
    QList<ModelID> providerModels(const IntelligenceProvider& provider) const;
    /// The model a provider's list starts on: the first of the form's kind.
    ModelID defaultModel(const QList<ModelID>& list) const;
    ModelID selectedModel() const;
    bool canSave() const;
    QList<Field> visibleFields() const;
    /// Tab and Shift+Tab inside the form; true when the key was taken.
    bool moveFocus(Field from, bool forward);
    std::optional<bool> testPassed() const { return m_testPassed; }
    bool isTesting() const { return m_testing; }
    QList<ModelID> localServerModels() const { return m_localModels; }
    /// The provider an edited model belongs to.
    IntelligenceProvider inferredProvider(const Model& model) const;

    /// The fields' values as they stand.
    CustomModelFormInput input() const;
    CustomFormTextField* field(Field field) const;
    QPushButton* saveButton() const { return m_save; }
    QLabel* statusLabel() const { return m_status; }
    /// The scrolling part: every field, above the Save footer.
    QScrollArea* fieldsScroll() const { return m_scroll; }
    QPushButton* startLocalServerButton() const { return m_startServer; }
    VelmoPicker* providerPicker() const { return m_providerPicker; }
    VelmoPicker* modelPicker() const { return m_modelPicker; }

    /// Save: the organisation's guard, the test, then the record.
    void save();
    /// The form is left: its test stops, and it will neither store nor close.
    void abandon();
    /// Lists the local server's models again.
    void refreshLocalServerModels();
    /// "Start Ollama": hands the server's link to the desktop and lists the
    /// models again two seconds later.
    void startLocalServer();

    static const QList<ModelID>& builtInModels(const IntelligenceProvider& provider);

signals:
    /// The model was stored: the sheet closes.
    void saved();
    /// The test passed but the model could not be stored.
    void saveFailed();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildFields();
    void loadEditingModel();
    void providerChanged();
    void updateLayout();
    void updateSaveButton();
    void setTestPassed(std::optional<bool> passed);
    void finishSave(CustomModelSaveOutcome outcome);
    void revealStatus();
    void applyColors();

    Dependencies m_deps;
    std::optional<Model> m_editing;
    CustomModelSaver m_saver;
    IntelligenceProvider m_provider = IntelligenceProvider::openai();
    QString m_selectedModelID = QStringLiteral("gpt-5.5");
    std::optional<bool> m_testPassed;
    bool m_testing = false;
    bool m_suppressProviderAutoFill = false;
    bool m_abandoned = false;
    QList<ModelID> m_localModels;
    std::shared_ptr<ConnectionTestCancellation> m_cancellation;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    QLabel* m_title;
    QLabel* m_subtitle;
    QLabel* m_providerLabel;
    QLabel* m_modelLabel;
    QWidget* m_modelRow;
    VelmoPicker* m_providerPicker;
    VelmoPicker* m_modelPicker;
    QPushButton* m_startServer;
    QScrollArea* m_scroll;
    QHash<int, CustomFormTextField*> m_fields;
    QPushButton* m_save;
    QLabel* m_status;
};

} // namespace velm
