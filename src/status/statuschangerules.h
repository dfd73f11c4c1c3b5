#pragma once

#include "startup/badges.h"
#include "floor/qualityquestions.h"

#include "platform/db.h"

#include <QString>
#include <optional>

struct Operator;
struct StationSettings;

// The status-change screen of the stock, rework and mezzanine cells: a scanned part is looked
// up and booked into the cell, scrapped or sent to rework; an operator may first sign on with
// a badge. No widgets: the screen and the tests call the same rules.

// A part as the part lookup reads it.
struct StatusPart
{
    qint64 id = 0;
    QString code;
    QString description;
    QString colour;
    std::optional<QString> status;    // none when the part row has no status
    qint16 route = 0;                 // 0 when the jig has no route step
    std::optional<qint64> demandId;   // none when the part has no demand link at all
    Row row;                          // the whole row read

    // A demand row that the part fills: a link other than none, 0 and 999.
    bool hasRealDemand() const;
    // The part caption: description and colour.
    QString caption() const;
};

// The status buttons, by their index on the screen.
enum class StatusButton { OK = 0, Scrap = 1, Rework = 2 };

// What one press of a status button came to.
struct StatusPress
{
    enum class Outcome {
        NotFound,           // no part with the box's number: nothing written
        NoPart,             // the row stands for no single part, a counted position or
                            // none at all (`refusal` says why): nothing written
        NotPassed,          // a quality question left unconfirmed: nothing written
        ChangedElsewhere,   // another station changed the part since it was read: nothing written
        Booked,             // the part's rows are written
    };
    Outcome outcome = Outcome::NotFound;
    std::optional<StatusPart> part;      // the part as this press read it
    QString statusLine;                  // "Status : <cell> OK", once booked
    std::optional<QString> nextMessage;  // "OK": the instruction for the part's next step
    QString refusal;                     // NoPart: why, for the operator
};

class StatusChangeRules
{
public:
    static const QString notFoundMessage;
    static const QString changedElsewhereMessage;
    // The cell whose parts are booked in as soon as they are looked up.
    static const QString mezzanineCell;

    // `db` the screen's connection, `mycell` the cell its screen start read.
    StatusChangeRules(Db &db, const QString &mycell, const StationSettings &settings,
                      Operator &signedOn, const BadgeCodes &badges);

    const QString &cell() const { return m_cell; }

    // The part box's text as the screen shows it once read: its leading number written
    // plainly (" 007" gives "7", "12abc" "12", "abc" and an empty box "0").
    static QString normalisedPartId(const QString &text);

    // The part of a normalised number; none for a number that is not a whole number from 1
    // up to the largest part id a label carries, or that no part has.
    std::optional<StatusPart> lookUp(const QString &partId);

    // At the cell "Mezzanine" (so written exactly) a part found is booked in at once.
    bool booksInOnLookUp() const { return m_cell == mezzanineCell; }

    // scanlogin on the screen's connection: the badge's user is signed on at this station.
    BadgeScan scanBadge(const QString &text);

    // A press of "OK", "Scrap" or "Rework" for the part number `partId` (normalised): the
    // part is looked up afresh; "OK" asks its open quality questions first. Then, as one
    // transaction: the transition audit, the confirmed questions, the demand slot, the part
    // row and the history row, only while the part still has the status and demand link read.
    // "OK" books a part in without its demand when another part fills that demand by now; no
    // button writes the slot of a demand that another part fills. A row that stands for no
    // part (relabelled, reordered, an empty position), or for the parts of a counted position,
    // is refused, whatever the button.
    StatusPress press(StatusButton button, const QString &partId, const QualityAsker &asker);

private:
    QualityPart qualityPart(const StatusPart &part) const;
    bool writeBooking(StatusButton button, const StatusPart &part,
                      const QVector<QcAuditRow> &audit);
    bool holdAsRead(const StatusPart &part);
    bool filledByAnother(const StatusPart &part);
    bool writePartRow(StatusButton button, const StatusPart &part, bool leavesDemand);

    Db &m_db;
    QString m_cell;
    const StationSettings &m_settings;
    Operator &m_signedOn;
    const BadgeCodes &m_badges;
};
