// Marlune: a desktop book of dates that come back every year.
#include "app/UStartUp.h"

int main(int argc, char** argv) { return RunMarlune(argc, argv); }
