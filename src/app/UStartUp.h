#pragma once
// The program's run, from its command line to the end of its main loop: the application,
// the command line --date, the hooks of the busy cursor and the copy steps, the windows,
// the end on a signal, the main window shown and the main loop. The program's main is this
// run alone; the start-up measure of the benchmarks runs the same code.
#include <functional>

class TfrmMain;

// Runs the program and gives its exit status. beforeShow, when given, is called with the
// main window just before it shows (after every window has been created and the first day
// loaded), so that a caller can watch its showing.
int RunMarlune(int argc, char** argv, const std::function<void(TfrmMain&)>& beforeShow = {});
