/*
 * Runs the details sheet and its parts in a temporary folder: the summary rows and their
 * formatting, the calendar card, the prompt, revealing the folder, sending a report, and the
 * sheet's place and painting over the history page. The sheet tests build a recording with
 * recordingIn, which also makes a folder for it on disk, and pass it on together with
 * dependencies(). Results come back through signals, the in-memory clipboard, the list of opened
 * addresses, or the local HTTP server and D-Bus mock that stand in for outside services. Where a
 * result arrives later, the test waits on the event loop before checking it.
 */
#include "ui/history/RecordingDetailsSheet.h"

#include "history/RecordingPlaybackManager.h"
#include "platform/fake/ScriptedAudioPlayback.h"
#include "ui/history/HistoryListView.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/SideSheet.h"

#include "database/DatabaseManager.h"
#include "database/RecordingRepository.h"
#include "history/HistoryManager.h"
#include "history/RecordingMetadataWriter.h"
#include "history/ReportUploadManager.h"
#include "input/PasteClipboard.h"
#include "modes/ModesFixture.h"
#include "support/DBusMockBus.h"
#include "support/LoopbackHttpServer.h"
#include "ui/content/ModelLogo.h"
#include "ui/history/AnimatedCopyButton.h"
#include "ui/history/MeetingCalendarDetails.h"
#include "ui/history/RecordingDetailsSummary.h"
#include "ui/history/RecordingFolderRevealer.h"
#include "ui/history/ReportIssueForm.h"
#include "util/ContentBudget.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>

#include <qcoro/qcorotask.h>

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>

namespace velm {
namespace {

/// The meta.json inside an uploaded report archive.
QByteArray reportedMetaJson(const QByteArray& bytes)
{
    // Stays empty when the bytes are no readable zip or hold no such entry, so a caller's contains
    // check then fails.
    QByteArray found;
    archive* zip = archive_read_new();
    archive_read_support_format_zip(zip);
    if (archive_read_open_memory(zip, bytes.constData(), std::size_t(bytes.size())) == ARCHIVE_OK) {
        archive_entry* entry = nullptr;
        while (archive_read_next_header(zip, &entry) == ARCHIVE_OK) {
            // The whole path must match, so a meta.json inside a subfolder does not count. Going
            // on without reading is fine: the next header call skips the entry's data.
            if (QString::fromUtf8(archive_entry_pathname(entry)) != QLatin1String("meta.json"))
                continue;
            char buffer[4096];
            la_ssize_t read = 0;
            while ((read = archive_read_data(zip, buffer, sizeof buffer)) > 0)
                found.append(buffer, read);
        }
    }
    // Needed after a failed open as well, since archive_read_new has already allocated the reader.
    archive_read_free(zip);
    return found;
}

class SheetClipboard final : public PasteClipboard {
public:
    std::optional<std::vector<PasteboardItem>> backupItems() override { return std::nullopt; }
    bool setString(const QString& text, bool) override
    {
        content = text;
        return true;
    }
    bool isOwnChange() const override { return true; }
    void restoreItems(const std::vector<PasteboardItem>&) override {}
    QString content;
};

class RecordingDetailsSheetTest : public test::ModesFixture {
protected:
    RecordingDetailsSheetTest() { EXPECT_TRUE(m_database.open()); }

    // Makes a recording with its own folder under the test's temporary one. The folder's name is
    // also written into meta.json as rawResult, which lets the report test tell whose folder was
    // sent. The metadata passed in goes only into the object, not into that file.
    Recording recordingIn(const QString& name, RecordingMetadata metadata)
    {
        Recording recording;
        recording.folderPath = m_dir.filePath(name);
        QDir().mkpath(recording.folderPath);
        m_dir.write(name + "/meta.json", QStringLiteral(R"({"rawResult": "%1"})").arg(name).toUtf8());
        recording.id = QUuid::createUuid();
        recording.metadata = std::make_shared<RecordingMetadata>(std::move(metadata));
        return recording;
    }
    // A test that needs the model catalogue sets models on the returned value before it builds the
    // sheet.
    RecordingDetailsSheet::Dependencies dependencies(ReportUploadManager& reports)
    {
        return {modes(), m_history, m_clipboard, m_revealer, reports, nullptr, nullptr};
    }

