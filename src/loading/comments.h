#pragma once

#include "platform/db.h"

#include <QString>
#include <optional>

// Operator comments on one position of a jig, written while its dialog is open. The loading
// screen writes them with the location "tovrane", the unloading screen with "paint unload".

// addcomment: one comments row for the part `partId` (none when no position row is chosen).
// Returns the refusal to show the operator ("Please select a row", "No comment entered"),
// or nothing when the row was written.
std::optional<QString> addcomment(Db &db, const QString &location,
                                  std::optional<qint64> partId, const QString &comment);
// The same with the signed-in user and the cell given by the caller.
std::optional<QString> addcomment(Db &db, const QString &location,
                                  std::optional<qint64> partId, const QString &comment,
                                  const QString &user, const QString &cell);
