#pragma once
// The embedded engine's first attachment, made while the windows are built.
//
// The first attachment of a process starts the engine (its plugins, its configuration, its
// ICU, its lock tables) and opens the database (its header, its system tables): together
// about as much work as building the main window's first page. The program knows the working
// database's file as soon as its folders are fixed, long before its first connection, so it
// attaches that file on a thread of its own then and holds the attachment until its own
// connection to it is made: that connection finds the engine started and the database open,
// and the database is not shut down and opened again in between.
//
// Everything here is called from the thread that builds the windows. Only the embedded road
// is warmed (a file of this machine), and only once per process.

#include <QString>
#include <QStringList>

namespace plat::db {

// Lets startEngineWarmUp work in this process (the program allows it; tests leave it off
// unless they test it).
void allowEngineWarmUp();

// Attaches files, one after the other, on a thread of its own when allowed and not done
// before in this process (files that do not exist are left out), as user with the character
// set UTF8 and SQL dialect 3 (what a Database asks for by default). Nothing is attached when
// the engine's lock folder lacks the room for its lock files: the first connection says so.
// SIGTERM and SIGINT are held back on the calling thread until the first attachment is made
// (waitForEngineWarmUp), and the thread never takes them (plat::holdTerminationSignals).
void startEngineWarmUp(const QStringList &files, const QString &user);

// The warm-up's attachment of file, handed over to the first connection that would make the
// same one (the same file, user and character set, dialect 3; after waiting for it): the
// caller owns the handle from then on. 0 when there is none to hand over.
unsigned int takeEngineWarmUpAttachment(const QString &file, const QString &user, const QByteArray &charset,
                                        int dialect);

// Waits until the warm-up's first attachment (the engine's start) is made or has failed;
// answers whether it is held. Every connection of the program calls this before it attaches.
bool waitForEngineWarmUp();

// Ends the warm-up's attachment, on its thread; the caller waits for the detach only when
// asked. At the end of the process the thread is joined.
void endEngineWarmUp(bool waitForDetach = false);

} // namespace plat::db