    // The folder comes first because the database and the history take paths inside it, and the
    // database is declared before the repository that uses it. Destruction runs the other way.
    test::TempDir m_dir;
    DatabaseManager m_database{m_dir.filePath("db/velmorandine.sqlite")};
    NotificationCenter m_center;
    RecordingRepository m_repository{m_database, &m_center};
    RecordingMetadataWriter m_writer;
    HistoryManager m_history{m_repository, m_center, m_writer, m_dir.filePath("recordings")};
    SheetClipboard m_clipboard;
    QList<QUrl> m_opened;
    // The connection is looked up under a name that none was made for, so it is not connected and
    // a reveal falls back to the function here, which records the address instead of opening it.
    RecordingFolderRevealer m_revealer{QDBusConnection(QStringLiteral("none")),
                                       [this](const QUrl& url) { m_opened << url; }};
    QNetworkAccessManager m_network;
};

TEST(RecordingDetailsSummaryTest, DatesAndDevices)
{
    // Built in the machine's own zone, so 15:07 local time gives 3:07 PM wherever the test runs.
    const QDateTime local(QDate(2025, 3, 5), QTime(15, 7, 12), QTimeZone::systemTimeZone());
    const QString zoned = local.toString(Qt::ISODate);
    const std::optional<QString> english = QStringLiteral("en");
    EXPECT_EQ(RecordingDetailsSummary::formattedRecordingDate(zoned, english),
              QStringLiteral("Mar 5, 2025 at 3:07 PM"));
    // Without a zone the time is UTC; an offset is honoured.
    const QString utc = local.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    EXPECT_EQ(RecordingDetailsSummary::formattedRecordingDate(utc, english), QStringLiteral("Mar 5, 2025 at 3:07 PM"));
    // A date that cannot be read is shown as stored, and an empty one stays empty.
    EXPECT_EQ(RecordingDetailsSummary::formattedRecordingDate(QStringLiteral("last Tuesday"), english),
              QStringLiteral("last Tuesday"));
    EXPECT_EQ(RecordingDetailsSummary::formattedRecordingDate(QString(), english), QString());

    struct Device {
        const char* stored;
        const char* shown;
    };
    // With three or more parts the third is shown, with two the second. Empty parts do not count:
    // "a::b" gives b, while "::x" has a single part left and is shown as stored. An empty value
    // becomes Default Input.
    for (const Device& entry : {Device{"a:b:c:d", "c"}, Device{"a:b", "b"}, Device{"a::b", "b"}, Device{"::x", "::x"},
                                Device{"Yeti", "Yeti"}, Device{"", "Default Input"}})
        EXPECT_EQ(RecordingDetailsSummary::inputDeviceDisplayName(QString::fromLatin1(entry.stored)),
                  QString::fromLatin1(entry.shown))
            << entry.stored;
}

TEST_F(RecordingDetailsSheetTest, RowsFollowTheStoredFields)
{
    writeMode(modeNamed("notes"));
    modes().loadModes();
    // A mode name that matches no stored mode shows as Default, and the input row gives 65000 ms
    // as 60 s + 5 s, 1m 5s.
    RecordingMetadata dictation;
    dictation.modeName = QStringLiteral("no such mode");
    dictation.recordingDevice = QStringLiteral("alsa:usb:Yeti Nano");
    dictation.duration = 65000;
    dictation.modelName = QStringLiteral("Whisper Small");
    // Zero is a measured time, not a missing one: the voice row is there and reads 0ms. The
    // language model below has a name but no time, so it gets no row.
    dictation.processingTime = 0;
    dictation.languageModelName = QStringLiteral("Llama");
    dictation.prompt = QString();
    const auto plain =
        RecordingDetailsSummary::make(recordingIn("a", dictation), modes().modes(), nullptr, QStringLiteral("en"));
    EXPECT_EQ(plain.modeName, QStringLiteral("Default"));
    EXPECT_EQ(plain.modeSymbol, QStringLiteral("mic.fill"));
    EXPECT_EQ(plain.deviceName, QStringLiteral("Yeti Nano"));
    EXPECT_EQ(plain.inputRow.value, QStringLiteral("1m 5s"));
    ASSERT_TRUE(plain.voiceModelRow);
    EXPECT_EQ(plain.voiceModelRow->value, QStringLiteral("0ms"));
    EXPECT_FALSE(plain.languageModelRow) << "a model name without a time";
    EXPECT_FALSE(plain.showsPromptCard());
    EXPECT_FALSE(plain.showsCalendarCard());

    RecordingMetadata meeting = dictation;
    meeting.modeName = QStringLiteral("notes");
    // The time copied from the dictation stays set, so it is the missing name alone that removes
    // the voice row.
    meeting.modelName.clear();
    // About 1.1e15 ms, far past what 32 bits hold. The exact text is not fixed here, just that
    // there is one.
    meeting.languageModelProcessingTime = qint64(1) << 50;
    meeting.templateName = QStringLiteral("Stand-up");
    // A name written as "last, first" is turned round; an address and a single name stay as they
    // are.
    meeting.attendees =
        QStringList{QStringLiteral("Doe, Ana"), QStringLiteral("ben@example.com"), QStringLiteral("Cy")};
    meeting.calendarEventTitle = QStringLiteral("Weekly");
    meeting.prompt = QStringLiteral("Summarise.");
    const auto full =
        RecordingDetailsSummary::make(recordingIn("b", meeting), modes().modes(), nullptr, QStringLiteral("en"));
    EXPECT_EQ(full.modeName, QStringLiteral("notes"));
    EXPECT_EQ(full.templateName, QStringLiteral("Stand-up"));
    EXPECT_FALSE(full.voiceModelRow);
    ASSERT_TRUE(full.languageModelRow);
    EXPECT_FALSE(full.languageModelRow->value.isEmpty());
    EXPECT_EQ(full.attendees, (QStringList{"Ana Doe", "ben@example.com", "Cy"}));
    EXPECT_TRUE(full.showsCalendarCard());
    EXPECT_TRUE(full.showsPromptCard());

    // A title alone is no calendar card.
    RecordingMetadata titled;
    titled.calendarEventTitle = QStringLiteral("Weekly");
    EXPECT_FALSE(RecordingDetailsSummary::make(recordingIn("c", titled), {}, nullptr, {}).showsCalendarCard());
}

TEST_F(RecordingDetailsSheetTest, ModelRowsShowTheCataloguesLogoElseASymbol)
{
    // The sheet's dependencies include a report manager. No report is submitted in this test, so
    // nothing is uploaded to the address.
    ReportUploadManager reports(m_network, QUrl(QStringLiteral("http://127.0.0.1:9/api")), {},
                                m_dir.filePath("private"));
    struct Case {
        const char* voiceModel;
        bool withCatalogue;
        bool logo;
    };
    // The logo needs both a catalogue and a name found in it. The last two cases each leave one of
    // these out.
    const Case cases[] = {
        {"Whisper Small", true, true},
        {"A model this catalogue never had", true, false},
        {"Whisper Small", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voiceModel);
        RecordingMetadata metadata;
        metadata.modelName = QString::fromUtf8(c.voiceModel);
        metadata.processingTime = 1200;
        RecordingDetailsSheet::Dependencies deps = dependencies(reports);
        deps.models = c.withCatalogue ? models.get() : nullptr;
        RecordingDetailsSheet sheet(deps, recordingIn(QUuid::createUuid().toString(QUuid::WithoutBraces), metadata));
        const QLabel* title = sheet.findChild<QLabel*>(QStringLiteral("voiceModelTitle"));
        ASSERT_TRUE(title);
        EXPECT_EQ(sheet.findChildren<ModelLogo*>().size(), c.logo ? 1 : 0);
    }
}

TEST_F(RecordingDetailsSheetTest, TimingRowsKeepTheirTextsWholeWhateverTheLanguage)
{
    ReportUploadManager reports(m_network, QUrl(QStringLiteral("http://127.0.0.1:9/api")), {},
                                m_dir.filePath("private"));
    struct Case {
        const char* name;
        QLocale locale;
        const char* voiceModel;
        qint64 processingMs;
        bool titleWhole;
    };
    // The times give texts of differing length: 3723000 ms is 1 h 2 min 3 s, 12400 ms is 12.4 s.
    // In the last case the model's name is too long for the sheet's width and must be shortened.
    const Case cases[] = {
        {"English", QLocale(QLocale::English, QLocale::UnitedStates), "Whisper Small", 830, true},
        {"German, an hour's work", QLocale(QLocale::German, QLocale::Germany), "Whisper Small", 3723000, true},
        {"German, seconds", QLocale(QLocale::German, QLocale::Germany), "Whisper Small", 12400, true},
        {"a title longer than the sheet", QLocale(QLocale::German, QLocale::Germany),
         "Whisper Large v3 Turbo quantised for the smallest machines we know", 3723000, false},
    };
    // A default-constructed QLocale holds the current default, which is put back after the loop so
    // that later tests format as before.
    const QLocale was;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before the sheet is built, so texts formatted in its constructor already follow
        // the case's language.
        QLocale::setDefault(c.locale);
        RecordingMetadata metadata;
        metadata.modelName = QString::fromUtf8(c.voiceModel);
        metadata.processingTime = c.processingMs;
        metadata.duration = c.processingMs;
        RecordingDetailsSheet sheet(dependencies(reports),
                                    recordingIn(QUuid::createUuid().toString(QUuid::WithoutBraces), metadata));
        sheet.resize(sheet.width(), 700);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        // Lets pending layout events run, so that the sizes measured below are the settled ones.
        QApplication::processEvents();
        const auto* title = sheet.findChild<QLabel*>(QStringLiteral("voiceModelTitle"));
        const auto* value = sheet.findChild<QLabel*>(QStringLiteral("voiceModelValue"));
        ASSERT_TRUE(title && value);
        const QFontMetrics titleMetrics(title->font());
        if (c.titleWhole) {
            EXPECT_EQ(title->text(), QString::fromUtf8(c.voiceModel));
            EXPECT_GE(title->width(), titleMetrics.horizontalAdvance(title->text()));
        } else {
            // U+2026 is the ellipsis. The full name must then be reachable through the tooltip.
            EXPECT_TRUE(title->text().endsWith(QChar(0x2026))) << qPrintable(title->text());
            EXPECT_EQ(title->toolTip(), QString::fromUtf8(c.voiceModel));
        }
        // The value is shown whole: on one line or wrapped, never cut, and
        // beside the title, inside the card.
        EXPECT_GE(value->height(), value->heightForWidth(value->width())) << qPrintable(value->text());
        // The labels may have different parents, so both rectangles are taken into the sheet's
        // coordinates before they are compared.
        const QRect titleArea(title->mapTo(&sheet, QPoint()), title->size());
        const QRect valueArea(value->mapTo(&sheet, QPoint()), value->size());
        EXPECT_FALSE(titleArea.intersects(valueArea));
        EXPECT_LE(valueArea.right(), sheet.width() - 16);
        // At least the first word fits on a line, so wrapping does not have to break within it.
        EXPECT_GE(value->width(), QFontMetrics(value->font()).horizontalAdvance(value->text().section(u' ', 0, 0)));
    }
    QLocale::setDefault(was);
}

TEST(MeetingCalendarDetailsTest, LinesCopyTextAndEventAddress)
{
    const QStringList names = {QStringLiteral("Ana"), QStringLiteral("Ben"), QStringLiteral("Cy")};
    EXPECT_EQ(MeetingCalendarDetails::invitedText(3), QStringLiteral("3 invited"));
    EXPECT_EQ(MeetingCalendarDetails::namesText(names), QStringLiteral("Ana, Ben, Cy"));
    EXPECT_EQ(MeetingCalendarDetails::copyText(names), QStringLiteral("Ana\nBen\nCy"));
    // The event's id is percent-encoded whole, so its ?, =, / and # stay part of the id and do not
    // begin a query, path step or fragment. The % becomes %25 and the space %20.
    EXPECT_EQ(CalendarEventOpener::eventAddress(QStringLiteral("AB 12?x=%/y#z")).toString(QUrl::FullyEncoded),
              QStringLiteral("ical://ekevent/AB%2012%3Fx%3D%25%2Fy%23z?method=show&options=more"));

    SheetClipboard clipboard;
    MeetingCalendarDetails card(clipboard, QStringLiteral("Weekly"), names, QStringLiteral("event-1"));
    EXPECT_FALSE(card.showsOpenInCalendar()) << "no calendar program opens one event here";
    ASSERT_NE(card.copyButton(), nullptr);
    EXPECT_TRUE(card.copyButton()->copy());
    EXPECT_EQ(clipboard.content, QStringLiteral("Ana\nBen\nCy"));
}

TEST(MeetingCalendarDetailsTest, AttendeesPastTheListBudgetAreShownBoundedAndCopiedWhole)
{
    QStringList names;
    // The list budget shows through as 2000 names: the entries up to Attendee 1999 come out, and
    // 2500 - 2000 = 500 are counted as more.
    for (int i = 0; i < 2500; ++i)
        names << QStringLiteral("Attendee %1").arg(i);
    // Index 7 lies within the shown part, so the limit on a single name is tested along with the
    // limit on the list.
    names[7] = QString(50'000, u'n');
    const QString shown = MeetingCalendarDetails::namesText(names);
    EXPECT_TRUE(shown.contains(QStringLiteral("Attendee 1999, and 500 more"))) << qPrintable(shown.right(60));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("and 500 more")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Attendee 2000")));
    EXPECT_FALSE(shown.contains(QString(ContentBudget::kLineUnits, u'n'))) << "a name of 50,000 letters shown whole";
    // A cut name keeps kLineUnits - 1 letters and ends in the ellipsis, which makes kLineUnits in
    // all.
    EXPECT_TRUE(shown.contains(QString(ContentBudget::kLineUnits - 1, u'n') + QChar(0x2026)));

    SheetClipboard clipboard;
    MeetingCalendarDetails card(clipboard, QStringLiteral("All hands"), names, std::nullopt);
    const QList<QLabel*> labels = card.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const QLabel* l) { return l->text() == shown; }))
        << "the card does not show the bounded names";
    ASSERT_NE(card.copyButton(), nullptr);
    EXPECT_TRUE(card.copyButton()->copy());
    EXPECT_EQ(clipboard.content, names.join(u'\n')) << "the copy is of every name, whole";
}

