#include "sync/USyncLock.h"

#include <QLockFile>

QString TSyncLock::PathFor(const QString& databaseFile) { return databaseFile + QStringLiteral(".sync-lock"); }

TSyncLock::TSyncLock(const QString& databaseFile) : FFile(std::make_unique<QLockFile>(PathFor(databaseFile)))
{
    // Never stale by age: a sync of many events may run long. A lock whose process is gone
    // is stale all the same.
    FFile->setStaleLockTime(0);
}

TSyncLock::~TSyncLock() = default;

bool TSyncLock::TryLock(int waitMs) { return FFile->tryLock(waitMs); }

void TSyncLock::Unlock() { FFile->unlock(); }

bool TSyncLock::Locked() const { return FFile->isLocked(); }
