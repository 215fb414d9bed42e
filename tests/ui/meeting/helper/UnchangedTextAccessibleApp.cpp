// The meeting's template button and the card of the meeting now in a
// window, for hearing over the accessibility bus what they announce. It
// prints "ready" once shown; on a line "go" it renames its window (a mark
// for the listener), sets both to what they already say, then changes the
// button's template and the card's latest words, and prints "done".
#include "ui/meeting/list/MeetingCurrentCard.h"
#include "ui/meeting/toolbar/MeetingTemplateButton.h"

#include <QApplication>
#include <QDateTime>
#include <QSocketNotifier>
#include <QVBoxLayout>

#include <cstdio>
#include <unistd.h>

namespace {

velm::MeetingCurrentCardModel cardWith(const QString& line)
{
    velm::MeetingCurrentCardModel model;
    model.title = QStringLiteral("Weekly");
    model.startedAt = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    model.latestLine = line;
    return model;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Unchanged text"));
    window.resize(560, 200);
    auto* layout = new QVBoxLayout(&window);
    auto* button = new velm::MeetingTemplateButton(&window);
    button->setTemplate(QStringLiteral("doc.text"), QStringLiteral("Summary"), false);
    layout->addWidget(button);
    auto* card = new velm::MeetingCurrentCard(cardWith(QStringLiteral("Hello")), true, &window);
    layout->addWidget(card);
    window.show();
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char line[64];
        if (!fgets(line, sizeof line, stdin)) {
            app.quit();
            return;
        }
        window.setWindowTitle(QStringLiteral("Marked"));
        button->setTemplate(QStringLiteral("doc.text"), QStringLiteral("Summary"), false);
        card->setModel(cardWith(QStringLiteral("Hello")));
        button->setTemplate(QStringLiteral("doc.text"), QStringLiteral("Interview"), false);
        card->setModel(cardWith(QStringLiteral("Hello there")));
        fputs("done\n", stdout);
        fflush(stdout);
    });
    fputs("ready\n", stdout);
    fflush(stdout);
    return app.exec();
}
