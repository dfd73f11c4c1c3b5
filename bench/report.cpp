/*
 * Computes each operation's median and nearest-rank 95th percentile from its run times, writes and
 * reads the tab-separated result files that carry those figures between runs, and renders one
 * run's table. renderTable takes medians read back from earlier result files (SQLite at the same
 * scale, the same engine at medium scale, the week's plan) and adds a ratio column for each one
 * given, unless this run is itself that baseline. It then lists every target as met or MISSED,
 * with a count. readFigures keeps only key and median, so a file from writeFigures feeds a later
 * run's ratios.
 */
#include "report.h"

#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cmath>

namespace {

// Takes its argument by value, so the caller's run times keep their run order.
QVector<double> sorted(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

// Two decimals below 10 ms, one from 10 up: 3.456 gives "3.46", 12.34 gives "12.3".
QString ms(double value)
{
    return QString::number(value, 'f', value < 10 ? 2 : 1);
}

// A missing or zero baseline shows "-" instead of dividing by zero; 2.6 over 2.0 gives "1.30".
QString ratio(double top, double bottom)
{
    if (bottom <= 0)
        return QStringLiteral("-");
    return QString::number(top / bottom, 'f', 2);
}

QString cell(const QString &text, int width)
{
    return text.rightJustified(width);
}

// The most an action may cost over its hand-written floor, and ten times the data (or the
// weeks planned ahead) over the same action at medium scale (or on the week's plan).
constexpr double floorRatioTarget = 1.3;
constexpr double growthTarget = 1.3;
const QString floorSuffix = QStringLiteral("_floor");
const QString plannerKeys = QStringLiteral("plan_");

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("MISSED");
}

} // namespace

double Timing::median() const
{
    if (ms.isEmpty())
        return 0;
    const QVector<double> v = sorted(ms);
    const qsizetype n = v.size();
    // An even count averages the two middle values: for 1, 2, 3, 4 that is (2 + 3) / 2 = 2.5.
    return n % 2 ? v.at(n / 2) : (v.at(n / 2 - 1) + v.at(n / 2)) / 2;
}

double Timing::p95() const
{
    if (ms.isEmpty())
        return 0;
    // Nearest rank: the smallest value at or above 95 % of the runs.
    const QVector<double> v = sorted(ms);
    // With 10 runs the rank is ceil(9.5) = 10, the slowest run; the clamp keeps the index inside
    // the vector.
    const auto rank = static_cast<qsizetype>(std::ceil(0.95 * double(v.size())));
    return v.at(std::clamp<qsizetype>(rank - 1, 0, v.size() - 1));
}

const Timing *EngineRun::find(const QString &key) const
{
    // The first timing with the key is returned; nullptr when none has it.
    for (const Timing &t : timings) {
        if (t.key == key)
            return &t;
    }
    return nullptr;
}

bool writeFigures(const QString &path, const EngineRun &run)
{
    QFile file(path);
    // Truncate makes a rerun replace the file's earlier figures rather than append to them.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const Timing &t : run.timings)
        out << t.key << '\t' << t.median() << '\t' << t.p95() << '\t' << t.ms.size() << '\n';
    return true;
}

std::optional<Medians> readFigures(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    Medians medians;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList items = in.readLine().split(QLatin1Char('\t'));
        // Lines with fewer than two fields are skipped, and a repeated key keeps its last line's
        // median; a median that is not a number reads as 0, which ratio shows as "-".
        if (items.size() >= 2)
            medians.insert(items.at(0), items.at(1).toDouble());
    }
    return medians;
}

QString resultName(const QString &engine, const QString &scale, const QString &plan)
{
    // The week's plan adds no suffix, so "postgresql-large" names it and
    // "postgresql-large-weeks-ahead" the other plan.
    return engine + QLatin1Char('-') + scale
        + (plan == weekPlan ? QString() : QLatin1Char('-') + plan);
}

