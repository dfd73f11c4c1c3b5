#pragma once

#include <QMap>
#include <QString>
#include <QVector>
#include <optional>

// The figures of one operation: its run times in milliseconds.
struct Timing
{
    QString key;           // short name, stable between runs (the result files use it)
    QString caption;       // what the table shows
    double targetMs = 0;   // 0: no target
    QVector<double> ms;

    double median() const;
    double p95() const;
};

// The batch planner's plans: a week of plan after the history, or the same with weeks of
// the planner's line planned ahead of it.
inline const QString weekPlan = QStringLiteral("week");
inline const QString weeksAheadPlan = QStringLiteral("weeks-ahead");

// The figures of one engine at one scale.
struct EngineRun
{
    QString engine;        // "sqlite" or "postgresql"
    QString scale;         // "small", "medium", "large"
    QString plan = weekPlan;   // the batch planner's plan
    QString note;          // sizes, seeding time
    QVector<Timing> timings;

    const Timing *find(const QString &key) const;
};

// Median figures by operation key, as a result file keeps them.
using Medians = QMap<QString, double>;

// The machine-readable result file (key, median, p95, runs per line).
bool writeFigures(const QString &path, const EngineRun &run);
std::optional<Medians> readFigures(const QString &path);

// The result files' name of a run, without their extension: "sqlite-medium", and
// "sqlite-medium-weeks-ahead" for the plan with weeks planned ahead.
QString resultName(const QString &engine, const QString &scale, const QString &plan);

// The table of one run with its ratios: Load/floor always, PostgreSQL/SQLite when the
// SQLite figures of the same scale and plan are given, large/medium when the medium ones are,
// and for the plan with weeks ahead, over the figures of the week's plan when they are given.
QString renderTable(const EngineRun &run, const std::optional<Medians> &sqliteSameScale,
                    const std::optional<Medians> &mediumSameEngine,
                    const std::optional<Medians> &weekPlanSameScale = std::nullopt);
