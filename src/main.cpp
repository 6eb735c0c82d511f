#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "platform/ApplicationIcon.h"
#include "platform/BuildInfo.h"
#include "platform/FileURL.h"
#include "platform/SingleInstance.h"
#include "platform/UserFolders.h"
#include "platform/WindowActivation.h"

#include <QApplication>
#include <QUrl>

#include <cstdio>

namespace {

QList<QUrl> fileURLs(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    return urls;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const ruvo::CommandLine commandLine = ruvo::parseCommandLine(arguments);
    switch (commandLine.action) {
    case ruvo::CommandLine::Action::Help:
        std::fputs(qPrintable(ruvo::usageText()), stdout);
        return 0;
    case ruvo::CommandLine::Action::Version:
        std::fputs(qPrintable(ruvo::versionText()), stdout);
        return 0;
    case ruvo::CommandLine::Action::Invalid:
        std::fprintf(stderr, "ruvo: unknown option '%s'\nTry 'ruvo --help' for more information.\n",
                     qPrintable(commandLine.badOption));
        return 2;
    case ruvo::CommandLine::Action::Open:
        break;
    }

    // Qt sees no arguments: its own options would take file names for themselves.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("ruvo"));
    QApplication::setOrganizationName(QStringLiteral("ruvo"));
    QApplication::setApplicationDisplayName(QStringLiteral("ruvo"));
    QApplication::setDesktopFileName(QString::fromLatin1(ruvo::build::appId));
    QApplication::setWindowIcon(ruvo::applicationIcon());
    // Window frames are state, not configuration: keep them out of ~/.config/ruvo.
    ruvo::keepSettingsInStateHome();

    // Paths are made absolute here, against this process's working directory;
    // "..", which may follow a link, is left for the receiver to resolve.
    QStringList paths;
    for (const QString &argument : commandLine.paths)
        paths.append(ruvo::absolutePathKeepingLinks(argument));

    ruvo::SingleInstance instance;
    switch (instance.start(paths)) {
    case ruvo::SingleInstance::Role::HandedOver:
        return 0;
    case ruvo::SingleInstance::Role::NoAnswer:
        // A second ruvo beside it could show one file twice, and the last save would win.
        std::fprintf(stderr, "ruvo: another ruvo holds %s but does not answer; quit it and start again.\n",
                     qPrintable(instance.lockPath()));
        return 1;
    case ruvo::SingleInstance::Role::Running:
        break;
    }

    ruvo::AppDelegate delegate;
    QObject::connect(&instance, &ruvo::SingleInstance::pathsReceived, &delegate,
                     [&delegate](const QStringList &received, const QByteArray &token) {
                         ruvo::adoptActivationToken(token);
                         delegate.openURLs(fileURLs(received));
                     });
    QObject::connect(&instance, &ruvo::SingleInstance::reopenRequested, &delegate,
                     [&delegate](const QByteArray &token) {
                         ruvo::adoptActivationToken(token);
                         delegate.handleLaunchWithoutFiles();
                     });
    delegate.applicationDidFinishLaunching(fileURLs(paths));
    return app.exec();
}
