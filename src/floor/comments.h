#pragma once

#include "platform/db.h"

#include <QString>
#include <optional>

struct Operator;

// Operator comments on one position of a jig, written while its dialog is open. The loading
// screen writes them with the location "tovrane", the unloading screen with "paint unload".

// addcomment: one comments row for the part `partId` (none when no position row is chosen),
// written by the operator signed on at the screen of cell `mycell`. Returns the refusal to
// show the operator ("Please select a row", "No comment entered"), or nothing when the row
// was written.
std::optional<QString> addcomment(Db &db, const QString &mycell, const Operator &signedOn,
                                  const QString &location, std::optional<qint64> partId,
                                  const QString &comment);
