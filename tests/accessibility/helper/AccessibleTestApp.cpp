// A small Qt application whose accessibility tree the tests read: a menu bar
// with an Edit menu, a text field, a password field and an optional grid of
// buttons. It takes commands on standard input, one per line:
//   text <utf-8 text>        set the field's text
//   select <start> <length>  select in the field (UTF-16 offsets)
//   focus field|password     move the keyboard focus
//   hang <milliseconds>      block the main thread (a hung application)
//   join <text>              add a push button with that text (one joins a call)
//   leave <text>             remove the push buttons with that text
//   rename <text>|<new>      give the push buttons and labels with that text a new one
//   describe <text>|<desc>   give them an accessible description
// and answers each with "ok" once done. Options: --buttons N adds N buttons;
// for call windows --call-title T names the window, --button T and
// --disabled-button T add a push button with that text, --label T a label,
// --tabs "a|b" adds a
// tab bar, --nest N puts the controls N containers deep, --cycle adds an
// element whose last child is the window itself (a cycle in the tree).
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTabBar>
#include <QTextStream>
#include <QThread>
#include <QVBoxLayout>

#include <cstdio>
#include <unistd.h>

namespace {

/// A container whose accessible children end with its own window.
class CycleWidget final : public QWidget {};

class CycleAccessible final : public QAccessibleWidget {
public:
    explicit CycleAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Grouping) {}
    int childCount() const override { return QAccessibleWidget::childCount() + 1; }
    QAccessibleInterface* child(int index) const override
    {
        if (index == QAccessibleWidget::childCount())
            return QAccessible::queryAccessibleInterface(widget()->window());
        return QAccessibleWidget::child(index);
    }
};

