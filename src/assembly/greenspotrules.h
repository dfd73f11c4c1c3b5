#pragma once

#include "assembly/partrows.h"
#include "startup/badges.h"

#include "floor/countedposition.h"
#include "platform/db.h"

#include <QString>
#include <QVector>
#include <optional>

struct Operator;
struct ScrapRequest;
struct StationSettings;

// Final inspection of a completed car: the inspector scans any one part of the car and sees
// every part still assembled into it for that part's family. He accepts the car into stock,
// or marks each part (rejected, back to stock, rework) and rejects the car, which then has to
// be completed again on the assembly screen. No widgets: the screen and the tests call the
// same rules.

// The car shown, as its scan read it: what the decisions act on.
struct InspectedCar
{
    qint32 carId = 0;
    QString cartype;            // the part family
    qint64 completionId = 0;    // the completion row the scan found, the car's latest
    QString completionStatus;   // its status then
};

// What an Enter in the part box came to.
struct InspectionScan
{
    enum class Outcome {
        PartNotFound,      // no part with that id: the car shown stays
        NotCompleted,      // the part's car was never completed in its family
        AlreadyRejected,   // its latest completion was rejected at inspection
        AlreadyAccepted,   // its latest completion was accepted
        CarriesCounted,    // a part assembled into it is a counted position (`refusal`)
        Shown,             // the car and its parts are shown
    };
    Outcome outcome = Outcome::PartNotFound;
    QString scanText;   // the box's text as read: its numeric value
    QString refusal;    // CarriesCounted: why the car is not shown
};

// What "Accept" or "Reject" came to.
struct InspectionDecision
{
    enum class Outcome {
        NoCar,              // no car shown (or "Reject" not yet enabled): nothing done
        NotFound,           // no completion row to decide on: nothing written
        AlreadyAccepted,    // accepted since the scan: nothing written
        AlreadyRejected,    // rejected since the scan: nothing written
        ChangedElsewhere,   // the car's completion moved at another station: nothing written
        CarChanged,         // its parts are not those listed any more: nothing written, and
                            // the car is shown again as it is now
        Done,               // written; no car is shown any more
    };
    Outcome outcome = Outcome::NoCar;
};

class GreenspotRules
{
public:
    static const QString notFoundMessage;
    static const QString rejectedMessage;
    static const QString acceptedMessage;
    static const QString changedElsewhereMessage;
    static const QString carChangedMessage;
    // "Item <id> not found please scan again or type in the number".
    static QString partNotFoundMessage(const QString &scanText);
    // The message of a refused scan or decision; empty for the others.
    static QString message(const InspectionScan &scan);
    static QString message(InspectionScan::Outcome outcome, const QString &scanText);
    static QString message(InspectionDecision::Outcome outcome);

    // `db` the screen's connection; `mycell` what its screen start read.
    GreenspotRules(Db &db, const QString &mycell, const StationSettings &settings,
                   Operator &signedOn, const BadgeCodes &badges);

    // loadit: the car of the scanned part, shown while its latest completion in the part's
    // family is neither accepted nor rejected, with every part still assembled into it for
    // the family, each marked rejected. Every scan disables "Reject" again. A car that carries
    // a counted position is refused: no decision would book the parts of its counts.
    InspectionScan loadit(const QString &scanText);
    const std::optional<InspectedCar> &car() const { return m_car; }
    const PartRowPanel &panel() const { return m_panel; }
    PartRowPanel &panel() { return m_panel; }

    // Whether "Reject" may be pressed: a row toggle or "Recover None" enables it.
    bool rejectEnabled() const { return m_rejectEnabled; }
    // The row toggle of a shown car's row; does nothing without one.
    void toggleMark(int k);
    // "Recover None": no part goes back to stock unless marked so.
    void recoverNone();

    // Both decisions act only on the car as it was listed: inside their transaction they hold
    // the car's demands and its listed parts, as a completion does, and find every listed part
    // still assembled into it as listed and no other part added (a part whose row is gone is
    // passed over). Otherwise nothing is written (CarChanged) and the car is read again.
    //
    // "Accept": the car's completion goes to stock with one history row, as one transaction,
    // only while it is still the car's latest and "Assembled".
    InspectionDecision accept();
    // "Reject": each part of the car gets its mark's status and leaves its demand, the car's
    // demands of the family and each part's demand get "Rejected", the completion becomes
    // "Rejected QC"; one transaction, only while the car's completion is as the scan read it.
    InspectionDecision reject();
    // Cancel: no car shown.
    void cancel();

    // The picture button of row k: the part whose defect the scrap analysis records; empty
    // without a shown car's row there.
    std::optional<ScrapRequest> defectRequest(int k) const;

    // scanlogin on the screen's connection.
    BadgeScan scanBadge(const QString &text);

private:
    // A part as the scan read it, to find out inside a decision whether it has moved since.
    struct ListedPart
    {
        qint64 id = 0;
        QString status;
        qint64 demandId = 0;
    };

    InspectionScan::Outcome showCar(qint32 carId, const QString &family,
                                    QString *refusal = nullptr);
    InspectionDecision::Outcome writeAccept();
    InspectionDecision::Outcome writeReject();
    QHash<qint64, Row> holdListedCar(QVector<qint64> &carDemands);
    bool carAsListed(const QHash<qint64, Row> &now);
    bool partsAsListed(const QHash<qint64, Row> &now) const;
    InspectionDecision decided(InspectionDecision::Outcome outcome);

    Db &m_db;
    QString m_cell;
    const StationSettings &m_settings;
    Operator &m_signedOn;
    const BadgeCodes &m_badges;

    std::optional<InspectedCar> m_car;
    PartRowPanel m_panel;
    QVector<ListedPart> m_listed;   // the shown car's parts, in row order
    bool m_rejectEnabled = false;
};
