#pragma once

#include <QString>

class Db;
struct Operator;
struct StationSettings;

// The status-transition audit. Just before a screen moves a part into a status, it asks
// whether the part's present status is one from which `dcheckstatus` lets a part come into
// the new one; when it is not, a history row records the move as "present>new". The audit
// never blocks or changes the move: the screen goes on and moves the part in any case.

// What one audit call found.
enum class StatusAudit {
    NotAudited,   // the new status has no rules
    NotAPart,     // the part id is not a whole number
    NoSuchPart,   // no part row has that id
    Allowed,      // the present status is one of the allowed ones
    Recorded,     // not allowed: the history row was written
    Failed,       // the database could not be read or written; nothing was recorded
};

// The audit on the caller's connection; a failed query or save throws a Fault. `mycell` the
// cell the history row names, `signedOn` the operator it names, `cstatus` the status being
// entered (the cell name), `mypcid` the part id as scanned or typed, `myseq` the part's route
// step as text.
StatusAudit checkPstatusOn(Db &db, const QString &mycell, const Operator &signedOn,
                           const QString &cstatus, const QString &mypcid, const QString &myseq);

// The audit as the screens call it: every call reads the database folder, the cell and the
// database settings again as a screen start does, and works on a connection of its own,
// kept between calls while the settings name the same database. A settings file that cannot
// be read or a database that cannot be reached throws a fatal Fault. A failed query or save
// only costs the history row: it gives Failed, with the reason in `error` when asked, so the
// move it audits goes on.
StatusAudit checkPstatus(const StationSettings &settings, const Operator &signedOn,
                         const QString &cstatus, const QString &mypcid, const QString &myseq,
                         QString *error = nullptr);

// Gives up the audit's connection, as the screens that audit do when they close; the next
// call opens a new one. The program's end gives it up as well.
void closeStatusAudit();
