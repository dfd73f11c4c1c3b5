// The loading step of the batch planner: the count buttons, "Load" and "Go back".

#include "batchplanrules.h"

#include "platform/clock.h"

#include <QObject>

namespace {

// What each count button changes: its column, the count it steps and the way.
struct CountButton
{
    int column;
    bool empty;   // the empty count, else the rework count
    bool up;      // ">", else "<"
};
constexpr CountButton countButtons[12] = {
    {0, false, false}, {0, true, false}, {1, false, false}, {1, true, false},
    {0, false, true},  {0, true, true},  {1, false, true},  {1, true, true},
    {2, true, true},   {2, false, true}, {2, true, false},  {2, false, false},
};

// The per-jig capacity and the load fields of each column.
struct LoadColumn
{
    const char *capacity;
    const char *virgin;
    const char *rework;
    const char *empty;
};
constexpr LoadColumn loadColumns[CountsPanel::columns] = {
    {"partsperjig", "virginin", "reworkin", "emptyin"},
    {"partsperjig2", "virginin2", "reworkin2", "emptyin2"},
    {"partsperjig3", "virginin3", "reworkin3", "emptyin3"},
};

const QString batchRowsSql = QStringLiteral(
    "SELECT * FROM paintplan WHERE paintline=? AND status=? AND plan_urn>=? AND plan_urn<? "
    "ORDER BY plan_urn");
const QString lastOfBatchBeforeSql = QStringLiteral(
    "SELECT ofnumber FROM paintplan WHERE paintline=? AND status=2 AND plan_urn=?");
const QString returnRowSql = QStringLiteral(
    "UPDATE paintplan SET status=1, virginin=0, reworkin=0, emptyin=0, virginin2=0, "
    "reworkin2=0, emptyin2=0, virginin3=0, reworkin3=0, emptyin3=0 "
    "WHERE plan_urn=? AND paintline=? AND status=2");

const QString emptyReasonMessage = QStringLiteral("Please select an empty jigs reason");
const QString changeReasonMessage = QStringLiteral("Please select a CHANGE load reason");
const QString notApplicable = QStringLiteral("NA");

// Another planner loaded or returned a jig between this one's read and its write.
[[noreturn]] void changedElsewhere()
{
    throw DbCollision(QObject::tr("Another planner changed these jigs at the same time. "
                                  "Nothing was saved; please look at the plan again."));
}

// One column of one jig: the virgin parts fill the first jigs, the rework parts the room they
// leave, and the rest of the column is empty. `v` and `r` are what is left to place.
struct JigCounts
{
    qint64 virgin = 0;
    qint64 rework = 0;
    qint64 empty = 0;
};

JigCounts spread(qint64 capacity, qint64 &v, qint64 &r)
{
    JigCounts jig;
    qint64 room = capacity;
    if (v >= capacity) {
        jig.virgin = capacity;
        v -= capacity;
        return jig;
    }
    if (v > 0) {
        jig.virgin = v;
        room = capacity - v;
        v = 0;
    }
    jig.rework = qMin(r, room);
    jig.empty = room - jig.rework;
    r -= jig.rework;
    return jig;
}

// "3 jigs of Door mirror Flame red loaded", "1 empty jig loaded".
QString confirmation(const Row &first)
{
    const qint64 jigs = first.integer(QStringLiteral("ofnumber"));
    const QString word = jigs > 1 ? QStringLiteral(" jigs") : QStringLiteral(" jig");
    const QString colour = first.text(QStringLiteral("colour"));
    if (colour.trimmed().isEmpty())
        return QString::number(jigs) + QStringLiteral(" empty") + word + QStringLiteral(" loaded");
    return QString::number(jigs) + word + QStringLiteral(" of ")
        + first.text(QStringLiteral("description")) + QLatin1Char(' ') + colour
        + QStringLiteral(" loaded");
}

PlanAction refused(const QString &message)
{
    return PlanAction{PlanAction::Outcome::Refused, message, {}};
}

} // namespace

bool BatchPlanRules::changenumber(int index)
{
    if (index < 0 || index >= int(std::size(countButtons)))
        return false;
    const CountButton &button = countButtons[index];
    CountsPanel &p = m_panel;
    const int c = button.column;
    qint64 &count = button.empty ? p.empty[c] : p.rework[c];
    const qint64 other = button.empty ? p.rework[c] : p.empty[c];
    if (button.up) {
        // A column without virgin parts left is full.
        if (p.virgin[c] == 0)
            return false;
        ++count;
    } else {
        // "<" on 0 goes round to the most the count can be; a column with no room for it
        // stays as it is, so that no count goes below 0.
        if (count == 0) {
            if (p.batchparts[c] - other <= 0)
                return false;
            count = p.batchparts[c] - other;
        }
        --count;
    }
    for (int column = 0; column < CountsPanel::columns; ++column)
        p.virgin[column] = p.batchparts[column] - p.rework[column] - p.empty[column];
    return true;
}

