// A meeting's calendar card alone in a window, for pressing its controls as
// a screen reader does over the accessibility bus. It prints "ready" once
// shown, and "copied <text>" (line breaks as "|") each time something is
// copied.
#include "input/PasteClipboard.h"
#include "ui/history/MeetingCalendarDetails.h"

#include <QApplication>

#include <cstdio>

namespace {

class PrintingClipboard final : public velm::PasteClipboard {
public:
    std::optional<std::vector<velm::PasteboardItem>> backupItems() override { return std::nullopt; }
    bool setString(const QString& text, bool) override
    {
        const QByteArray line = "copied " + QString(text).replace(u'\n', u'|').toUtf8() + '\n';
        fputs(line.constData(), stdout);
        fflush(stdout);
        return true;
    }
    bool isOwnChange() const override { return true; }
    void restoreItems(const std::vector<velm::PasteboardItem>&) override {}
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    PrintingClipboard clipboard;
    velm::MeetingCalendarDetails card(clipboard, QStringLiteral("Weekly"),
                                      {QStringLiteral("Ana"), QStringLiteral("Ben")}, std::nullopt);
    card.setWindowTitle(QStringLiteral("Calendar card"));
    card.resize(320, 160);
    card.show();
    fputs("ready\n", stdout);
    fflush(stdout);
    return app.exec();
}
