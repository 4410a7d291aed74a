#pragma once
// A test database and the command run in-process against it, with its outputs
// caught and its notifications recorded instead of sent.
#include "cli/UNotifier.h"
#include "cli/UUpcomingRun.h"
#include "support/TestDatabase.h"

#include <QStringList>
#include <functional>
#include <vector>

// Records the notifications; fails instead when told to.
class TRecordingNotifier : public TNotifier {
public:
    uint Notify(const TNotification& notification) override;
    std::vector<TNotification> Sent;
    QString FailWith; // not empty: raise this message instead of sending
};

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

struct TRunResult {
    int Status = -1;
    QString Out;
    QString Err;
};

class UpcomingTest : public DatabaseTest {
protected:
    // Runs the command; --db is the fixture's file unless the arguments name one.
    TRunResult Run(QStringList arguments);
    // Runs the command exactly with these arguments and the context's default file.
    TRunResult RunPlain(const QStringList& arguments);

    TRecordingNotifier notifier;
    TUpcomingContext context{QDate(2024, 2, 27), QString(), std::chrono::milliseconds(50), &notifier};
};
