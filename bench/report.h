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

// The figures of one engine at one scale.
struct EngineRun
{
    QString engine;        // "sqlite" or "postgresql"
    QString scale;         // "small", "medium", "large"
    QString note;          // sizes, seeding time
    QVector<Timing> timings;

    const Timing *find(const QString &key) const;
};

// Median figures by operation key, as a result file keeps them.
using Medians = QMap<QString, double>;

// The machine-readable result file (key, median, p95, runs per line).
bool writeFigures(const QString &path, const EngineRun &run);
std::optional<Medians> readFigures(const QString &path);

// The table of one run with its ratios: Load/floor always, PostgreSQL/SQLite when the
// SQLite figures of the same scale are given, large/medium when the medium ones are.
QString renderTable(const EngineRun &run, const std::optional<Medians> &sqliteSameScale,
                    const std::optional<Medians> &mediumSameEngine);
