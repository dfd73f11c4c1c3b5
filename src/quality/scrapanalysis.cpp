#include "scrapanalysis.h"

#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/db.h"
#include "platform/flexgrid.h"
#include "platform/modal.h"
#include "platform/screenstart.h"
#include "platform/screenunits.h"
#include "platform/settingsfiles.h"
#include "platform/station.h"
#include "startup/confirmation.h"

#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QRegularExpression>

namespace {

// A part whose code is null, or has no parts row, joins nothing.
const QString pictureQuery = QStringLiteral(
    "SELECT p.bmp FROM jig_detail j JOIN parts p ON p.code = j.code WHERE j.id=? ORDER BY p.id");
const QString defectsQuery = QStringLiteral("SELECT * FROM defects ORDER BY sequence");

constexpr int gridColumns = 4;
constexpr int gridColumnWidth = 3750;
constexpr int gridRowHeight = 1000;
constexpr int noImageLeft = 6600;
constexpr int noImageTop = 2520;
constexpr int noImageMissingTop = 5000;
constexpr int noImageWidth = 4335;
constexpr int noImageHeight = 615;

} // namespace

// ---- rules ----

ScrapAnalysis::ScrapAnalysis(Db &db, const QString &dbdrive, const QString &mycell,
                             const Operator &signedOn)
    : m_db(db)
    , m_dbdrive(dbdrive)
    , m_cell(mycell)
    , m_operator(signedOn)
{
}

bool ScrapAnalysis::isPlainPictureName(const QString &name)
{
    // Separators of either system (a drive colon included) or ".." could reach outside the
    // pictures folder.
    static const QRegularExpression notPlain(QStringLiteral(R"([/\\:\x00-\x1f]|\.\.)"));
    return !name.isEmpty() && !name.contains(notPlain);
}

QString ScrapAnalysis::pictureName(qint32 partId) const
{
    const Recordset parts = m_db.query(pictureQuery, {partId});
    if (parts.isEmpty())
        return QString();
    return parts.first().text(QStringLiteral("bmp"));
}

QString ScrapAnalysis::picturePath(const QString &name) const
{
    if (!isPlainPictureName(name))
        return QString();
    const QString folder = joinWindowsPath(m_dbdrive, QStringLiteral("bmp"));
    return hostPath(joinWindowsPath(folder, name + QStringLiteral(".bmp")));
}

PartPicture ScrapAnalysis::loadPicture(qint32 partId) const
{
    PartPicture picture;
    const QString path = picturePath(pictureName(partId));
    if (!path.isEmpty() && QFileInfo(path).isFile())
        picture.image.load(path);
    if (picture.image.isNull()) {
        picture.noImage = true;
        picture.image.load(picturePath(QStringLiteral("blank")));
    }
    return picture;
}

QStringList ScrapAnalysis::defectDescriptions() const
{
    QStringList descriptions;
    for (const Row &row : m_db.query(defectsQuery))
        descriptions.append(row.text(QStringLiteral("defectdesc")));
    return descriptions;
}

void ScrapAnalysis::recordDefect(const ScrapRequest &request, const DefectPosition &at,
                                 const QString &defect) const
{
    // col and row are the touch as fractions of the picture, not a grid cell.
    m_db.insert(QStringLiteral("defectsfound"),
                {{QStringLiteral("jig_detail_id"), request.mypartid},
                 {QStringLiteral("defect"), defect},
                 {QStringLiteral("col"), double(at.defectx)},
                 {QStringLiteral("row"), double(at.defecty)},
                 {QStringLiteral("timestamp"), Clock::now()},
                 {QStringLiteral("user_id"), m_operator.myuser},
                 {QStringLiteral("condition"), request.scrapmode},
                 {QStringLiteral("location"), m_cell}});
}

// ---- form ----

ScrapAnalysisDialog::ScrapAnalysisDialog(const StationSettings &settings,
                                         const Operator &signedOn, const ScrapRequest &request,
                                         QWidget *parent, DefectWrite write)
    : NoEscapeDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
    , m_request(request)
    , m_write(write)
{
    setObjectName(QStringLiteral("scrapanaly"));
    setWindowTitle(QStringLiteral("Scrap Analysis"));
    setModal(true);
    makeWhite(this);
    sizeForm(this, 19035, 8790);

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("bmpframe"));
    frame->setFrameShape(QFrame::StyledPanel);
    placeControl(frame, 240, 240, 18015, 7095);

    m_picture = new QLabel(frame);
    m_picture->setObjectName(QStringLiteral("Picture1"));
    m_picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_picture->setLineWidth(2);
    m_picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_picture->installEventFilter(this);
    placeControl(m_picture, 240, 360, 15180, 5640);

    m_noImage = addLabel(m_picture, QStringLiteral("noimage"),
                         QStringLiteral("No image available"),
                         stationFont(QStringLiteral("MS Sans Serif"), 24), {},
                         {noImageLeft, noImageTop, noImageWidth, noImageHeight});
    setTextColour(m_noImage, palette().color(QPalette::Highlight));
    // A touch on the label is a touch on the picture under it.
    m_noImage->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_grid = new FlexGrid(frame);
    m_grid->setObjectName(QStringLiteral("defectgrid"));
    m_grid->setGridFontName(QStringLiteral("MS Sans Serif"));
    m_grid->setGridFontBold(true);
    placeControl(m_grid, 240, 240, 15255, 6615);
    m_grid->hide();
    connect(m_grid, &FlexGrid::clicked, this, &ScrapAnalysisDialog::pick);

    // The logo box would reach below the client area; the 50-pixel logo ends at its edge.
    placeControl(addLogoPicture(this, 8040), 120, 8040, 3495, 750);
    const QFont heading = stationFont(QStringLiteral("Century Gothic"), 26.25, true);
    QLabel *scrap = addLabel(this, QStringLiteral("Label6"), QStringLiteral("scrap"), heading, {},
                             {14760, 7920, 1455, 615});
    setTextColour(scrap, QColor(0, 0, 255));
    QLabel *analysis = addLabel(this, QStringLiteral("Label7"), QStringLiteral("Analysis"),
                                heading, {}, {16200, 7920, 2300, 615});
    setTextColour(analysis, QColor(192, 0, 0));

    ScreenStart start = opendb(settings);
    m_db = std::move(start.db);
    setWindowTitle(start.caption);
    m_rules = std::make_unique<ScrapAnalysis>(*m_db, start.dbdrive, start.mycell, signedOn);
    showPicture(m_rules->loadPicture(m_request.mypartid));
    setdefectsfound();
}