bool BatchPlanRules::hasEmpties() const
{
    for (const qint64 empty : m_panel.empty) {
        if (empty > 0)
            return true;
    }
    return false;
}

PlanAction BatchPlanRules::load(const LoadChoice &choice)
{
    if (m_batches.isEmpty())
        return {};
    bool emptiesToExplain = false;
    for (const qint64 empty : m_panel.empty)
        emptiesToExplain = emptiesToExplain || empty != 0;
    if (choice.emptyReason == none && emptiesToExplain)
        return refused(emptyReasonMessage);
    if (choice.changed && choice.changeReason == none)
        return refused(changeReasonMessage);

    const qint64 first = m_batches.first().planUrn;
    const qint64 jigs = m_panel.nojigs;
    Transaction tx(m_db);
    const Recordset rows = m_db.query(batchRowsSql, {m_myline, 1, first, first + jigs});
    if (rows.isEmpty())
        return refused(planNotFound);
    // A batch is loaded whole or not at all.
    if (rows.size() < jigs) {
        return refused(QObject::tr("Only %1 of the %2 jigs of this batch are waiting in the "
                                   "plan. Nothing was loaded - contact planning")
                           .arg(rows.size()).arg(jigs));
    }
    PlanAction done{PlanAction::Outcome::Done, {}, confirmation(rows.first())};

    // The columns the batch's jigs have, and the counts still to place in each.
    QVector<int> columns;
    std::array<qint64, CountsPanel::columns> capacity{};
    std::array<qint64, CountsPanel::columns> v = m_panel.virgin;
    std::array<qint64, CountsPanel::columns> r = m_panel.rework;
    for (int c = 0; c < CountsPanel::columns; ++c) {
        capacity[c] = rows.first().integer(QLatin1String(loadColumns[c].capacity));
        if (c == 0 || capacity[c] > 0)
            columns.append(c);
    }
    QStringList sets;
    for (const int c : columns) {
        for (const char *field : {loadColumns[c].virgin, loadColumns[c].rework,
                                  loadColumns[c].empty})
            sets.append(QLatin1String(field) + QStringLiteral("=?"));
    }
    sets << QStringLiteral("loadchanged=?") << QStringLiteral("loadchangereason=?")
         << QStringLiteral("reasonforemptys=?") << QStringLiteral("fcastin=?")
         << QStringLiteral("fcastout=?") << QStringLiteral("status=2");
    const QString writeSql = QStringLiteral("UPDATE paintplan SET %1 WHERE plan_urn=? AND "
                                            "paintline=? AND status=1")
                                 .arg(sets.join(QLatin1Char(',')));
    const QDateTime now = Clock::now();
    const QDateTime out = now.addSecs(qint64(m_minutesinpaint) * 60);
    for (const Row &row : rows) {
        QVariantList values;
        for (const int c : columns) {
            const JigCounts jig = spread(capacity[c], v[c], r[c]);
            values << jig.virgin << jig.rework << jig.empty;
        }
        values << (choice.changed ? 1 : 0)
               << (choice.changed ? choice.changeReason : notApplicable) << choice.emptyReason
               << now << out << row.integer(QStringLiteral("plan_urn")) << m_myline;
        if (m_db.exec(writeSql, values) != 1)
            changedElsewhere();
    }
    tx.commit();
    m_currenturn = first + jigs;
    getnextjigs();
    return done;
}

PlanAction BatchPlanRules::goBack()
{
    if (m_batches.isEmpty())
        return {};
    const qint64 first = m_batches.first().planUrn;
    Transaction tx(m_db);
    const Recordset before = m_db.query(lastOfBatchBeforeSql, {m_myline, first - 1});
    const qint64 jigs = before.isEmpty() ? 0 : before.first().integer(QStringLiteral("ofnumber"));
    if (jigs <= 0)
        return refused(QObject::tr("There is no loaded batch before this one to go back to."));
    const Recordset rows = m_db.query(batchRowsSql, {m_myline, 2, first - jigs, first});
    if (rows.size() < jigs) {
        return refused(QObject::tr("Only %1 of the %2 jigs of the batch before are loaded. "
                                   "Nothing was changed - contact planning")
                           .arg(rows.size()).arg(jigs));
    }
    for (const Row &row : rows) {
        if (m_db.exec(returnRowSql, {row.integer(QStringLiteral("plan_urn")), m_myline}) != 1)
            changedElsewhere();
    }
    tx.commit();
    m_currenturn = first - jigs;
    getnextjigs();
    return PlanAction{PlanAction::Outcome::Done, {}, {}};
}
