/*
 * Keeps the part-row panel's state without widgets: the rows of one car, the inspector's marks and
 * a scroll offset. Loading or clearing rows puts the first row back at the top. Lookups all go
 * through `firstRow`, which scans rows in order with a predicate. `top` turns the scroll offset
 * into a row position, and hides rows scrolled above the frame.
 */
#include "partrows.h"

#include <QtGlobal>

QString PartRow::caption() const
{
    return code + QStringLiteral(" : ") + description + QStringLiteral("     ") + colour;
}

QString markCaption(InspectionMark mark)
{
    switch (mark) {
    case InspectionMark::Reject: return QStringLiteral("Reject");
    case InspectionMark::Recover: return QStringLiteral("OK");
    case InspectionMark::Rework: return QStringLiteral("Rework");
    }
    return {};
}

void PartRowPanel::load(const QVector<PartRow> &rows)
{
    m_rows = rows;
    m_rowbase = m_firstTop;
}

void PartRowPanel::clear()
{
    m_rows.clear();
    m_rowbase = m_firstTop;
}

std::optional<int>
PartRowPanel::firstRow(const std::function<bool(const PartRow &)> &accepts) const
{
    for (int k = 0; k < m_rows.size(); ++k) {
        if (accepts(m_rows.at(k)))
            return k;
    }
    return std::nullopt;
}

std::optional<int> PartRowPanel::firstEmptyRow(const QString &code, const QString &colour) const
{
    return firstRow([&](const PartRow &r) {
        return r.isEmpty() && r.code == code && r.colour == colour;
    });
}

std::optional<int> PartRowPanel::rowHolding(qint64 partId) const
{
    // Empty rows hold no part, so they never match.
    return firstRow([&](const PartRow &r) { return r.placedPart == partId; });
}

void PartRowPanel::place(int k, const ScannedPart &part)
{
    // `k` must be a valid row index, because nothing here checks it.
    m_rows[k].placedPart = part.id;
    m_rows[k].scanned = part;
}

void PartRowPanel::replaceRow(int k, const PartRow &row)
{
    m_rows[k] = row;
}

int PartRowPanel::takeOff(qint64 partId)
{
    // Counts every row that held the part, so a part placed twice gives 2 and an unknown part
    // gives 0.
    int taken = 0;
    for (PartRow &r : m_rows) {
        if (r.placedPart == partId) {
            r.placedPart.reset();
            r.scanned.reset();
            ++taken;
        }
    }
    return taken;
}

void PartRowPanel::toggleGreenMark(int k)
{
    m_rows[k].greenMark = !m_rows.at(k).greenMark;
}

void PartRowPanel::toggleMark(int k)
{
    InspectionMark &mark = m_rows[k].mark;
    switch (mark) {
    case InspectionMark::Reject: mark = InspectionMark::Recover; break;
    case InspectionMark::Recover: mark = InspectionMark::Rework; break;
    case InspectionMark::Rework: mark = InspectionMark::Reject; break;
    }
}

void PartRowPanel::up()
{
    // From rowbase 400 (one "DOWN" from 1360), "UP" gives min(1360, 1360) = 1360, and it never
    // goes higher.
    m_rowbase = qMin(m_rowbase + rowPitch, m_firstTop);
}

void PartRowPanel::down()
{
    m_rowbase -= rowPitch;
}

int PartRowPanel::top(int k) const
{
    // With rowbase 400, row 0 gets 400, which is at most 979, so it is hidden at -1000; row 1 gets
    // 1360 and is shown.
    const int t = m_rowbase + rowPitch * k;
    return t > lowestShownTop ? t : hiddenTop;
}
