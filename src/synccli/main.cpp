// marlune-sync: one two-way sync of the data file with the calendar server, without a window.
#include "common/UDataFolder.h"
#include "synccli/USyncRun.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    TSyncRunContext context;
    context.DefaultDatabase = DatabaseFileOf(DataFolderOf(HomePath()));
    return RunSyncCommand(app.arguments().mid(1), context, out, err);
}
