#pragma once

#include <QString>

class Db;
class TestStation;

// Relabels part `partId` as a part of `code` in `colour` through the relabel screen's rules,
// on `db` at cell `cell` (the station's settings give the label folder), signed on with the
// relabel right. The code must have a part set-up and the colour a colour row. Returns the
// reprint's part id; 0 when the relabel was refused (`refusal` then says why).
qint64 relabelPart(TestStation &station, Db &db, const QString &cell, qint64 partId,
                   const QString &code, const QString &colour, QString *refusal = nullptr);
