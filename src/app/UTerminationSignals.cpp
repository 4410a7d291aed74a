/*
 * A sigaction handler writes one byte into one end of a Unix socket pair. A QSocketNotifier on the
 * other end wakes the event loop, which reads the byte and calls the stored callback on the Qt
 * thread. The pair is a file-level array shared by the constructor, the handler and the
 * destructor, which is why only one instance may exist at a time.
 */
#include "app/UTerminationSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler may only write: one byte to a socket whose other end the event loop watches.
int GSignalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    // A failed write is dropped; the handler does nothing besides this.
    [[maybe_unused]] const auto written = ::write(GSignalPipe[1], &byte, 1);
}

void Handle(void (*handler)(int))
{
    struct sigaction action { };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls that a signal interrupts instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : TTerminationSignals::Signals) sigaction(signal, &action, nullptr);
}

} // namespace

TTerminationSignals::TTerminationSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), FOnSignal(std::move(onSignal))
{
    if (GSignalPipe[0] != -1) throw std::logic_error("the termination signals are caught already");
    // If the pair cannot be made, no handler is installed and the signals keep their default
    // action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, GSignalPipe) != 0) return;
    FNotifier = new QSocketNotifier(GSignalPipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] {
        char byte;
        // One byte is read per activation, so each signal that got its byte through calls the
        // callback once.
        if (::read(GSignalPipe[0], &byte, 1) == 1) FOnSignal();
    });
    Handle(OnSignal);
}

TTerminationSignals::~TTerminationSignals()
{
    if (GSignalPipe[0] == -1) return;
    // The default action comes back before the sockets close, so a late signal cannot write to a
    // closed descriptor.
    Handle(SIG_DFL);
    delete FNotifier;
    ::close(GSignalPipe[0]);
    ::close(GSignalPipe[1]);
    // Resetting to -1 lets a later instance pass the check in the constructor.
    GSignalPipe[0] = GSignalPipe[1] = -1;
}
