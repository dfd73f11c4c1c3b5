#include "station.h"

#include "convert.h"
#include "fault.h"
#include "settingsfiles.h"

#include <QDir>
#include <QFile>
#include <QObject>

namespace {

// Item 1 of a settings file the station cannot start without; `missing` and `unreadable`
// end the message of a file that is not there, or that is empty or cannot be read.
QString requiredItem(const QString &path, const QString &missing, const QString &unreadable)
{
    if (!QFile::exists(hostPath(path)))
        throw Fault::fatal(settingsFileFault(path, missing));
    if (const std::optional<QString> item = readItem(path, 1))
        return *item;
    throw Fault::fatal(settingsFileFault(path, unreadable));
}

QString requiredItem(const QString &path)
{
    return requiredItem(path, QObject::tr("was not found"),
                        QObject::tr("is empty or cannot be read"));
}

// "mypath.txt" is looked for in the folder the station was started in. Its messages name
// that folder: a station started from another one (by a service, say) tells where it looked.
QString mypathItem()
{
    const QString folder = QStringLiteral("\"%1\"").arg(QDir::currentPath());
    return requiredItem(
        QStringLiteral("mypath.txt"),
        QObject::tr("was not found in the working folder %1, where the station looks for it")
            .arg(folder),
        QObject::tr("in the working folder %1 is empty or cannot be read").arg(folder));
}

// The database folder. A blank item would name the root of the drive, where SQLite would
// quietly make a new, empty database; it is refused like an empty file.
QString requiredFolder(const QString &path)
{
    const QString folder = requiredItem(path);
    if (folder.trimmed().isEmpty())
        throw Fault::fatal(unreadableSettingsFile(path));
    return folder;
}

} // namespace

QString StationSettings::settingsFile(const QString &name) const
{
    return joinWindowsPath(mypath, name);
}

QString loadStationSettings(StationSettings &s)
{
    s.gridmode = 2;

    const QString base = mypathItem();
    const QString user = stationUserName();
    // A station started by a service has no user in its environment: the settings folder
    // would silently become the base folder.
    if (user.isEmpty()) {
        throw Fault::fatal(QObject::tr("The station cannot start: the user name is missing "
                                       "(neither USERNAME nor USER is set), so it cannot tell "
                                       "which settings folder under %1 is its own. Start it "
                                       "as the user whose settings folder it is, or set USER.")
                               .arg(shownPath(base)));
    }
    if (!isSafeUserName(user)) {
        throw Fault::fatal(QObject::tr("The station cannot start: the user name \"%1\" cannot "
                                     "name a settings folder.").arg(user));
    }
    s.mypath = joinWindowsPath(base, user);

    const QString dbdrive = requiredFolder(s.settingsFile(QStringLiteral("veskdrive.txt")));

    // The cell file and the label folder are optional: what cannot be read keeps its value.
    if (const auto cell = readItems(s.settingsFile(QStringLiteral("mycell.txt")))) {
        if (cell->size() >= 1)
            s.mycell = cell->at(0);
        if (cell->size() >= 2)
            s.mylocation = cell->at(1);
        if (cell->size() >= 3)
            s.cellstatus = cell->at(2);
    }
    if (const auto label = readItem(s.settingsFile(QStringLiteral("labeldrive.txt")), 1))
        s.labeldrive = *label;

    s.myfunction = requiredItem(s.settingsFile(QStringLiteral("myfunction.txt")));
    const QString printerFile = s.settingsFile(QStringLiteral("myprinter.txt"));
    s.myprinter = requiredItem(printerFile);
    s.printsToPdf = readItem(printerFile, 2).value_or(QString()).trimmed().compare(
                        noPrinterMark, Qt::CaseInsensitive)
        == 0;
    return dbdrive;
}

ScreenSettings rereadScreenSettings(const StationSettings &s)
{
    ScreenSettings read;
    read.dbdrive = requiredFolder(s.settingsFile(QStringLiteral("veskdrive.txt")));
    read.mycell = requiredItem(s.settingsFile(QStringLiteral("mycell.txt")));
    return read;
}

void readLabelLayout(StationSettings &s)
{
    const std::optional<QStringList> items =
        readItems(s.settingsFile(QStringLiteral("label.txt")));
    LabelLayout &layout = s.labelLayout;
    if (!items) {
        layout = LabelLayout();
        return;
    }
    auto item = [&](int n) -> std::optional<QString> {
        if (n > items->size())
            return std::nullopt;
        return items->at(n - 1);
    };
    // An empty number item reads 0; one that is not a number, or does not fit, leaves its
    // setting as it was.
    auto number = [&](int n, qint16 &target) {
        const auto text = item(n);
        if (!text)
            return;
        if (text->trimmed().isEmpty()) {
            target = 0;
            return;
        }
        bool ok = false;
        const double value = text->trimmed().toDouble(&ok);
        if (!ok)
            return;
        if (const auto whole = floorToInt16(value))
            target = *whole;
    };
    if (const auto font = item(1))
        layout.labelfont1 = *font;
    number(2, layout.labelsize1);
    if (const auto font = item(3))
        layout.labelfont2 = *font;
    number(4, layout.labelsize2);
    number(5, layout.labelx1);
    number(6, layout.labely1);
    number(7, layout.labelx2);
    number(8, layout.labely2);
}

const QString noPrinterMark = QStringLiteral("PDF");

QString writePrinterFile(const StationSettings &s, const QString &printer)
{
    return saveItems(s.settingsFile(QStringLiteral("myprinter.txt")), {QStringList{printer}});
}
