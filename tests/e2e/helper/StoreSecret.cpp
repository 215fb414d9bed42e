// Stores one secret in the desktop's keychain as the application stores
// its own: `velm_e2e_store_secret <service> <key> <secret>` (a test's
// made-up secret only). Exits 0 once the keychain has it.
#include <QCoreApplication>

#include <qt6keychain/keychain.h>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4) {
        std::fputs("usage: velm_e2e_store_secret <service> <key> <secret>\n", stderr);
        return 2;
    }
    const QString secret = arguments.at(3);
    auto* job = new QKeychain::WritePasswordJob(arguments.at(1), &application);
    job->setAutoDelete(false);
    job->setKey(arguments.at(2));
    job->setTextData(secret);
    int result = 1;
    QObject::connect(job, &QKeychain::Job::finished, &application, [&] {
        if (job->error() != QKeychain::NoError)
            std::fprintf(stderr, "the keychain refused: %s\n", qPrintable(job->errorString()));
        result = job->error() == QKeychain::NoError ? 0 : 1;
        application.quit();
    });
    job->start();
    application.exec();
    return result;
}
