/*
 * Runs the command in-process: Run supplies the fixture's --db unless one is given, and RunPlain
 * collects stdout, stderr and status.
 */
#include "UpcomingFixture.h"

#include "cli/UUpcomingOptions.h"

#include <QTextStream>

uint TRecordingNotifier::Notify(const TNotification& notification)
{
    // A non-empty FailWith throws a status-1 command error before anything is recorded.
    if (!FailWith.isEmpty()) throw ECommandError(1, FailWith);
    Sent.push_back(notification);
    return uint(Sent.size());
}

TRunResult UpcomingTest::Run(QStringList arguments)
{
    if (!arguments.contains(QLatin1String("--db"))) arguments << QStringLiteral("--db") << db.Path();
    return RunPlain(arguments);
}

TRunResult UpcomingTest::RunPlain(const QStringList& arguments)
{
    TRunResult result;
    QTextStream out(&result.Out);
    QTextStream err(&result.Err);
    result.Status = RunUpcoming(arguments, context, out, err);
    out.flush();
    err.flush();
    return result;
}
