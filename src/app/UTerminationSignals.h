#pragma once
// The signals that ask the program to end: SIGTERM (the session ends, kill), SIGINT
// (Ctrl+C in the terminal that started it) and SIGHUP (that terminal closed, a
// logout on some desktops). Each runs the given handler on the window thread, so
// that the program ends the normal way instead of being cut off.
#include <QObject>
#include <csignal>
#include <functional>

class QSocketNotifier;

class TTerminationSignals : public QObject {
public:
    // Catches the three signals from now on; the handler runs once per signal, from
    // the event loop. One instance at a time.
    TTerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    // The signals end the program again, as they do without a handler.
    ~TTerminationSignals() override;
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

    static constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

private:
    std::function<void()> FOnSignal;
    QSocketNotifier* FNotifier = nullptr;
};
