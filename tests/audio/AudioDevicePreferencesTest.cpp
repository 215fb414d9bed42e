// The input-device preferences in a real settings file: the choice's two
// shapes and the three dictionaries, including entries of the wrong type.
#include "audio/AudioDevicePreferences.h"

#include "support/LogCapture.h"
#include "util/UserDefaults.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velm {
namespace {

// Each test gets its own temporary folder with one INI file, reached in two ways: through
// UserDefaults and AudioDevicePreferences, and through short-lived QSettings objects that bypass
// both. The raw writer plants types the setters do not take, and the raw reader shows the form a
// setter left behind. Tests that plant raw values build a second UserDefaults afterwards, so their
// reading begins after the write. The log capture lets them check that bad data is reported as
// well as skipped.
class AudioDevicePreferencesTest : public ::testing::Test {
protected:
    QString path() const { return folder.filePath(QStringLiteral("velmorandine.conf")); }

    /// Writes a value the way another build or a hand edit left it.
    void storeRaw(const QString& key, const QVariant& value)
    {
        QSettings settings(path(), QSettings::IniFormat);
        settings.setValue(key, value);
        settings.sync();
    }

    QVariant storedRaw(const QString& key) const
    {
        QSettings settings(path(), QSettings::IniFormat);
        return settings.value(key);
    }