TEST_F(RecordingDetailsSheetTest, ThePromptCollapsesAndTheBackButtonClosesTheFormFirst)
{
    ReportUploadManager reports(m_network, QUrl(QStringLiteral("http://127.0.0.1:9/api")), {},
                                m_dir.filePath("private"));
    RecordingMetadata metadata;
    // Twenty lines are more than the collapsed label shows, which is why there is a toggle to
    // click.
    metadata.prompt = QStringLiteral("line\n").repeated(20);
    RecordingDetailsSheet sheet(dependencies(reports), recordingIn("p", metadata), true, true);
    sheet.resize(300, 600);
    sheet.show();
    ASSERT_NE(sheet.promptLabel(), nullptr);
    EXPECT_EQ(sheet.promptToggle()->text(), QStringLiteral("Show more"));
    const int collapsed = sheet.promptLabel()->maximumHeight();
    sheet.promptToggle()->click();
    EXPECT_TRUE(sheet.showsFullPrompt());
    EXPECT_GT(sheet.promptLabel()->maximumHeight(), collapsed);
    EXPECT_EQ(sheet.promptToggle()->text(), QStringLiteral("Show less"));

    int backs = 0;
    QObject::connect(&sheet, &RecordingDetailsSheet::backRequested, [&] { ++backs; });
    sheet.reportButton()->click();
    ASSERT_TRUE(sheet.isReportingIssue());
    EXPECT_EQ(sheet.headerTitle(), QStringLiteral("Report Issue"));
    // The first step back is used up by the open form and emits nothing; the second one leaves the
    // sheet and is signalled.
    sheet.goBack();
    EXPECT_FALSE(sheet.isReportingIssue());
    EXPECT_EQ(backs, 0);
    sheet.goBack();
    EXPECT_EQ(backs, 1);
}

