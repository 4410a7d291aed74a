// The main of every test binary: Qt on the offscreen platform, a Japanese default
// locale, and a data home, a config home, a state home and a runtime folder of its own so
// that no test reaches the user's real data, settings, the machine's state of the program
// or the session's services.
#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid()) return 3;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit().constData(), 1);
    setenv("XDG_STATE_HOME", (home.path() + QStringLiteral("/state")).toLocal8Bit().constData(), 1);
    // A runtime folder without the user manager's sockets: no test reaches the session's
    // systemd or its bus (the folder is the owner's alone, as the session's is).
    const QString runtime = home.path() + QStringLiteral("/runtime");
    if (mkdir(runtime.toLocal8Bit().constData(), 0700) != 0) return 3;
    setenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit().constData(), 1);
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