QAccessibleInterface* cycleFactory(const QString& /*className*/, QObject* object)
{
    if (auto* cycle = dynamic_cast<CycleWidget*>(object))
        return new CycleAccessible(cycle);
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QAccessible::installFactory(cycleFactory);
    int buttons = 0;
    const QStringList arguments = app.arguments();
    if (const int at = arguments.indexOf(QStringLiteral("--buttons")); at >= 0)
        buttons = arguments.value(at + 1).toInt();

    QMainWindow window;
    const qsizetype titleAt = arguments.indexOf(QStringLiteral("--call-title"));
    window.setWindowTitle(titleAt >= 0 ? arguments.value(titleAt + 1) : QStringLiteral("Accessible test window"));
    auto* edit = window.menuBar()->addMenu(QStringLiteral("&File"));
    edit->addAction(QStringLiteral("Quit"), &app, &QApplication::quit);
    edit = window.menuBar()->addMenu(QStringLiteral("&Edit"));

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* field = new QLineEdit;
    field->setAccessibleName(QStringLiteral("Message"));
    field->setPlaceholderText(QStringLiteral("Write a message"));
    auto* password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    password->setAccessibleName(QStringLiteral("Password"));
    password->setText(QStringLiteral("hunter2-secret"));
    layout->addWidget(field);
    layout->addWidget(password);
    // Buttons come in rows of 40, as real windows nest their controls.
    for (int first = 0; first < buttons; first += 40) {
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(1);
        for (int i = first; i < std::min(buttons, first + 40); ++i) {
            auto* button = new QPushButton(QStringLiteral("B%1").arg(i));
            button->setMinimumSize(4, 4);
            button->setMaximumSize(24, 12);
            rowLayout->addWidget(button);
        }
        layout->addWidget(row);
    }
    for (qsizetype at = 0; at + 1 < arguments.size(); ++at) {
        const QString& option = arguments.at(at);
        if (option == QLatin1String("--button") || option == QLatin1String("--disabled-button")) {
            auto* button = new QPushButton(arguments.at(at + 1));
            button->setEnabled(option == QLatin1String("--button"));
            layout->addWidget(button);
        } else if (option == QLatin1String("--label")) {
            layout->addWidget(new QLabel(arguments.at(at + 1)));
        } else if (option == QLatin1String("--cycle")) {
            auto* cycle = new CycleWidget;
            (new QVBoxLayout(cycle))->addWidget(new QPushButton(arguments.at(at + 1)));
            layout->addWidget(cycle);
        } else if (option == QLatin1String("--tabs")) {
            auto* tabs = new QTabBar;
            for (const QString& tab : arguments.at(at + 1).split(QLatin1Char('|')))
                tabs->addTab(tab);
            layout->addWidget(tabs);
        }
    }
    if (const qsizetype nestAt = arguments.indexOf(QStringLiteral("--nest")); nestAt >= 0) {
        for (int level = arguments.value(nestAt + 1).toInt(); level > 0; --level) {
            auto* outer = new QWidget;
            (new QVBoxLayout(outer))->addWidget(central);
            central = outer;
        }
    }
    window.setCentralWidget(central);

    const auto addEditItem = [&](const QString& title, QKeySequence shortcut, auto slot) {
        QAction* action = edit->addAction(title);
        action->setShortcut(shortcut);
        QObject::connect(action, &QAction::triggered, slot);
    };
    addEditItem(QStringLiteral("Cut"), QKeySequence(QStringLiteral("Ctrl+X")), [field] { field->cut(); });
    addEditItem(QStringLiteral("Copy"), QKeySequence(QStringLiteral("Ctrl+C")), [field] { field->copy(); });
    // The test sees the press through the field's text.
    addEditItem(QStringLiteral("Paste"), QKeySequence(QStringLiteral("Ctrl+V")),
                [field] { field->insert(QStringLiteral("[pasted]")); });
    addEditItem(QStringLiteral("Select All"), QKeySequence(QStringLiteral("Ctrl+A")), [field] { field->selectAll(); });
    window.menuBar()->addMenu(QStringLiteral("&View"))->addAction(QStringLiteral("Zoom"));

    window.resize(buttons > 0 ? 1100 : 400, buttons > 0 ? 760 : 200);
    window.show();
    window.activateWindow();
    field->setFocus();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        if (!fgets(buffer, sizeof buffer, stdin)) {
            app.quit();
            return;
        }
        const QString line = QString::fromUtf8(buffer).chopped(QByteArray(buffer).endsWith('\n') ? 1 : 0);
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (command == QLatin1String("text")) {
            field->setText(rest);
        } else if (command == QLatin1String("select")) {
            field->setSelection(rest.section(QLatin1Char(' '), 0, 0).toInt(),
                                rest.section(QLatin1Char(' '), 1, 1).toInt());
        } else if (command == QLatin1String("caret")) {
            field->setCursorPosition(rest.toInt());
        } else if (command == QLatin1String("focus")) {
            (rest == QLatin1String("password") ? password : field)->setFocus();
        } else if (command == QLatin1String("join")) {
            layout->addWidget(new QPushButton(rest));
        } else if (command == QLatin1String("leave")) {
            for (QPushButton* button : window.findChildren<QPushButton*>())
                if (button->text() == rest)
                    delete button;
        } else if (command == QLatin1String("rename") || command == QLatin1String("describe")) {
            const QString text = rest.section(QLatin1Char('|'), 0, 0);
            const QString change = rest.section(QLatin1Char('|'), 1);
            for (QPushButton* button : window.findChildren<QPushButton*>())
                if (button->text() == text) {
                    if (command == QLatin1String("rename"))
                        button->setText(change);
                    else
                        button->setAccessibleDescription(change);
                }
            if (command == QLatin1String("rename"))
                for (QLabel* label : window.findChildren<QLabel*>())
                    if (label->text() == text)
                        label->setText(change);
        } else if (command == QLatin1String("hang")) {
            fputs("ok\n", stdout);
            fflush(stdout);
            QThread::msleep(rest.toULong());
            return;
        }
        app.processEvents();
        fputs("ok\n", stdout);
        fflush(stdout);
    });
    fputs("ready\n", stdout);
    fflush(stdout);
    return app.exec();
}
