// The label-job line writer: whatever a part id, description, colour, marker or code holds,
// the line has six fields separated by "|" and no line break, so the label reader never
// splits it wrongly.
#include "startup/labels.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Fields are separated by NUL bytes in the input; missing ones are empty.
    const QString all = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList in = all.split(QChar(u'\0'));
    while (in.size() < 5)
        in.append(QString());
    const QString tail = in.mid(4).join(QStringLiteral(" "));

    const QString line =
        labelLine(in.at(0), in.at(1), in.at(2), in.at(3), QDate(2024, 3, 5), tail);
    require(!line.contains(u'\r') && !line.contains(u'\n'));
    const QStringList fields = line.split(u'|');
    require(fields.size() == 6);
    require(fields.at(0) == labelField(in.at(0).trimmed()));
    require(fields.at(1) == labelField(in.at(1)));
    require(fields.at(2) == labelField(in.at(2)));
    require(fields.at(3) == labelField(in.at(3)));
    require(fields.at(4) == QLatin1String("05-Mar-2024"));
    require(fields.at(5) == labelField(tail));
    return 0;
}
