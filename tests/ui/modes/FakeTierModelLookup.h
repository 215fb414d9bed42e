/*
 * Answers model lookups from public containers that a test can change at any time, with no
 * catalogue or engine behind them. The constructor fills in a cloud pair and a local pair;
 * downloads start out empty, and the exception sets make a model incomplete or unable to run.
 */
#pragma once

#include "ui/modes/TierModelLookup.h"

#include <QSet>

namespace velm::test {

/// A catalogue the test fills: live lists, built-in entries, progress and
/// which engines run here.
class FakeTierModelLookup final : public TierModelLookup {
public:
    // An empty name falls back to the id, so a made model has a name whenever its id isn't empty.
    static Model model(const QString& id, EngineType engine, const QString& name = {})
    {
        Model made;
        made.id = id;
        made.name = name.isEmpty() ? id : name;
        made.engine = engine;
        return made;
    }

    FakeTierModelLookup()
    {
        // The tier pairs, live; the offline pair runs on a local engine.
        voices = {model("kv-4", EngineType::cloud, "Z4-Odiva"),
                  model("cohere-transcribe-q4", EngineType::ggml, "Cohere Transcribe")};
        languages = {model("kl-4", EngineType::cloud, "K4-Language"), model("k4-mini", EngineType::ggml, "K4-mini")};
        realtime = {"kv-4"};
    }

    std::optional<Model> voiceModel(const QString& id) const override { return find(voices, id); }
    std::optional<Model> languageModel(const QString& id) const override { return find(languages, id); }
    std::optional<Model> builtInModel(const QString& id) const override { return find(builtIns, id); }
    bool knowsModel(const QString& id) const override
    {
        return voiceModel(id) || languageModel(id) || builtInModel(id);
    }
    bool voiceModelSupportsRealtime(const QString& id) const override { return realtime.contains(id); }
    QHash<QString, double> downloadState() const override { return state; }
    // This set and engineless list exceptions: an id in neither counts as completely installed and
    // able to run, even if no list holds it.
    bool isArchiveInstallComplete(const Model& model) const override { return !incompleteArchives.contains(model.id); }
    bool engineRuns(const Model& model) const override { return !engineless.contains(model.id); }
    QList<Language> supportedLanguages(const Mode&) const override { return ownLanguages; }
    // Changes a copy and leaves the caller's mode alone. The code is taken as given, without a
    // check against ownLanguages.
    Mode applyLanguage(const QString& code, const Mode& mode) const override
    {
        Mode adjusted = mode;
        adjusted.language = code;
        ++languageApplications;
        return adjusted;
    }

    QList<Model> voices;
    QList<Model> languages;
    QList<Model> builtIns;
    QSet<QString> realtime;
    QHash<QString, double> state;
    QSet<QString> incompleteArchives;
    QSet<QString> engineless;
    QList<Language> ownLanguages{Language::find("en"), Language::find("sv")};
    // Mutable because applyLanguage() is const but still has to count its calls.
    mutable int languageApplications = 0;

private:
    static std::optional<Model> find(const QList<Model>& list, const QString& id)
    {
        // The first match wins, so a duplicate id further down the list is never returned.
        for (const Model& candidate : list)
            if (candidate.id == id)
                return candidate;
        return std::nullopt;
    }
};

} // namespace velm::test
