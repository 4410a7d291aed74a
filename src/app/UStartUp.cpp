#include "app/UStartUp.h"

#include "app/UApplicationWindows.h"
#include "app/UCommandLine.h"
#include "app/UTerminationSignals.h"
#include "common/UVersion.h"
#include "platform/UBusyCursor.h"
#include "platform/UQtPlatform.h"
#include "storage/MBackup.h"
#include "storage/MDataBaseCommon.h"

#include <QIcon>
#include <cstdio>
#include <memory>

int RunMarlune(int argc, char** argv, const std::function<void(TfrmMain&)>& beforeShow)
{
    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("Marlune"));
    TApplication::setApplicationVersion(QStringLiteral(MARLUNE_VERSION));
    // The menu entry's id: the desktop shows the window with that entry's name and icon.
    TApplication::setDesktopFileName(QStringLiteral("jp.ovenna.Marlune"));
    TApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/main/Marlune.svg")));
    app.LoadQtTranslation();

    TQtPlatform platform;
    // Qt has taken its own options out already.
    std::optional<QDate> day;
    try {
        day = ParseMarluneArguments(TApplication::arguments().mid(1));
    } catch (const ECommandLineError& failure) {
        std::fprintf(stderr, "marlune: %s\n", failure.what());
        platform.ShowError(QStringLiteral("Marlune を起動できません。\n%1").arg(QString::fromUtf8(failure.what())));
        return 2;
    }
    // A statement that waits for a file locked by another program shows the busy
    // cursor for as long as it waits.
    SetBusyWaitHook([] { return std::make_shared<TBusyCursor>(); });
    // A large copy of the data lets the window paint between its steps; the user's
    // input waits until the copy is done.
    SetCopyStepHook([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    // Start-up is not guarded: a failure is reported and the program ends before any
    // window shows.
    const std::unique_ptr<TApplicationWindows> windows = OpenApplicationWindows(platform);
    if (!windows) return 1;
    app.SetPlatform(&platform);
    // SIGTERM, SIGINT and SIGHUP close the main window the normal way, so that its
    // close handler stores the settings.
    const TTerminationSignals terminationSignals([&windows] { windows->frmMain->CloseOnSignal(); });
    // A Marlune already running is left as it is: this one opens a window of its own.
    if (day) windows->frmMain->ShowDay(*day);
    if (beforeShow) beforeShow(*windows->frmMain);
    windows->frmMain->show();
    const int status = app.exec();
    // Settings that could not be stored at a close on a signal were reported on stderr.
    return windows->frmMain->CloseFailed() ? 1 : status;
}