TEST_F(RecordingDetailsSheetTest, OpenFileLocationAsksTheFileManagerElseOpensTheFolder)
{
    ReportUploadManager reports(m_network, QUrl(QStringLiteral("http://127.0.0.1:9/api")), {},
                                m_dir.filePath("private"));
    const Recording recording = recordingIn("reveal me", {});
    const QUrl folder = QUrl::fromLocalFile(recording.folderPath);

    // No bus: the folder itself opens.
    RecordingDetailsSheet sheet(dependencies(reports), recording);
    // An optional tells no answer yet from the answer false, which is the one expected here.
    std::optional<bool> byFileManager;
    QObject::connect(&sheet, &RecordingDetailsSheet::folderRevealed, [&](bool shown) { byFileManager = shown; });
    sheet.openFileButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return byFileManager.has_value(); }));
    EXPECT_FALSE(*byFileManager);
    EXPECT_EQ(m_opened, QList<QUrl>{folder});

    // A file manager on the bus takes it.
    test::DBusMockBus bus;
    ASSERT_TRUE(bus.isRunning());
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    const QString path = QStringLiteral("/org/freedesktop/FileManager1");
    ASSERT_TRUE(bus.startMock({}, service, path, service));
    // The signature "ass" is an array of strings and then a string: the addresses to show and a
    // startup id, as ShowItems takes them.
    bus.callMock(service, path, QStringLiteral("AddMethod"),
                 {QString(), QStringLiteral("ShowItems"), QStringLiteral("ass"), QString(), QString()});
    // The first half left the folder in the list; it is emptied so that the check below sees
    // whether the fallback ran this time.
    m_opened.clear();
    RecordingFolderRevealer revealer(bus.connect(QStringLiteral("velm-reveal")),
                                     [this](const QUrl& url) { m_opened << url; });
    EXPECT_TRUE(QCoro::waitFor(revealer.reveal(recording.folderPath)));
    EXPECT_TRUE(m_opened.isEmpty());
    const QVariantList calls =
        bus.callMock(service, path, QStringLiteral("GetMethodCalls"), {QStringLiteral("ShowItems")});
    ASSERT_FALSE(calls.isEmpty());
    // The reply is an array of structures, one per call, with a time and the call's arguments.
    // QDBusArgument is read in sequence, so the array and the structure must be entered, and the
    // time taken, before the arguments.
    const QDBusArgument argument = calls[0].value<QDBusArgument>();
    argument.beginArray();
    ASSERT_FALSE(argument.atEnd());
    argument.beginStructure();
    qulonglong time = 0;
    QVariantList arguments;
    argument >> time >> arguments;
    argument.endStructure();
    ASSERT_EQ(arguments.size(), 2);
    EXPECT_EQ(arguments[0].toStringList(), QStringList{folder.toString()});
}

