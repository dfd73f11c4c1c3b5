#include "labels.h"

#include "platform/convert.h"

#include <QDateTime>

// The label-job line on its own, with nothing but text handling, so that it can be checked
// and fuzzed without the printing side of the label output.

QString labelField(const QString &value)
{
    QString field = value;
    field.replace(QLatin1String("\r\n"), QLatin1String(" "));
    field.replace(QLatin1Char('\r'), QLatin1Char(' '));
    field.replace(QLatin1Char('\n'), QLatin1Char(' '));
    field.replace(QLatin1Char('|'), QLatin1Char('/'));
    return field;
}

QString labelLine(const QString &partId, const QString &description, const QString &colour,
                  const QString &marker, const QDate &day, const QString &code)
{
    const QString date = formatDdMmmYyyy(QDateTime(day, QTime(0, 0)));
    return QStringList{labelField(partId.trimmed()), labelField(description),
                       labelField(colour), labelField(marker), date, labelField(code)}
        .join(QLatin1Char('|'));
}
