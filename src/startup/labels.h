#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class QPainter;
class QPageLayout;
struct LabelLayout;
struct StationSettings;

// Label output: label jobs written as small text files into the label folder, where the label
// reader picks them up, and two-line labels printed on the station printer.

// The outcome of a label action. A label that could not be written or printed never undoes
// the work it labels: the caller shows `error` to the operator and goes on.
struct [[nodiscard]] LabelResult
{
    QString error;   // empty when the label went out
    QString file;    // host path of the file written (the label job, or the PDF stand-in)

    bool ok() const { return error.isEmpty(); }
};

// A field of a label-job line. The reader splits lines at "|" and at line ends, so a "|" in a
// value becomes "/" and a line break (CR, LF or CR LF) becomes one blank.
QString labelField(const QString &value);

// A printer name as one safe token of a file name: path separators, ":", "*", "?", quotes,
// "<", ">", "|" and control characters become "_".
QString safeFileToken(const QString &name);

// The label-job file for a first part id, in Windows form: the label folder, the printer
// token, "_", the part id token and ".txt". A label folder without its final separator is
// taken as the folder itself.
QString labelJobFileName(const QString &labeldrive, const QString &printer, const QString &partId);

// One label job: a line per labelled part, written at once as one file.
class LabelJob
{
public:
    // Adds the line of one part, dated today: id|description|colour|marker|dd-mmm-yyyy|code.
    void writelabel(const QString &partId, const QString &description, const QString &colour,
                    const QString &marker, const QString &code);

    QStringList lines() const { return m_lines; }
    bool isEmpty() const { return m_lines.isEmpty(); }

    // Writes the job to the file of `firstPartId` in the station's label folder under the
    // station printer's name (labeldrive, myprinter). The file is written under a temporary
    // name in the label folder and then renamed over any earlier job of the same name, so the
    // label reader never sees half a job. A job that could not be written names every part
    // whose line it would have held.
    LabelResult save(const StationSettings &settings, const QString &firstPartId) const;
    LabelResult save(const QString &labeldrive, const QString &printer,
                     const QString &firstPartId) const;

private:
    QStringList m_lines;
    QStringList m_partIds;   // the part of each line, in line order
};

// The line of one part, without its line end.
QString labelLine(const QString &partId, const QString &description, const QString &colour,
                  const QString &marker, const QDate &day, const QString &code);

// Reads where labels go as PDF files on a computer without a printer (printFolder): item 1
// of "printfolder.txt" in the settings folder. The sign-in load reads it; a missing file or an
// empty item leaves the default, the folder "printed" beside the label folder.
void readPrintFolder(StationSettings &s);

// Prints the two-line label on the current printer: `number` with the layout's first font,
// size and position, then `text` with the second, as one page. Nothing is printed when
// noprint is set. A station without a printer (its printer file says so) writes the label as
// a PDF file into the print folder, one file per label. A label the printer does not take, or
// that finds no printer or no print server, is written so too, and the result's error tells
// the operator why and where it went; so is every later label of the same operator action
// (PrintAction) once the print server has not answered in it.
LabelResult printlabel(const StationSettings &settings, qint32 number, const QString &text);

// The label as a one-page PDF document on `page`; empty when it cannot be drawn.
QByteArray labelPdf(const QPageLayout &page, const LabelLayout &layout, qint32 number,
                    const QString &text);

// Draws the two lines with the label layout on a painter whose origin is the top left corner
// of the page, `dotsPerInch` device dots to the inch.
void drawLabel(QPainter &painter, int dotsPerInch, const LabelLayout &layout, qint32 number,
               const QString &text);

// The number as the label prints it: a blank in the place of the sign, the digits, a blank.
QString labelNumberText(qint32 number);