QString renderTable(const EngineRun &run, const std::optional<Medians> &sqliteSameScale,
                    const std::optional<Medians> &mediumSameEngine,
                    const std::optional<Medians> &weekPlanSameScale)
{
    const bool vsSqlite = sqliteSameScale && run.engine != QLatin1String("sqlite");
    const bool vsMedium = mediumSameEngine && run.scale != QLatin1String("medium");
    const bool vsWeek = weekPlanSameScale && run.plan != weekPlan;
    QString text;
    QTextStream out(&text);
    out << "Engine " << run.engine << ", scale " << run.scale;
    if (run.plan != weekPlan)
        out << ", plan " << run.plan;
    out << ": " << run.note << "\n";
    out << QStringLiteral("operation").leftJustified(44) << cell(QStringLiteral("median ms"), 10)
        << cell(QStringLiteral("p95 ms"), 9) << cell(QStringLiteral("target"), 8)
        << cell(QStringLiteral("runs"), 6);
    if (vsSqlite)
        out << cell(QStringLiteral("PG/SQLite"), 11);
    if (vsMedium)
        out << cell(QStringLiteral("/medium"), 9);
    if (vsWeek)
        out << cell(QStringLiteral("/week"), 9);
    out << "\n";
    for (const Timing &t : run.timings) {
        out << t.caption.leftJustified(44) << cell(ms(t.median()), 10) << cell(ms(t.p95()), 9)
            << cell(t.targetMs > 0 ? ms(t.targetMs) : QStringLiteral("-"), 8)
            << cell(QString::number(t.ms.size()), 6);
        if (vsSqlite)
            out << cell(ratio(t.median(), sqliteSameScale->value(t.key, 0)), 11);
        if (vsMedium)
            out << cell(ratio(t.median(), mediumSameEngine->value(t.key, 0)), 9);
        if (vsWeek)
            out << cell(ratio(t.median(), weekPlanSameScale->value(t.key, 0)), 9);
        out << "\n";
    }
    // The targets, each checked on the medians of this run.
    out << "Targets:\n";
    int missed = 0;
    const auto check = [&](const QString &what, bool met) {
        if (!met)
            ++missed;
        out << "  " << verdict(met).leftJustified(7) << what << "\n";
    };
    for (const Timing &t : run.timings) {
        // Absolute targets are only checked at medium scale; other scales are judged by their
        // growth over it.
        if (t.targetMs > 0 && run.scale == QLatin1String("medium")) {
            check(QStringLiteral("%1: %2 ms (target %3)").arg(t.caption.trimmed(), ms(t.median()),
                                                               ms(t.targetMs)),
                  t.median() <= t.targetMs);
        }
        // Any timing with a "_floor" sibling is checked against 1.3 times that floor's median,
        // whatever the scale.
        if (const Timing *f = run.find(t.key + floorSuffix)) {
            check(QStringLiteral("%1 / its floor: %2 (target %3 or less)")
                      .arg(t.caption.trimmed(), ratio(t.median(), f->median()))
                      .arg(floorRatioTarget, 0, 'f', 2),
                  t.median() <= floorRatioTarget * f->median());
        }
        // Checked only where the medium file has a positive median for the key, so operations new
        // since that file are skipped.
        if (vsMedium && t.targetMs > 0 && mediumSameEngine->value(t.key, 0) > 0) {
            const double before = mediumSameEngine->value(t.key, 0);
            check(QStringLiteral("%1, %2 / medium: %3 (target %4 or less)")
                      .arg(t.caption.trimmed(), run.scale, ratio(t.median(), before))
                      .arg(growthTarget, 0, 'f', 2),
                  t.median() <= growthTarget * before);
        }
        // The weeks planned ahead are the batch planner's data: its actions keep to their
        // figures on the week's plan.
        if (vsWeek && t.key.startsWith(plannerKeys) && t.targetMs > 0
            && weekPlanSameScale->value(t.key, 0) > 0) {
            const double week = weekPlanSameScale->value(t.key, 0);
            check(QStringLiteral("%1, %2 / the week's plan: %3 (target %4 or less)")
                      .arg(t.caption.trimmed(), run.plan, ratio(t.median(), week))
                      .arg(growthTarget, 0, 'f', 2),
                  t.median() <= growthTarget * week);
        }
    }
    // The count covers every check above: absolute, floor, growth and weeks-ahead.
    out << missed << " target(s) missed\n";
    return text;
}
