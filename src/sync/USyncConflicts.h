#pragma once
// The events changed on both sides since the last sync, with both sides' fields, and the
// user's three ways out: keep この端末 (it goes to the server at the next sync), keep サーバー
// (it replaces the local event), or keep both as two events (the local one goes to the
// server as a new event). Each is one unit of work; the event then syncs again.
#include "formats/UCalDavEvent.h"

#include <QString>

#include <vector>

struct TSyncConflictSides {
    QString Uid;
    int EventId = -1;
    bool LocalExists = false; // the local event may have been deleted since
    TCalDavFields Local;
    TCalDavFields Server;
};

class TSyncConflicts {
public:
    TSyncConflicts() = delete; // class-level operations only

    // The conflicts left, in UID order. defaultCategory names the category of a server side
    // without one (the account's category for items of other clients).
    static std::vector<TSyncConflictSides> List(const QString& defaultCategory);
    // Keeps the local event: the next sync writes it over the server's side.
    static void KeepLocal(const QString& uid);
    // Keeps the server's side: it replaces the local event (or becomes one again).
    static void KeepServer(const QString& uid, const QString& defaultCategory);
    // Keeps both: the local event's fields become a new event, never synced, which the next
    // sync sends as a new item; the event itself takes the server's side.
    static void KeepBoth(const QString& uid, const QString& defaultCategory);
};
