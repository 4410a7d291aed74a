#pragma once
// The lock that keeps two syncs of one data file apart (the window's and the command-line
// program's): a lock file beside the data file. A lock left by a killed program is taken
// over, since the system tells that its process is gone.
#include <QString>

#include <memory>

class QLockFile;

class TSyncLock {
public:
    explicit TSyncLock(const QString& databaseFile);
    ~TSyncLock();
    TSyncLock(const TSyncLock&) = delete;
    TSyncLock& operator=(const TSyncLock&) = delete;

    // Takes the lock, waiting at most waitMs milliseconds for another sync to end; gives
    // whether it was taken.
    bool TryLock(int waitMs = 0);
    void Unlock();
    bool Locked() const;

    // The lock file of a data file.
    static QString PathFor(const QString& databaseFile);

private:
    std::unique_ptr<QLockFile> FFile;
};