TEST_F(RecordingDetailsSheetTest, TheReportSendsItsOwnFolderAndTellsFailures)
{
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    QList<QByteArray> bodies;
    // The handler reads this by reference, so each case sets its answer here before it submits.
    test::LoopbackHttpServer::Response next;
    server.setHandler([&](const test::LoopbackHttpServer::Request& request) {
        bodies << request.body;
        return next;
    });
    ReportUploadManager reports(m_network, server.url("/api"), {}, m_dir.filePath("private"));
    const Recording first = recordingIn("first-recording", {});
    const Recording second = recordingIn("second-recording", {});
    RecordingDetailsSheet firstSheet(dependencies(reports), first);
    // A second sheet with its form open is there to catch a form that sends another sheet's
    // recording: the archive must name first-recording.
    RecordingDetailsSheet secondSheet(dependencies(reports), second);
    firstSheet.openReportForm();
    secondSheet.openReportForm();
    ReportIssueForm* form = firstSheet.reportForm();
    ASSERT_NE(form, nullptr);
    form->setShowsAlerts(false);

    // Blank characters alone do not count as a message, while those around a real one are kept, as
    // the failed cases check.
    form->setMessage(QStringLiteral("  \n\t "));
    EXPECT_FALSE(form->submitButton()->isEnabled());
    form->setMessage(QStringLiteral("  it cut off \n"));
    EXPECT_TRUE(form->submitButton()->isEnabled());

    struct Case {
        const char* name;
        int status;
        QByteArray body;
        bool succeeds;
    };
    // The accepted case has to be last: a failure puts the form back to editing with its message,
    // ready for another submit, whereas success closes it. A 200 status is not enough; the body
    // must be JSON that says success is true.
    const Case cases[] = {
        {"declined", 200, R"({"success": false, "filename": "x.zip"})", false},
        {"server error", 500, R"({"error": "boom"})", false},
        {"not json", 200, "<html>", false},
        {"accepted", 200, R"({"success": true, "filename": "x.zip"})", true},
    };
    for (const Case& entry : cases) {
        next = {};
        next.status = entry.status;
        next.body = entry.body;
        bodies.clear();
        std::optional<QString> failure;
        // Connected anew for each case because the lambda writes to this round's failure, which is
        // gone at the end of the loop body. It is disconnected before then.
        auto connection =
            QObject::connect(form, &ReportIssueForm::failed, [&](const QString& text) { failure = text; });
        form->submit();
        // The state changes within submit itself, so no event loop has to run before it is seen.
        EXPECT_EQ(form->state(), ReportIssueForm::State::uploading) << entry.name;
        EXPECT_FALSE(form->cancelButton()->isEnabled());
        ASSERT_TRUE(test::waitUntil([&] { return form->state() != ReportIssueForm::State::uploading; }, 10000))
            << entry.name;
        QObject::disconnect(connection);
        // One submit makes one request; a retry would show as a second body.
        ASSERT_EQ(bodies.size(), 1) << entry.name;
        EXPECT_TRUE(reportedMetaJson(bodies[0]).contains("first-recording"))
            << "the sheet's own folder, " << entry.name;
        if (entry.succeeds) {
            EXPECT_EQ(form->state(), ReportIssueForm::State::submitted);
            EXPECT_EQ(form->submitLabel(), QStringLiteral("Submitted"));
        } else {
            EXPECT_TRUE(failure.has_value()) << entry.name;
            EXPECT_EQ(form->state(), ReportIssueForm::State::editing) << entry.name;
            EXPECT_EQ(form->message(), QStringLiteral("  it cut off \n")) << "kept, " << entry.name;
        }
    }
    ASSERT_TRUE(test::waitUntil([&] { return !firstSheet.isReportingIssue(); }, 3000)) << "closes a second later";
}

} // namespace
} // namespace velm

