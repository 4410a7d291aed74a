// marlune-upcoming: what is coming, from the command line or as a desktop notification.
#include "cli/UNotifier.h"
#include "cli/UUpcomingRun.h"
#include "common/UDataFolder.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    TDBusNotifier notifier;
    TUpcomingContext context;
    context.Today = QDate::currentDate();
    context.DefaultDatabase = DatabaseFileOf(DataFolderOf(HomePath()));
    context.Notifier = &notifier;
    context.ShownRemindersFile = StateFolder() + QStringLiteral("/shown-reminders");
    return RunUpcoming(app.arguments().mid(1), context, out, err);
}
