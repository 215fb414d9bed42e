/*
 * Drives the dialog behind the picker directly, through the pointer from openDialog(), and checks
 * what reaches the callback: the chosen path after an accept, nothing after a reject.
 */
#include "app/TranscribeFilePicker.h"
#include "support/TempDir.h"

#include <QFileDialog>

#include <gtest/gtest.h>

using namespace velm;
using namespace velm::test;

TEST(TranscribeFilePicker, OffersMediaFilesAndReportsTheChoice)
{
    TempDir folder;
    TranscribeFilePicker picker;
    QStringList chosen;
    picker.chooseFileToTranscribe([&](const QString& path) { chosen << path; });
    QFileDialog* dialog = picker.openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Select an audio or video file to transcribe");
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Transcribe");
    const QString filter = dialog->nameFilters().join(' ');
    EXPECT_TRUE(filter.contains("*.opus"));
    EXPECT_FALSE(filter.contains("*.txt"));

    // This callback would append "second". The final comparison with a list holding just the file
    // shows that a request made while the dialog is open is dropped, not queued.
    picker.chooseFileToTranscribe([&](const QString&) { chosen << "second"; });
    EXPECT_EQ(picker.openDialog(), dialog); // one at a time

    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setDirectory(folder.path());
    const QString file = folder.filePath("talk.opus");
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    dialog->selectFile(file);
    // QFileDialog declares accept() protected, while it is public in QDialog. The cast gets past
    // that, and the virtual call still runs the file dialog's own version.
    static_cast<QDialog*>(dialog)->accept(); // as the Transcribe button does
    EXPECT_EQ(chosen, QStringList{file});
}

TEST(TranscribeFilePicker, CancellingCallsNothing)
{
    TranscribeFilePicker picker;
    bool called = false;
    picker.chooseFileToTranscribe([&](const QString&) { called = true; });
    picker.openDialog()->reject();
    EXPECT_FALSE(called);
}
