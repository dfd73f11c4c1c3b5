#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// Bound values of the statements that compare against a list or a text the operator picked.

// "?,?,?": the marks of `count` bound values, for the IN (...) of a statement.
inline QString valueMarks(qsizetype count)
{
    return QStringList(count, QStringLiteral("?")).join(QLatin1Char(','));
}

// The values in blocks of at most `blockSize`, a statement each, so that a long list never
// makes one statement of any size.
inline QVector<QVariantList> valueBlocks(const QVariantList &values, qsizetype blockSize)
{
    QVector<QVariantList> blocks;
    for (qsizetype first = 0; first < values.size(); first += blockSize)
        blocks.append(values.mid(first, blockSize));
    return blocks;
}

// A text compared in a query: a null text is bound as an empty text, never as NULL.
inline QString textParam(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}
