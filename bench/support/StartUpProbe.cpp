// The start-up probe: the program's own run (RunMarlune, the code of marlune's main),
// which ends the process as soon as the main window has painted its first frame. The
// start-up benchmark times it as a whole process, from its start to its end; what the
// program does after the window shows (the engine's check of the file, the close and
// its backup) is no part of start-up and is never reached or waited for.
#include "app/FMain.h"
#include "app/UStartUp.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

// Ends the process once the watched window has painted: the paint event queues the end,
// which runs when the frame is complete and handed to the platform.
class TFirstFrame : public QObject {
public:
    explicit TFirstFrame(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !FEnding) {
            FEnding = true;
            QTimer::singleShot(0, [] {
                std::fflush(nullptr);
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool FEnding = false;
};

} // namespace

int main(int argc, char** argv)
{
    const int status = RunMarlune(argc, argv, [](TfrmMain& window) { new TFirstFrame(window); });
    // The main loop ended before any frame was painted: start-up failed or was cut short.
    return status == 0 ? 3 : status;
}