ScrapAnalysisDialog::~ScrapAnalysisDialog() = default;

void ScrapAnalysisDialog::showPicture(const PartPicture &picture)
{
    if (!picture.image.isNull()) {
        // The box takes the picture's size; its border stays outside the picture. A picture's
        // pixels are the layout's, so it is drawn at the form's scale like the rest.
        const QSize shown = formPixels(this, picture.image.size());
        const QImage image = shown == picture.image.size()
            ? picture.image
            : picture.image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_picture->setPixmap(QPixmap::fromImage(image));
        const int border = m_picture->frameWidth();
        m_picture->setFixedSize(shown + QSize(2 * border, 2 * border));
    }
    m_noImage->setVisible(picture.noImage);
    if (!picture.noImage)
        return;
    // The label goes low in the blank picture, but never out of the operator's sight.
    const QRect inside = m_picture->contentsRect();
    QRect place = twipsRect(this, noImageLeft, noImageMissingTop, noImageWidth, noImageHeight);
    place.moveLeft(qMax(inside.left(), qMin(place.left(), inside.right() + 1 - place.width())));
    place.moveTop(qMax(inside.top(), qMin(place.top(), inside.bottom() + 1 - place.height())));
    m_noImage->setGeometry(place);
}

void ScrapAnalysisDialog::setdefectsfound()
{
    m_grid->setGridFontSize(16);
    m_grid->setCols(gridColumns);
    m_grid->setRows(0);
    for (int c = 0; c < gridColumns; ++c)
        m_grid->setColWidth(c, gridColumnWidth);
    m_descriptions = m_rules->defectDescriptions();
    for (int k = 0; k < m_descriptions.size(); ++k) {
        if (k % gridColumns == 0) {
            m_grid->setRow(m_grid->addRow());
            m_grid->setRowHeight(m_grid->row(), gridRowHeight);
        }
        m_grid->setText(m_grid->row(), k % gridColumns, m_descriptions.at(k));
    }
    // No headings: every cell is a description the operator can touch.
    m_grid->setFixedRows(0);
    m_grid->setFixedCols(0);
}

bool ScrapAnalysisDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_picture && event->type() == QEvent::MouseButtonPress) {
        touchPicture(static_cast<QMouseEvent *>(event)->position().toPoint());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ScrapAnalysisDialog::touchPicture(const QPoint &pos)
{
    // Any button and any place on the box counts, its border too. The position is taken from
    // inside the border and set against the whole box, so it runs from 0 at the picture's top
    // left to just under 1 at its far corner; a press on the border is kept within 0 to 1.
    const QRect inside = m_picture->contentsRect();
    m_position.defectx =
        qBound(0.0f, float(pos.x() - inside.left()) / float(m_picture->width()), 1.0f);
    m_position.defecty =
        qBound(0.0f, float(pos.y() - inside.top()) / float(m_picture->height()), 1.0f);
    m_grid->show();
    m_picture->hide();
}

void ScrapAnalysisDialog::pick()
{
    const int r = m_grid->mouseRow();
    const int c = m_grid->mouseCol();
    if (r < 0 || c < 0)
        return;
    // The cell touched is the description at its place in the list, four to a row.
    const QString defect = m_descriptions.value(r * gridColumns + c);
    if (defect.trimmed().isEmpty())
        return;
    if (m_write == DefectWrite::Dialog) {
        try {
            m_rules->recordDefect(m_request, m_position, defect);
        } catch (const Fault &e) {
            plainMessage(tr("The defect was not recorded: %1").arg(e.message()));
            return;
        }
    }
    m_defect = defect;
    m_recorded = true;
    accept();
}

ScrapResult runScrapAnalysis(const StationSettings &settings, const Operator &signedOn,
                             const ScrapRequest &request, QWidget *parent, DefectWrite write)
{
    ScrapAnalysisDialog dialog(settings, signedOn, request, parent, write);
    execModal(dialog);
    return {dialog.recorded(), dialog.defectPosition(), dialog.defect()};
}