    // Declaration order matters here: path() needs the folder when defaults is initialized, and
    // preferences is built on defaults. Destruction runs the other way, so the folder outlives
    // both users of its file.
    test::LogCapture log;
    QTemporaryDir folder;
    UserDefaults defaults{std::make_unique<SettingsFileDefaultsBackend>(path())};
    AudioDevicePreferences preferences{defaults};
};

TEST_F(AudioDevicePreferencesTest, ChoiceHasTwoShapesAndFollowsTheDefaultWhenNothingIsStored)
{
    // A null QString and an empty one compare equal, so the id checks in this test accept either.
    EXPECT_TRUE(preferences.useDefaultAudioDevice());
    EXPECT_EQ(preferences.selectedDeviceID(), QString());

    preferences.storeFixedDevice(QStringLiteral("alsa_input.usb-Blue_Yeti-00.analog-stereo"));
    EXPECT_FALSE(preferences.useDefaultAudioDevice());
    EXPECT_EQ(preferences.selectedDeviceID(), QStringLiteral("alsa_input.usb-Blue_Yeti-00.analog-stereo"));

    // Going back to the default must also drop the stored id; a leftover would show in the second
    // check below.
    preferences.storeSystemDefault();
    EXPECT_TRUE(preferences.useDefaultAudioDevice());
    EXPECT_EQ(preferences.selectedDeviceID(), QString());

    preferences.storeFixedDevice(QString()); // no id: the system default
    EXPECT_TRUE(preferences.useDefaultAudioDevice());
}

TEST_F(AudioDevicePreferencesTest, DictionariesRoundTripThroughTheFileWithTheirTypes)
{
    // Each dictionary gets a different key, so one read from another's place would show.
    preferences.setUserExcludedDevices({{QStringLiteral("mic.a"), QStringLiteral("Webcam Mic")}});
    preferences.setSelectionCounts({{QStringLiteral("mic.b"), 4}});
    // The half is exact in binary, so plain equality works, and it would be lost if the value
    // passed through an integer.
    preferences.setPriorityDevices({{QStringLiteral("mic.c"), 1765000000.5}});
    // storedRaw reads through a separate QSettings, so the values have to reach the file first.
    defaults.sync();

    AudioDevicePreferences reread(defaults);
    EXPECT_EQ(reread.userExcludedDevices(), (std::map<QString, QString>{{"mic.a", "Webcam Mic"}}));
    EXPECT_EQ(reread.selectionCounts(), (std::map<QString, qint64>{{"mic.b", 4}}));
    EXPECT_EQ(reread.priorityDevices(), (std::map<QString, double>{{"mic.c", 1765000000.5}}));
    // Stored as dictionaries of typed values, as before.
    const QVariantMap counts = storedRaw(QStringLiteral("deviceSelectionCounts")).toMap();
    EXPECT_TRUE(counts.value(QStringLiteral("mic.b")).canConvert<qint64>());
    EXPECT_EQ(counts.value(QStringLiteral("mic.b")).toLongLong(), 4);
}

// Reading the whole dictionary as empty over one bad value would let the
// next write erase every other exclusion, count or priority.
TEST_F(AudioDevicePreferencesTest, AWrongTypedEntryIsSkippedAndTheOthersSurviveTheNextWrite)
{
    // Both bad entries would pass a lenient toString(): 12 becomes "12", and a list of one string
    // becomes that string.
    storeRaw(QStringLiteral("userExcludedInputDevices"),
             QVariantMap{{QStringLiteral("mic.keep"), QStringLiteral("Desk Mic")},
                         {QStringLiteral("mic.number"), 12},
                         {QStringLiteral("mic.list"), QStringList{QStringLiteral("x")}}});
    // A whole double counts as a number, so 5.0 reads as 5, while 2.5 is dropped and not rounded.
    // The text and the bool would convert to 7 and 1, so the stored type has to decide, not
    // whether a conversion exists.
    storeRaw(QStringLiteral("deviceSelectionCounts"), QVariantMap{{QStringLiteral("mic.int"), 3},
                                                                  {QStringLiteral("mic.whole-double"), 5.0},
                                                                  {QStringLiteral("mic.fraction"), 2.5},
                                                                  {QStringLiteral("mic.text"), QStringLiteral("7")},
                                                                  {QStringLiteral("mic.bool"), true}});
    // An integer time is widened to double. NaN is a double by type, so a type check alone would
    // let it in.
    storeRaw(QStringLiteral("priorityInputDevices"),
             QVariantMap{{QStringLiteral("mic.time"), 1765000000.25},
                         {QStringLiteral("mic.int-time"), qint64(1765000001)},
                         {QStringLiteral("mic.text"), QStringLiteral("yesterday")},
                         {QStringLiteral("mic.nan"), std::nan("")}});
    UserDefaults fresh(std::make_unique<SettingsFileDefaultsBackend>(path()));
    AudioDevicePreferences reread(fresh);

    EXPECT_EQ(reread.userExcludedDevices(), (std::map<QString, QString>{{"mic.keep", "Desk Mic"}}));
    EXPECT_EQ(reread.selectionCounts(), (std::map<QString, qint64>{{"mic.int", 3}, {"mic.whole-double", 5}}));
    EXPECT_EQ(reread.priorityDevices(),
              (std::map<QString, double>{{"mic.time", 1765000000.25}, {"mic.int-time", 1765000001.0}}));
    // Three entries were dropped by the one read above, yet one line is expected: the warning is
    // per dictionary, not per entry.
    EXPECT_EQ(log.linesContaining(QStringLiteral("entries of the wrong type in deviceSelectionCounts")).size(), 1);

    // The usual read, change and write back: the two good entries must come through beside the new
    // one.
    auto counts = reread.selectionCounts();
    counts[QStringLiteral("mic.new")] = 1;
    reread.setSelectionCounts(counts);
    EXPECT_EQ(reread.selectionCounts(),
              (std::map<QString, qint64>{{"mic.int", 3}, {"mic.whole-double", 5}, {"mic.new", 1}}));
}

TEST_F(AudioDevicePreferencesTest, AValueThatIsNoDictionaryReadsAsEmpty)
{
    // A bare string sits where a map belongs, so there are no single entries to save.
    storeRaw(QStringLiteral("priorityInputDevices"), QStringLiteral("mic.a"));
    UserDefaults fresh(std::make_unique<SettingsFileDefaultsBackend>(path()));
    EXPECT_TRUE(AudioDevicePreferences(fresh).priorityDevices().empty());
    EXPECT_EQ(log.linesContaining(QStringLiteral("instead of a dictionary")).size(), 1);
}

} // namespace
} // namespace velm
