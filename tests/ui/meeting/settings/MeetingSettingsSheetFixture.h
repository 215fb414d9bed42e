/*
 * Prepares a meeting mode file on disk and builds the settings sheet on top of it with fakes for
 * the catalogue, the downloads, the live meeting and the clock. A test first changes the public
 * state, then calls start(), which writes the file and creates the factory, then open(), which
 * returns a shown sheet. The factory outlives the sheets it makes, so a download begun in one
 * sheet can finish after it has closed. storedMeeting() reads the result back from the file.
 */
#pragma once

#include "FakeVoiceModelSwitch.h"
#include "modelpickers/FakePickerSource.h"
#include "modelpickers/FakeTierDownloads.h"
#include "modes/ModesFixture.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/meeting/settings/MeetingSettingsSheetFactory.h"
#include "ui/modes/FakeTierModelLookup.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace velm::test {

/// A mode store on a temporary folder holding a meeting mode on the cloud
/// pair, a scripted catalogue and downloads, and the sheet's factory.
class MeetingSettingsSheetFixture : public ModesFixture {
protected:
    MeetingSettingsSheetFixture()
    {
        // The language model that the tests expect in the offline pair.
        lookup.languages.append(FakeTierModelLookup::model("tiny-aya-global-q4_k_m", EngineType::ggml, "Tiny Aya"));
        meeting = Mode::builtInDefault();
        meeting.key = QStringLiteral("system-meeting");
        meeting.type = ModeType::meeting;
        meeting.voiceModelID = QStringLiteral("kv-4");
        meeting.languageModelID = QStringLiteral("kl-4");
        meeting.language = QStringLiteral("en");
    }

    /// Writes the meeting mode's file, then builds the store and the factory.
    void start(const std::optional<Mode>& stored = std::nullopt)
    {
        // An explicit mode wins over the raw bytes, and these win over `meeting`. With
        // rawMeetingFile set, start() writes the raw bytes, while start(mode) ignores them.
        if (stored)
            writeMode(*stored);
        else if (!rawMeetingFile.isEmpty())
            writeRawMeetingFile();
        else
            writeMode(meeting);
        // Filled by position, so the entries must keep the order of the struct's fields. The two
        // lambdas read the lookup's lists when called, so they return what the lists hold at that
        // moment.
        MeetingSettingsSheetFactory::Services services{modes(),
                                                       lookup,
                                                       downloads,
                                                       pickerSource,
                                                       settings(),
                                                       notifications,
                                                       defaults,
                                                       live,
                                                       delays,
                                                       nullptr,
                                                       {},
                                                       {},
                                                       [this] { return lookup.voices; },
                                                       [this] { return lookup.languages; },
                                                       {},
                                                       nullptr};
        // Both pointers are copied here and not owned. Changing the members later has no effect
        // until the next start().
        services.calendar = calendar;
        services.agents = agents;
        factory = std::make_unique<MeetingSettingsSheetFactory>(std::move(services));
    }

    std::unique_ptr<MeetingSettingsSheetContent> open(bool scrollToAgents = false, int height = 640)
    {
        // Created without a parent, so the returned pointer is the sole owner and resetting it
        // closes the sheet.
        std::unique_ptr<MeetingSettingsSheetContent> sheet(factory->create(nullptr, scrollToAgents));
        sheet->resize(MeetingSettingsSheetContent::kWidth, height);
        sheet->show();
        QApplication::processEvents();
        return sheet;
    }

    QJsonObject storedMeeting() const
    {
        QFile file(QDir(modesDir()).filePath(QStringLiteral("system-meeting.json")));
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. A missing file is reported and gives an empty object.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    void writeRawMeetingFile() const
    {
        QFile file(QDir(modesDir()).filePath(QStringLiteral("system-meeting.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed, and its bytes are flushed, when `file` goes out of scope, before
        // start() goes on to the store.
        file.write(rawMeetingFile);
    }

    FakeTierModelLookup lookup;
    FakeTierDownloads downloads;
    FakePickerSource pickerSource;
    FakeVoiceModelSwitch live;
    ManualScheduler delays;
    Mode meeting;
    QByteArray rawMeetingFile;
    /// The cards' services; none: the sheet keeps their places empty.
    CalendarServiceSource* calendar = nullptr;
    AgentMCPManager* agents = nullptr;
    // Declared after the fakes, so it is destroyed before the objects its services refer to.
    std::unique_ptr<MeetingSettingsSheetFactory> factory;
};

} // namespace velm::test
