#pragma once

#include <QString>
#include <QVector>
#include <functional>
#include <optional>

// The part-row panel of the assembly cells: a car shown as one row per demanded part, each
// with the demand, the status of the part painted for it, the stock count and the part the
// operator puts on it; at final inspection, one row per part assembled into the car with the
// inspector's mark. These are its rules, without widgets; a screen loads the rows of a car
// with loaders of its own and hands them over, and PartRowView shows them.

// The inspector's mark on a part of a completed car: what a reject of the car does with it.
enum class InspectionMark {
    Reject,    // the part is rejected
    Recover,   // the part goes back to stock
    Rework,    // the part goes to rework
};

// A part as the scan that put it on a row read it: what the row's completion re-checks before
// it takes the part.
struct ScannedPart
{
    qint64 id = 0;
    std::optional<QString> status;
    std::optional<qint64> demandId;
    std::optional<qint64> finalcarId;
};

// One row of the panel.
struct PartRow
{
    qint64 demandId = 0;
    QString code;                  // the demanded part's code
    QString colour;                // the car's colour at the car scan
    QString description;
    QString plannedStatus;         // the status of the part painted for the demand, or "no plan"
    bool plannedOk = false;        // shown on green: the part is where the cell wants it
    std::optional<qint64> stock;   // the stock count; none: no count shown
    std::optional<qint64> placedPart;   // the part id put on the row
    std::optional<ScannedPart> scanned;  // that part as its scan read it
    bool greenMark = false;        // accepted without a part
    // The part on the row was assembled on the car before this pass: shown, not completed
    // again.
    bool assembledBefore = false;
    InspectionMark mark = InspectionMark::Reject;

    // The row's caption: code, " : ", description, five blanks, colour.
    QString caption() const;
    bool isEmpty() const { return !placedPart; }
};

// The words of the panel.
namespace PartRowWord {
inline const QString NoPlan = QStringLiteral("no plan");
}

// The caption of a row's mark toggle: "Reject", "OK" or "Rework".
QString markCaption(InspectionMark mark);

class PartRowPanel
{
public:
    // Row tops in twips inside the panel's frame: row k stands `rowPitch` below row k - 1;
    // a row that would stand at `lowestShownTop` or higher up lies out of sight above the
    // frame, at `hiddenTop`.
    static constexpr int defaultFirstTop = 1360;
    static constexpr int rowPitch = 960;
    static constexpr int lowestShownTop = 979;
    static constexpr int hiddenTop = -1000;

    explicit PartRowPanel(int firstTop = defaultFirstTop)
        : m_firstTop(firstTop), m_rowbase(firstTop)
    {
    }

    // The rows of a new car, every one of them, however many: earlier rows and their green
    // marks are gone, and the first row is at the top again.
    void load(const QVector<PartRow> &rows);
    // No car: no rows.
    void clear();

    bool hasRows() const { return !m_rows.isEmpty(); }
    const QVector<PartRow> &rows() const { return m_rows; }
    const PartRow &row(int k) const { return m_rows.at(k); }
    // The index of the last row; -1 without rows.
    int lastrow() const { return int(m_rows.size()) - 1; }

    // The first row, from the top, that `accepts`.
    std::optional<int> firstRow(const std::function<bool(const PartRow &)> &accepts) const;
    // The first empty row that needs `code` in `colour` (both compared exactly).
    std::optional<int> firstEmptyRow(const QString &code, const QString &colour) const;
    // The first row that holds the part.
    std::optional<int> rowHolding(qint64 partId) const;

    void place(int k, const ScannedPart &part);
    // Row k as it now stands, read again.
    void replaceRow(int k, const PartRow &row);
    // Takes the part off every row that holds it; returns how many did.
    int takeOff(qint64 partId);
    void toggleGreenMark(int k);
    // The inspector's toggle: rejected, back to stock, rework, and rejected again.
    void toggleMark(int k);

    // Scrolling: "DOWN" moves every row up one place (no limit), "UP" back down, never below
    // the first layout.
    int rowbase() const { return m_rowbase; }
    void up();
    void down();
    // The top of row k at the present scroll position.
    int top(int k) const;

private:
    int m_firstTop;
    int m_rowbase;
    QVector<PartRow> m_rows;
};
