#pragma once

#include "floor/pickers.h"
#include "platform/db.h"
#include "startup/labels.h"

#include <QString>
#include <QVector>
#include <optional>

struct Operator;
struct StationSettings;

// The relabel screen: a wrongly labelled part becomes a new part record, with the part code
// and colour the operator picks, on a reprint jig of its own, and gets a new label job; the
// old part is marked mislabelled. No widgets: the screen and the tests call the same rules.

// One row of the jig check: a part of the old part's jig.
struct JigCheckRow
{
    qint64 jigId = 0;
    qint64 partId = 0;
    QString description;
    QString colour;
    QString status;
};

// What "Print Label" came to.
struct RelabelResult
{
    QString refusal;          // why nothing was written; empty when the relabel was made
    qint64 newPartId = 0;
    qint64 newJigId = 0;
    qint64 route = 0;
    LabelResult label;        // the label-job file, written once the rows were committed

    bool done() const { return refusal.isEmpty(); }
};

class RelabelRules
{
public:
    static const QString selectPartMessage;
    static const QString selectColourMessage;
    static const QString noRightMessage;
    static const QString changedElsewhereMessage;
    static const QString reprintMarker;
    // The statuses of the old part and the new reprint jig.
    static const QString mislabelStatus;
    // The route step of a part code whose set-up names no last step.
    static constexpr qint64 defaultRoute = 2;

    // `db` the screen's connection, `mycell` the cell its screen start read, `signedOn` the
    // operator signed on (read when "Print Label" is pressed), `mypartid` the part handed over
    // to be relabelled.
    RelabelRules(Db &db, const QString &mycell, const StationSettings &settings,
                 const Operator &signedOn, qint32 mypartid);

    // The load: the picker lists, and the jig of the part handed over (0 when it has none)
    // with the part's status as the screen reads it, which "Print Label" must find unchanged.
    const QVector<PartCodeLine> &readParts();
    // Also "Show all colours": every colour, each once, replaces the colour list.
    const QVector<ColourLine> &readAllColours();
    qint64 readOldJigId();
    qint32 mypartid() const { return m_mypartid; }
    qint64 oldJigId() const { return m_oldJigId; }

    const QVector<PartCodeLine> &parts() const { return m_parts; }
    const QVector<ColourLine> &colours() const { return m_colours; }

    // A touch on parts row `index`: code and description chosen, the colour to choose again.
    // False (nothing changed) past the rows.
    bool pickPart(int index);
    // The colours that demand holds for the chosen code replace the colour list.
    const QVector<ColourLine> &readPartColours();
    // A touch on colour row `index`. False (nothing changed) past the rows.
    bool pickColour(int index);

    const QString &code() const { return m_code; }
    const QString &description() const { return m_description; }
    const QString &colour() const { return m_colour; }
    // The choice line: code, description and colour joined by ":".
    QString choice() const;

    // "Print Label": the old part and its demand slot marked "Mis-label", the reprint jig and
    // the new part with their route, both history rows, as one transaction; then the new
    // part's label job. Refused when the operator signed on now may not relabel, nothing is
    // chosen, the old part is not there, was relabelled already (the refusal names its
    // reprint) or stands for no part otherwise, is a counted position (its jig's unload books
    // its parts by count), or has another status than the screen read
    // (another station moved it); so a second press, once the part handed over is relabelled
    // and let go, makes nothing. The demand's slot is marked only when the old part is the
    // part that fills the demand.
    RelabelResult printLabel();

    // The parts of the old part's jig, by part id.
    QVector<JigCheckRow> jigcheck();

private:
    struct OldPart
    {
        qint64 id = 0;
        std::optional<qint64> route;
        std::optional<qint64> realDemand;
        bool atLastProcess = false;
    };
    std::optional<OldPart> readOldPart();
    qint64 setupRoute();
    void writeRelabel(const OldPart &old, bool fillsDemand, RelabelResult &result);

    Db &m_db;
    QString m_cell;
    const StationSettings &m_settings;
    const Operator &m_signedOn;
    qint32 m_mypartid = 0;
    qint64 m_oldJigId = 0;
    bool m_oldFound = false;                // the part handed over was there at the load
    std::optional<QString> m_oldStatus;     // its status then; none: the row had none

    QVector<PartCodeLine> m_parts;
    QVector<ColourLine> m_colours;
    QString m_code = QStringLiteral(" ");
    QString m_description = QStringLiteral(" ");
    QString m_colour = QStringLiteral(" ");
};