namespace velm {
namespace {

// The sheet opens on a click: building a meeting's sheet with its calendar
// card, attendees and a long prompt, and painting it once, stays well within
// a frame budget (50 ms; the bound here leaves room for a loaded machine).
TEST_F(RecordingDetailsSheetTest, OpensWithinItsBudget)
{
    ReportUploadManager reports(m_network, QUrl(QStringLiteral("http://127.0.0.1:9/api")), {},
                                m_dir.filePath("private"));
    RecordingMetadata meeting;
    meeting.datetime = QStringLiteral("2025-03-05T15:07:12Z");
    meeting.modeName = QStringLiteral("notes");
    meeting.modelName = QStringLiteral("Loopback");
    meeting.processingTime = 300;
    meeting.templateName = QStringLiteral("Stand-up");
    meeting.attendees =
        QStringList{QStringLiteral("Doe, Ana"), QStringLiteral("ben@example.com"), QStringLiteral("Cy")};
    meeting.calendarEventID = QStringLiteral("event 1");
    meeting.calendarEventTitle = QStringLiteral("Weekly");
    meeting.prompt = QStringLiteral("Summarise the meeting.\n").repeated(40);
    // Made outside the timed part, so writing its folder and file does not count.
    const Recording recording = recordingIn("timed", meeting);
    // The first sheet pays for fonts and icons once per process, as the app's first one does.
    {
        RecordingDetailsSheet warm(dependencies(reports), recording);
        warm.resize(300, 700);
        warm.grab();
    }
    QElapsedTimer clock;
    clock.start();
    RecordingDetailsSheet sheet(dependencies(reports), recording);
    sheet.resize(300, 700);
    // grab lays the widget out and paints it into a pixmap, so both are in the measured time
    // though the sheet is never shown.
    sheet.grab();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    std::printf("details sheet opening: %.2f ms (budget 50)\n", ms);
    EXPECT_LT(ms, 250.0);
}

} // namespace
} // namespace velm

