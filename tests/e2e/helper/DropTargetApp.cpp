// An application a note is dragged into: one window titled "Note drop"
// that takes any drop. `velm_e2e_drop_app <report file>` appends a line per
// event to the report: "enter" when a drag comes over the window, and on a
// drop "file <base64 name> <base64 content>" for each local file, else
// "text <base64>".
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QWidget>

namespace {

class DropWindow final : public QWidget {
public:
    explicit DropWindow(QString report) : m_report(std::move(report))
    {
        setWindowTitle(QStringLiteral("Note drop"));
        setAcceptDrops(true);
        resize(360, 300);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        event->acceptProposedAction();
        say("enter");
    }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override
    {
        const QMimeData* data = event->mimeData();
        bool any = false;
        for (const QUrl& url : data->urls()) {
            if (!url.isLocalFile())
                continue;
            QFile file(url.toLocalFile());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            say("file " + QFileInfo(file).fileName().toUtf8().toBase64() + ' ' + file.readAll().toBase64());
            any = true;
        }
        if (!any)
            say("text " + data->text().toUtf8().toBase64() + " formats " +
                data->formats().join(QLatin1Char(',')).toUtf8());
        event->acceptProposedAction();
    }

private:
    void say(const QByteArray& line)
    {
        QFile file(m_report);
        if (file.open(QIODevice::Append))
            file.write(line + '\n');
    }

    QString m_report;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (application.arguments().size() != 2)
        return 2;
    DropWindow window(application.arguments().at(1));
    window.show();
    return application.exec();
}
