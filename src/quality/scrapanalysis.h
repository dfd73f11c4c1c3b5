#pragma once

#include "platform/controls.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>

class Db;
class FlexGrid;
class QLabel;
struct Operator;
struct StationSettings;

// What a screen hands the scrap analysis: the part and the mode it is analysed for.
struct ScrapRequest
{
    qint32 mypartid = 0;
    QString scrapmode;   // "Scrap" or "Rework"
};

// Where the operator touched the part's picture, as fractions of it: 0 at its top left, just
// under 1 at its far corner.
struct DefectPosition
{
    float defectx = 0;
    float defecty = 0;
};

// The picture the operator marks a defect on.
struct PartPicture
{
    QImage image;            // null when not even the blank picture could be read
    bool noImage = false;    // the part's own picture is missing: the blank one stands in
};

// What the scrap analysis reads and writes: the part's picture, the list of defect
// descriptions and the defectsfound row of a pick. Works on the dialog's own connection;
// `mycell` is the cell its screen start read, `signedOn` the operator the row names.
class ScrapAnalysis
{
public:
    ScrapAnalysis(Db &db, const QString &dbdrive, const QString &mycell,
                  const Operator &signedOn);

    // A picture name is used only as a plain file name inside the pictures folder.
    static bool isPlainPictureName(const QString &name);
    // The part's picture name (parts.bmp through jig_detail.code); empty when the part, its
    // parts row or the name is missing.
    QString pictureName(qint32 partId) const;
    // Host path of a picture in the pictures folder; empty for a name that is not plain.
    QString picturePath(const QString &name) const;
    // The part's picture, or "blank.bmp" with noImage set when it cannot be shown.
    PartPicture loadPicture(qint32 partId) const;

    // The defect descriptions in their sequence order; a null description is an empty text.
    QStringList defectDescriptions() const;

    // Writes one defectsfound row for the defect of the request's part at `at`, with the
    // request's mode, the operator, the cell and the clock. Throws a Fault.
    void recordDefect(const ScrapRequest &request, const DefectPosition &at,
                      const QString &defect) const;

private:
    Db &m_db;
    QString m_dbdrive;
    QString m_cell;
    const Operator &m_operator;
};

// Who writes the defect the operator picks: the dialog at once on its own connection, or the
// caller (ScrapAnalysis::recordDefect on the caller's connection), inside the transaction of
// the action the defect belongs to, so that both stand or fall together.
enum class DefectWrite { Dialog, Caller };

// The scrap-analysis dialog `scrapanaly`: the part's picture, which the operator touches
// at the defect; then the defect descriptions, one of which he touches to record it. The
// dialog opens its own database connection and reads the part and the defects when it is
// made (a fatal Fault when the station cannot reach the database, a Fault of the action
// when a read fails).
class ScrapAnalysisDialog : public NoEscapeDialog
{
    Q_OBJECT

public:
    ScrapAnalysisDialog(const StationSettings &settings, const Operator &signedOn,
                        const ScrapRequest &request, QWidget *parent = nullptr,
                        DefectWrite write = DefectWrite::Dialog);
    ~ScrapAnalysisDialog() override;

    // Fills defectgrid from the defects table, four descriptions to a row.
    void setdefectsfound();
    // A defect was picked (and, unless the caller writes it, recorded).
    bool recorded() const { return m_recorded; }
    // The description picked; empty until one is.
    const QString &defect() const { return m_defect; }
    // The last touch on the picture; the top left corner until one is made.
    DefectPosition defectPosition() const { return m_position; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPicture(const PartPicture &picture);
    void touchPicture(const QPoint &pos);
    void pick();

    ScrapRequest m_request;
    std::unique_ptr<Db> m_db;
    std::unique_ptr<ScrapAnalysis> m_rules;
    QStringList m_descriptions;   // the grid's cells, row by row
    DefectPosition m_position;
    QLabel *m_picture = nullptr;
    QLabel *m_noImage = nullptr;
    FlexGrid *m_grid = nullptr;
    DefectWrite m_write = DefectWrite::Dialog;
    QString m_defect;
    bool m_recorded = false;
};

// What the scrap analysis gives back: whether a defect was picked (not after the close box;
// with DefectWrite::Dialog it is recorded too), the last touch on the picture and the
// description picked.
struct ScrapResult
{
    bool recorded = false;
    DefectPosition position;
    QString defect;
};

// The scrap-analysis step of the calling screens: shows the dialog for the request's part and
// mode. Throws as the dialog's constructor does.
ScrapResult runScrapAnalysis(const StationSettings &settings, const Operator &signedOn,
                             const ScrapRequest &request, QWidget *parent = nullptr,
                             DefectWrite write = DefectWrite::Dialog);
