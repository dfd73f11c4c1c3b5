#include "labels.h"

#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/printers.h"
#include "platform/screenunits.h"
#include "platform/settingsfiles.h"
#include "platform/station.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QObject>
#include <QPainter>
#include <QPdfWriter>

namespace {

constexpr int twipsPerInch = 1440;
constexpr int pdfDotsPerInch = 1200;

// The paper of a label written as a PDF file in the place of a printer.
QPageLayout pdfPage()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
}

bool endsWithSeparator(const QString &path)
{
    return path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/'));
}

QString labelFolderOf(const QString &labeldrive)
{
    return endsWithSeparator(labeldrive) ? labeldrive : labeldrive + QLatin1Char('\\');
}

bool sameFolder(const QString &a, const QString &b)
{
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath())
        == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

// The part ids of `partIds` as runs of numbers one after the other; a part id that is no
// number is a run of its own.
QStringList partRuns(const QStringList &partIds)
{
    QStringList runs;
    qsizetype k = 0;
    while (k < partIds.size()) {
        bool numeric = false;
        const qint64 first = partIds.at(k).toLongLong(&numeric);
        qsizetype end = k + 1;
        while (numeric && end < partIds.size()) {
            bool next = false;
            if (partIds.at(end).toLongLong(&next) != first + (end - k) || !next)
                break;
            ++end;
        }
        if (end - k >= 3) {
            runs.append(QObject::tr("%1 to %2").arg(partIds.at(k), partIds.at(end - 1)));
        } else {
            for (qsizetype i = k; i < end; ++i)
                runs.append(partIds.at(i));
        }
        k = end;
    }
    return runs;
}

// Several parts of a label job in the operator's words: "parts 3 and 4", "parts 3, 4 and 7
// to 12"; a run of three or more numbers one after the other is given by its ends.
QString labelledParts(const QStringList &partIds)
{
    const QStringList runs = partRuns(partIds);
    if (runs.size() == 1)
        return QObject::tr("parts %1").arg(runs.first());
    const QString before = runs.mid(0, runs.size() - 1).join(QStringLiteral(", "));
    return QObject::tr("parts %1 and %2").arg(before, runs.last());
}

// Every part whose line the job would have held, so that each can be labelled by hand.
QString notWritten(const QStringList &partIds, const QString &reason)
{
    if (partIds.size() == 1)
        return QObject::tr("The label for part %1 was not written: %2.").arg(partIds.first(),
                                                                           reason);
    return QObject::tr("The %1 labels for %2 were not written: %3.")
        .arg(QString::number(partIds.size()), labelledParts(partIds), reason);
}

QString notPrinted(qint32 number, const QString &reason)
{
    return QObject::tr("The label for part %1 was not printed: %2.").arg(number).arg(reason);
}

// Where labels go as PDF files on a computer without a printer.
std::optional<QString> printFolder(const StationSettings &s)
{
    if (!s.printFolder.trimmed().isEmpty())
        return hostPath(s.printFolder);
    if (s.labeldrive.trimmed().isEmpty())
        return std::nullopt;
    const QFileInfo labels(hostPath(labelFolderOf(s.labeldrive)));
    return QDir(labels.absolutePath()).filePath(QStringLiteral("printed"));
}

QString freePdfName(const QDir &folder, qint32 number)
{
    const QString stem = QStringLiteral("label_%1_%2")
                             .arg(number)
                             .arg(Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString name = stem + QStringLiteral(".pdf");
    for (int n = 2; folder.exists(name); ++n)
        name = stem + QStringLiteral("-%1.pdf").arg(n);
    return folder.filePath(name);
}

QString layoutProblem(const LabelLayout &s)
{
    if (s.labelfont1.trimmed().isEmpty() || s.labelfont2.trimmed().isEmpty()
        || s.labelsize1 <= 0 || s.labelsize2 <= 0) {
        return QObject::tr("the label layout (label.txt) gives no font or size");
    }
    return QString();
}

} // namespace

QString safeFileToken(const QString &name)
{
    static const QString unsafe = QStringLiteral("/\\:*?\"<>|");
    QString token = name;
    for (QChar &c : token) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || unsafe.contains(c))
            c = QLatin1Char('_');
    }
    return token;
}

QString labelJobFileName(const QString &labeldrive, const QString &printer, const QString &partId)
{
    return labelFolderOf(labeldrive) + safeFileToken(printer) + QLatin1Char('_')
        + safeFileToken(partId.trimmed()) + QStringLiteral(".txt");
}

void LabelJob::writelabel(const QString &partId, const QString &description,
                          const QString &colour, const QString &marker, const QString &code)
{
    m_lines.append(labelLine(partId, description, colour, marker, Clock::now().date(), code));
    m_partIds.append(partId.trimmed());
}

LabelResult LabelJob::save(const StationSettings &settings, const QString &firstPartId) const
{
    return save(settings.labeldrive, settings.myprinter, firstPartId);
}