namespace velm {
namespace {

// "Show info" on the History page of a wide window: the sheet stands whole
// inside the window at its trailing edge, opaque over the page.
TEST_F(RecordingDetailsSheetTest, TheSheetOverAWideHistoryPageIsWholeAndOpaque)
{
    ReportUploadManager reports(m_network, QUrl(QStringLiteral("http://127.0.0.1:9/api")), {},
                                m_dir.filePath("private"));
    ScriptedAudioPlayback player;
    RecordingPlaybackManager playback(player);
    RecordingMetadata metadata;
    metadata.datetime = QStringLiteral("2025-03-05T15:07:12Z");
    metadata.modelName = QStringLiteral("Whisper Small");
    metadata.prompt = QStringLiteral("Write it down as said.");
    const Recording recording = recordingIn("shown", metadata);
    HistoryListView page({{m_history, playback, m_clipboard, m_center, DelayScheduler::qtTimers(), {}},
                          {m_history, playback, m_clipboard, DelayScheduler::qtTimers()},
                          dependencies(reports)});
    page.resize(1680, 900);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.showInfo(recording);
    SideSheet* sheet = page.infoSheet();
    ASSERT_NE(sheet, nullptr);
    // At 1.0 the sheet is fully presented; measured earlier, its frame could still be on the way
    // in.
    ASSERT_TRUE(test::waitUntil([&] { return sheet->presentedAmount() == 1.0; }));
    QWidget* panel = sheet->panel();
    const QRect frame(panel->mapTo(&page, QPoint(0, 0)), panel->size());
    EXPECT_EQ(frame.width(), RecordingDetailsSheet::kSideSheetWidth);
    EXPECT_EQ(frame.right(), page.rect().right()) << "at the window's trailing edge";
    EXPECT_TRUE(page.rect().contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_EQ(frame.height(), page.height());

    // ARGB32 keeps the alpha unmultiplied and readable per pixel. The image is in device pixels,
    // while the frame is in logical ones.
    const QImage shot = page.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const qreal ratio = shot.devicePixelRatio();
    // QRect includes its last column and row, hence the + 1 before scaling and the - 1 after. At a
    // ratio of 2 the page's last column, 1679, becomes 1680 * 2 - 1 = 3359. Two device columns at
    // the leading edge are left out.
    const QRect body(QPoint(int(frame.left() * ratio) + 2, int(frame.top() * ratio)),
                     QPoint(int((frame.right() + 1) * ratio) - 1, int((frame.bottom() + 1) * ratio) - 1));
    const auto nearBlack = [&](int x, int y) {
        const QRgb pixel = shot.pixel(x, y);
        return qRed(pixel) < 16 && qGreen(pixel) < 16 && qBlue(pixel) < 16;
    };
    int seeThrough = 0;
    int blackPatches = 0; // 6 x 6 pixels all black: more than a glyph's stroke
    for (int y = body.top(); y <= body.bottom(); ++y) {
        for (int x = body.left(); x <= body.right(); ++x) {
            seeThrough += qAlpha(shot.pixel(x, y)) < 255 ? 1 : 0;
            // Patches start only at multiples of 6 and must lie whole inside the body, so they do
            // not overlap: the one at x = 12 covers columns 12 to 17. The alpha count above still
            // takes in each pixel.
            if (x % 6 || y % 6 || x + 5 > body.right() || y + 5 > body.bottom())
                continue;
            bool patch = true;
            for (int dy = 0; dy < 6 && patch; ++dy)
                for (int dx = 0; dx < 6 && patch; ++dx)
                    patch = nearBlack(x + dx, y + dy);
            blackPatches += patch ? 1 : 0;
        }
    }
    EXPECT_EQ(seeThrough, 0);
    EXPECT_EQ(blackPatches, 0);
}

} // namespace
} // namespace velm