LabelResult LabelJob::save(const QString &labeldrive, const QString &printer,
                           const QString &firstPartId) const
{
    LabelResult result;
    // A job of no lines is told by the part it is named after.
    const QStringList parts = m_partIds.isEmpty() ? QStringList{firstPartId.trimmed()}
                                                  : m_partIds;
    if (labeldrive.trimmed().isEmpty()) {
        result.error = notWritten(parts, QObject::tr("no label folder is set "
                                                     "(labeldrive.txt)"));
        return result;
    }
    const QString folder = hostPath(labelFolderOf(labeldrive));
    const QString name = labelJobFileName(labeldrive, printer, firstPartId);
    const QString file = hostPath(name);
    if (!QFileInfo(folder).isDir()) {
        result.error = notWritten(parts, QObject::tr("the label folder %1 was not found")
                                             .arg(shownPath(labeldrive)));
        return result;
    }
    if (!sameFolder(QFileInfo(file).absolutePath(), folder)) {
        result.error = notWritten(parts, QObject::tr("the file %1 would lie outside the "
                                                     "label folder").arg(shownPath(name)));
        return result;
    }

    QByteArray content;
    for (const QString &line : m_lines)
        content += encodeCodePage(line) + "\r\n";
    // Written into a temporary file in the label folder and renamed over the job's name only
    // when everything is written: the label reader never sees half a job, and an earlier job
    // stays when the disk is full.
    if (const QString reason = saveWholeFile(file, content); !reason.isEmpty()) {
        result.error = notWritten(parts, QObject::tr("the file %1 could not be written "
                                                     "(%2)").arg(shownPath(name), reason));
        return result;
    }
    result.file = file;
    return result;
}

void readPrintFolder(StationSettings &s)
{
    const auto item = readItem(s.settingsFile(QStringLiteral("printfolder.txt")), 1);
    s.printFolder = item.value_or(QString());
}

QString labelNumberText(qint32 number)
{
    return signedNumber(number) + QLatin1Char(' ');
}

void drawLabel(QPainter &painter, int dotsPerInch, const LabelLayout &s, qint32 number,
               const QString &text)
{
    auto drawLine = [&](const QString &line, const QString &font, int size, int x, int y) {
        painter.setFont(stationFont(font, size));
        const QFontMetrics metrics(painter.font(), painter.device());
        // The print position is the top left of the line, as on the station printer.
        const qreal left = qreal(x) * dotsPerInch / twipsPerInch;
        const qreal top = qreal(y) * dotsPerInch / twipsPerInch;
        painter.drawText(QPointF(left, top + metrics.ascent()), line);
    };
    painter.setPen(Qt::black);
    drawLine(labelNumberText(number), s.labelfont1, s.labelsize1, s.labelx1, s.labely1);
    drawLine(text, s.labelfont2, s.labelsize2, s.labelx2, s.labely2);
}

QByteArray labelPdf(const QPageLayout &page, const LabelLayout &layout, qint32 number,
                    const QString &text)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(pdfDotsPerInch);
        // Positions count from the corner of the page.
        pdf.setPageLayout(QPageLayout(page.pageSize(), page.orientation(), QMarginsF()));
        pdf.setTitle(QObject::tr("Label %1").arg(number));
        QPainter painter;
        if (!painter.begin(&pdf))
            return QByteArray();
        drawLabel(painter, pdf.resolution(), layout, number, text);
        if (!painter.end())
            return QByteArray();
    }
    return buffer.data();
}

namespace {

// The label as a PDF file in the print folder: the stand-in for a printer. The file's path,
// or why it was not written.
LabelResult writePdf(const StationSettings &settings, qint32 number, const QByteArray &pdf)
{
    LabelResult result;
    const std::optional<QString> folder = printFolder(settings);
    if (!folder) {
        result.error = QObject::tr("no print folder is set");
        return result;
    }
    if (!QDir().mkpath(*folder)) {
        result.error = QObject::tr("the print folder \"%1\" cannot be made").arg(*folder);
        return result;
    }
    const QString file = freePdfName(QDir(*folder), number);
    if (const QString reason = saveWholeFile(file, pdf); !reason.isEmpty()) {
        result.error = QObject::tr("the file \"%1\" could not be written (%2)").arg(file, reason);
        return result;
    }
    result.file = file;
    return result;
}

// A label that did not reach the printer for `why` goes to a PDF file, and the operator is
// told both.
LabelResult printToPdfInstead(const StationSettings &settings, qint32 number,
                              const QString &why, const QByteArray &pdf)
{
    LabelResult result = writePdf(settings, number, pdf);
    if (result.ok()) {
        result.error = QObject::tr("The label for part %1 was not printed: %2. It was written "
                                   "as a PDF file into \"%3\".")
                           .arg(QString::number(number), why,
                                QDir::toNativeSeparators(QFileInfo(result.file).absolutePath()));
    } else {
        result.error = QObject::tr("The label for part %1 was not printed: %2; nor could it be "
                                   "written as a PDF file: %3.")
                           .arg(QString::number(number), why, result.error);
    }
    return result;
}

} // namespace

LabelResult printlabel(const StationSettings &settings, qint32 number, const QString &text)
{
    LabelResult result;
    if (settings.noprint)
        return result;
    if (const QString problem = layoutProblem(settings.labelLayout); !problem.isEmpty()) {
        result.error = notPrinted(number, problem);
        return result;
    }

    if (settings.printsToPdf) {
        result = writePdf(settings, number, labelPdf(pdfPage(), settings.labelLayout, number,
                                                     text));
        if (!result.ok())
            result.error = notPrinted(number, result.error);
        return result;
    }
    // A label printed outside an operator action is an action of its own.
    const PrintAction action;
    const PrinterLookup &printer = currentPrinter();
    if (printer.answer != PrintAnswer::Done) {
        const QString why = printAnswerText(printer.answer, printer.name, printer.reason);
        return printToPdfInstead(settings, number, why,
                                 labelPdf(pdfPage(), settings.labelLayout, number, text));
    }
    const QByteArray pdf = labelPdf(printer.page, settings.labelLayout, number, text);
    if (pdf.isEmpty()) {
        result.error = notPrinted(number, QObject::tr("the label could not be drawn"));
        return result;
    }
    const PrintOutcome sent = submitJob(printer.name, QObject::tr("Label %1").arg(number), pdf);
    if (sent.answer == PrintAnswer::Done)
        return result;
    return printToPdfInstead(settings, number,
                             printAnswerText(sent.answer, printer.name, sent.reason), pdf);
}
