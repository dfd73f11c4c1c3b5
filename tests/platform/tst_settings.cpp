/*
 * Tests how a station reads its settings files. It covers splitting a file into items at commas
 * and line ends, decoding the Windows code page or UTF-8 with a byte-order mark, and mapping
 * Windows drive and UNC paths under the folder named by FLOORTRACKER_DRIVE_ROOT. The settings
 * folder is found from mypath.txt in the working folder plus the user name. loadStationSettings
 * reads every file into a StationSettings and returns the database folder. When a required file or
 * the user name is missing, it throws a Fault that ends the program, while optional files keep the
 * values of an earlier load. TestStation builds a station folder holding a full set of files,
 * which each test alters with writeSetting and removeSetting.
 */
#include "scopedenv.h"
#include "teststation.h"

#include "seed.h"

#include "platform/screenstart.h"
#include "platform/settingsfiles.h"
#include "platform/station.h"

#include <QDir>
#include <QTest>

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void items_data();
    void items();
    void codePageRoundTrip();
    void codePageFileReadItemByItem();
    void fileEncoding_data();
    void fileEncoding();
    void windowsPaths_data();
    void windowsPaths();
    void settingsFolderFromUserName();
    void userNameWithSeparatorRefused();
    void signInLoadReadsEveryFile();
    void stationFilesKeepAccentsAndCommas();
    void oneLineCellFileKeepsEarlierValues();
    void missingCellFileIgnoredAtSignIn();
    void windowsDatabaseFolderOpensUnderDriveRoot();
    void fatalFiles_data();
    void fatalFiles();
    void screenStartRereadsCell();
    void labelLayout_data();
    void labelLayout();
    void missingLabelFileClearsLayout();
    void printerFileRoundTripKeepsComma();
    void printerFileMarksStationWithoutPrinter_data();
    void printerFileMarksStationWithoutPrinter();
};

// Items end at a comma or a line end; quotes protect commas, a doubled quote inside quotes gives
// one quote, and blanks around items are trimmed. A blank line between items yields one empty
// item, blank lines before the first item yield none, and a final line end adds nothing.
void TestSettings::items_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("one item") << "C:\\cells\r\n" << QStringList{"C:\\cells"};
    QTest::newRow("comma ends item") << "C:\\a,b\r\n" << QStringList{"C:\\a", "b"};
    QTest::newRow("quoted keeps comma") << "\"C:\\a,b\"\r\n" << QStringList{"C:\\a,b"};
    QTest::newRow("empty items") << "a,,c\r\n\r\nd" << QStringList{"a", "", "c", "", "d"};
    QTest::newRow("three lines") << "LINE1\r\nLoad area\r\nMezzanine\r\n"
                                 << QStringList{"LINE1", "Load area", "Mezzanine"};
    QTest::newRow("no final line end") << "LOAD" << QStringList{"LOAD"};
    QTest::newRow("blanks trimmed") << "  Arial , 12.7 \n" << QStringList{"Arial", "12.7"};
    QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\"\n" << QStringList{"say \"hi\""};
    QTest::newRow("empty file") << "" << QStringList{};
    QTest::newRow("trailing comma") << "a,\n" << QStringList{"a", ""};
    QTest::newRow("blank lines before the first") << " \r\n\r\nLINE2,x\r\n\r\ny"
                                                  << QStringList{"LINE2", "x", "", "y"};
}

void TestSettings::items()
{
    QFETCH(QString, content);
    QFETCH(QStringList, expected);
    QCOMPARE(splitItems(content), expected);
}

void TestSettings::codePageRoundTrip()
{
    // Each byte used here decodes to the character in the expected text, and encoding gives back
    // the same bytes.
    const QByteArray bytes("Caf\xe9 \x80 \x93quoted\x94");
    const QString text = decodeCodePage(bytes);
    QCOMPARE(text, QString::fromUtf8("Café € “quoted”"));
    QCOMPARE(encodeCodePage(text), bytes);
    QCOMPARE(encodeCodePage(QString::fromUtf8("日本")), QByteArray("??"));
}

void TestSettings::codePageFileReadItemByItem()
{
    TestStation ts;
    ts.writeSetting(QStringLiteral("mycell.txt"),
                    "LINE1\r\nCaf\xe9 \x80 load,\"Bay \x93" "A\x94, south\"\r\n\x8a" "ite\r\n");
    const auto items = readItems(ts.settings().settingsFile(QStringLiteral("mycell.txt")));
    QVERIFY(items);
    QCOMPARE(*items, (QStringList{"LINE1", QString::fromUtf8("Café € load"),
                                  QString::fromUtf8("Bay “A”, south"),
                                  QString::fromUtf8("Šite")}));
    // The second item of mycell.txt becomes mylocation, so the decoded text reaches the settings
    // too.
    loadStationSettings(ts.settings());
    QCOMPARE(ts.settings().mylocation, QString::fromUtf8("Café € load"));
}

void TestSettings::fileEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    const QString street = QString::fromUtf8("Lackierstraße");
    QTest::newRow("UTF-8 with its mark")
        << QByteArray("\xEF\xBB\xBFLackierstra\xC3\x9F" "e,\xE2\x82\xAC 5\r\n")
        << QStringList{street, QString::fromUtf8("€ 5")};
    // A file holding only the mark reads as present with no items: an empty list, not an empty
    // optional.
    QTest::newRow("the mark alone") << QByteArray("\xEF\xBB\xBF") << QStringList{};
    QTest::newRow("code page") << QByteArray("Lackierstra\xDF" "e,\x80 5\r\n")
                               << QStringList{street, QString::fromUtf8("€ 5")};
    // Without the mark a file is the code page's, even where its bytes would be UTF-8.
    QTest::newRow("UTF-8 without the mark")
        << QByteArray("Lackierstra\xC3\x9F" "e\r\n")
        << QStringList{QString::fromUtf8("LackierstraÃŸe")};
}

void TestSettings::fileEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    TestStation ts;
    ts.writeSetting(QStringLiteral("mycell.txt"), bytes);
    QCOMPARE(readItems(ts.settings().settingsFile(QStringLiteral("mycell.txt"))),
             std::optional<QStringList>(expected));
    // Loading is checked only when there is a first item to compare mycell with.
    if (!expected.isEmpty()) {
        loadStationSettings(ts.settings());
        QCOMPARE(ts.settings().mycell, expected.first());
    }
}

void TestSettings::windowsPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("shown");   // in a message: as opened, and as written when mapped
    // Drive letters become lower-case folders under the drive root, and UNC server and share
    // become folders. Host paths only have backslashes turned into slashes, and relative paths
    // pass unchanged. The message form adds the Windows original in parentheses only when the path
    // was mapped.
    QTest::newRow("drive") << "C:\\cells\\op1\\mycell.txt" << "/drives/c/cells/op1/mycell.txt"
                           << "\"/drives/c/cells/op1/mycell.txt\" (C:\\cells\\op1\\mycell.txt)";
    QTest::newRow("unc") << "\\\\server\\share\\db" << "/drives/server/share/db"
                         << "\"/drives/server/share/db\" (\\\\server\\share\\db)";
    QTest::newRow("host with backslash") << "/srv/cells\\op1" << "/srv/cells/op1"
                                         << "\"/srv/cells/op1\"";
    QTest::newRow("relative") << "mypath.txt" << "mypath.txt" << "\"mypath.txt\"";
}

void TestSettings::windowsPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, host);
    QFETCH(QString, shown);
    const ScopedEnv driveRoot("FLOORTRACKER_DRIVE_ROOT", "/drives");
    QCOMPARE(hostPath(path), host);
    QCOMPARE(shownPath(path), shown);
}

void TestSettings::settingsFolderFromUserName()
{
    TestStation ts;
    // mypath.txt in the working folder names the base folder, and the user name is appended to it
    // to form the settings folder.
    QFile mypath(QStringLiteral("mypath.txt"));
    QVERIFY(mypath.open(QIODevice::WriteOnly));
    mypath.write("C:\\cells\r\n");
    mypath.close();
    // The rest of the files are not there under C:\cells; only the folder name is looked at.
    ScopedEnv userName("USERNAME", "op1");
    // The load then fails on files missing under that folder; the Fault is ignored because only
    // mypath is checked, and mypath is already set by then.
    try {
        loadStationSettings(ts.settings());
    } catch (const Fault &) {
    }
    QCOMPARE(ts.settings().mypath, QStringLiteral("C:\\cells\\op1"));
    QCOMPARE(ts.settings().settingsFile("mycell.txt"),
             QStringLiteral("C:\\cells\\op1\\mycell.txt"));
    // Where USERNAME is unset, as on Linux, USER names the folder.
    userName.set(QByteArray());
    ScopedEnv unixUser("USER", "op2");
    try {
        loadStationSettings(ts.settings());
    } catch (const Fault &) {
    }
    QCOMPARE(ts.settings().mypath, QStringLiteral("C:\\cells\\op2"));
    // A station started by a service has neither: it stops and says the user name is missing,
    // rather than taking the base folder for its settings folder.
    unixUser.set(QByteArray());
    try {
        loadStationSettings(ts.settings());
        QFAIL("a station without a user name must not start");
    } catch (const Fault &e) {
        QVERIFY(e.endsProgram());
        // The message names the base folder read from mypath.txt, in parentheses.
        QVERIFY2(e.message().contains("user name is missing")
                     && e.message().contains("(C:\\cells)"),
                 qPrintable(e.message()));
    }
    // The failed load leaves mypath at the earlier value instead of the bare base folder.
    QCOMPARE(ts.settings().mypath, QStringLiteral("C:\\cells\\op2"));
}

void TestSettings::userNameWithSeparatorRefused()
{
    TestStation ts;
    // Each name holds a forward or back slash, one of them as part of a ".." climb, and each must
    // end the load with a fatal fault.
    for (const char *bad : {"../etc", "a/b", "a\\b"}) {
        const ScopedEnv userName("USERNAME", bad);
        QVERIFY(failsFatally([&] { loadStationSettings(ts.settings()); }));
    }
}

void TestSettings::signInLoadReadsEveryFile()
{
    // A SQLite station for cell LINE7 with function Unload; the other checked values are the ones
    // its files hold.
    TestStation ts(TestStation::Engine::SQLite, QStringLiteral("LINE7"), QStringLiteral("Unload"));
    const QString dbdrive = loadStationSettings(ts.settings());
    QCOMPARE(dbdrive, ts.dbFolder());
    QCOMPARE(ts.settings().mycell, QStringLiteral("LINE7"));
    QCOMPARE(ts.settings().mylocation, QStringLiteral("Paint line load"));
    QCOMPARE(ts.settings().cellstatus, QStringLiteral("Mezzanine"));
    // labeldrive is stored with a '/' appended to the label folder.
    QCOMPARE(ts.settings().labeldrive, ts.labelFolder() + QLatin1Char('/'));
    QCOMPARE(ts.settings().myfunction, QStringLiteral("Unload"));
    QCOMPARE(ts.settings().myprinter, QStringLiteral("TestPrinter"));
    QCOMPARE(ts.settings().gridmode, qint16(2));
}

void TestSettings::stationFilesKeepAccentsAndCommas()
{
    TestStation ts;
    // The files are read in the Windows code page and split at commas.
    const QString root = ts.root() + QStringLiteral("/Jos\u00e9, bay 2");
    seed::StationFiles files;
    files.cell = QStringLiteral("L\u00ednea, 1");
    files.dbFolder = root + QStringLiteral("/db");
    files.labelFolder = root + QStringLiteral("/labels");
    // An empty result means the files were written.
    QCOMPARE(seed::writeStationFiles(root, files), QString());
    // mypath.txt is looked for in the working folder, so the station root must be current.
    QVERIFY(QDir::setCurrent(root));
    QCOMPARE(loadStationSettings(ts.settings()), files.dbFolder);
    QCOMPARE(ts.settings().mycell, files.cell);
    QCOMPARE(ts.settings().labeldrive, files.labelFolder + QLatin1Char('/'));
}

void TestSettings::oneLineCellFileKeepsEarlierValues()
{
    TestStation ts;
    loadStationSettings(ts.settings());
    // A one-line cell file updates only the cell, and a missing label drive file is not fatal and
    // keeps the earlier folder.
    ts.writeSetting(QStringLiteral("mycell.txt"), "LINE2\r\n");
    ts.removeSetting(QStringLiteral("labeldrive.txt"));
    loadStationSettings(ts.settings());
    QCOMPARE(ts.settings().mycell, QStringLiteral("LINE2"));
    QCOMPARE(ts.settings().mylocation, QStringLiteral("Paint line load"));
    QCOMPARE(ts.settings().labeldrive, ts.labelFolder() + QLatin1Char('/'));
    // After a reset to default settings the location comes out empty, which shows the earlier
    // value came from the previous load and not from a default.
    ts.settings() = StationSettings();
    loadStationSettings(ts.settings());
    QCOMPARE(ts.settings().mylocation, QString());
}

void TestSettings::missingCellFileIgnoredAtSignIn()
{
    TestStation ts;
    // A missing cell file leaves mycell empty while the other files still load.
    ts.removeSetting(QStringLiteral("mycell.txt"));
    // The first sign-in of the run: nothing to keep, and no stop.
    loadStationSettings(ts.settings());
    QCOMPARE(ts.settings().mycell, QString());
    QCOMPARE(ts.settings().myfunction, QStringLiteral("LOAD"));
    // A later sign-in keeps what the earlier one read.
    ts.writeSetting(QStringLiteral("mycell.txt"), "LINE3\r\nBooth\r\nPrimed\r\n");
    loadStationSettings(ts.settings());
    ts.removeSetting(QStringLiteral("mycell.txt"));
    loadStationSettings(ts.settings());
    QCOMPARE(ts.settings().mycell, QStringLiteral("LINE3"));
    QCOMPARE(ts.settings().mylocation, QStringLiteral("Booth"));
    QCOMPARE(ts.settings().cellstatus, QStringLiteral("Primed"));
}

void TestSettings::windowsDatabaseFolderOpensUnderDriveRoot()
{
    // "veskdrive.txt" names the database folder the Windows way; the station opens it under
    // the drive root.
    TestStation ts;
    // The database is moved from the station's db folder to d/Plant Data/db under a new drive
    // root, so it can be found only through the mapped D: path.
    const QString root = QDir(ts.root()).filePath(QStringLiteral("drives"));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/d/Plant Data/db")));
    QVERIFY(QFile::copy(QDir(ts.dbFolder()).filePath(QStringLiteral("trelm_sf.db")),
                        root + QStringLiteral("/d/Plant Data/db/trelm_sf.db")));
    QVERIFY(QFile::remove(QDir(ts.dbFolder()).filePath(QStringLiteral("trelm_sf.db"))));
    ts.writeSetting(QStringLiteral("veskdrive.txt"), "D:\\Plant Data\\db\r\n");
    // encodeName gives the root in the file system's byte form for the environment.
    const ScopedEnv driveRoot("FLOORTRACKER_DRIVE_ROOT", QFile::encodeName(root));
    QString dbdrive;
    QString caption;
    // rows stays -1 if the query is never reached; a Fault is only logged, so the comparisons
    // below show which step failed.
    qint64 rows = -1;
    try {
        dbdrive = loadStationSettings(ts.settings());
        ScreenStart start = opendb(ts.settings());
        caption = start.caption;
        start.db->insert(QStringLiteral("comments"), {{"comment", "seen"}});
        rows = start.db->query(QStringLiteral("SELECT id FROM comments")).size();
    } catch (const Fault &e) {
        QWARN(qPrintable(e.message()));
    }
    // The returned folder and the caption keep the Windows form from veskdrive.txt; the row read
    // back shows the mapped database opened for writing.
    QCOMPARE(dbdrive, QStringLiteral("D:\\Plant Data\\db"));
    QCOMPARE(caption,
             QStringLiteral("Provider=SQLite;Data Source=D:\\Plant Data\\db\\trelm_sf.db"));
    QCOMPARE(rows, 1);
    QVERIFY(QFileInfo(root + QStringLiteral("/d/Plant Data/db/trelm_sf.db")).size() > 0);
}

void TestSettings::fatalFiles_data()
{
    QTest::addColumn<QString>("file");
    // Each of these files is required: its absence stops the start.
    QTest::newRow("veskdrive") << "veskdrive.txt";
    QTest::newRow("myfunction") << "myfunction.txt";
    QTest::newRow("myprinter") << "myprinter.txt";
}

void TestSettings::fatalFiles()
{
    QFETCH(QString, file);
    TestStation ts;
    // Every other file is present, so only the removed one can cause the fault.
    ts.removeSetting(file);
    try {
        loadStationSettings(ts.settings());
        QFAIL("a missing settings file must stop the start");
    } catch (const Fault &e) {
        QVERIFY(e.endsProgram());
        // The path as it was opened, with this machine's separators.
        QVERIFY2(e.message().contains(ts.settingsFolder() + QLatin1Char('/') + file),
                 qPrintable(e.message()));
    }
    // "mypath.txt" names the working folder, where the station looked for it.
    const auto mypathFault = [&]() -> QString {
        try {
            loadStationSettings(ts.settings());
        } catch (const Fault &e) {
            return e.endsProgram() ? e.message() : QString();
        }
        return {};
    };
    const QString folder = QDir::currentPath();
    // The file removed above is still missing, so these exact messages show that mypath.txt is
    // checked first.
    QFile::remove(QStringLiteral("mypath.txt"));
    QCOMPARE(mypathFault(),
             QStringLiteral("The station cannot start: the settings file \"mypath.txt\" was not "
                            "found in the working folder \"%1\", where the station looks for it.")
                 .arg(folder));
    // An existing but empty mypath.txt gets its own message, distinct from the missing-file one.
    QFile empty(QStringLiteral("mypath.txt"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QCOMPARE(mypathFault(),
             QStringLiteral("The station cannot start: the settings file \"mypath.txt\" in the "
                            "working folder \"%1\" is empty or cannot be read.")
                 .arg(folder));
}

void TestSettings::screenStartRereadsCell()
{
    TestStation ts;
    loadStationSettings(ts.settings());
    ts.writeSetting(QStringLiteral("mycell.txt"), "LINE9\r\n");
    // The database folder and cell are read from the files again, picking up the new LINE9.
    const ScreenSettings read = rereadScreenSettings(ts.settings());
    QCOMPARE(read.dbdrive, ts.dbFolder());
    QCOMPARE(read.mycell, QStringLiteral("LINE9"));
    ts.removeSetting(QStringLiteral("mycell.txt"));
    // Unlike at sign-in, a missing cell file is fatal here.
    QVERIFY(failsFatally([&] { rereadScreenSettings(ts.settings()); }));
}

void TestSettings::labelLayout_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("font1");
    QTest::addColumn<int>("size1");
    QTest::addColumn<int>("size2");
    QTest::addColumn<int>("x1");
    QTest::addColumn<int>("y2");
    // label.txt items in order: font 1, size 1, font 2, size 2, x1, two items not checked here,
    // then y2.
    QTest::newRow("whole numbers") << QByteArray("Arial,28,Arial Narrow,14,300,300,300,1100")
                                   << "Arial" << 28 << 14 << 300 << 1100;
    // Fractions round toward minus infinity: 12.7 gives 12 and -0.5 gives -1.
    QTest::newRow("fractions round down") << QByteArray("Arial,12.7,Arial,-0.5,1,2,3,4")
                                          << "Arial" << 12 << -1 << 1 << 4;
    // A non-number ("big") and 99999, beyond qint16's range, both leave their field at its earlier
    // value.
    QTest::newRow("not a number keeps value") << QByteArray("Arial,big,Arial,14,99999,2,3,4")
                                              << "Arial" << 5 << 14 << 5 << 4;
    // Missing items leave their fields unchanged.
    QTest::newRow("fewer items") << QByteArray("Courier,10") << "Courier" << 10 << 5 << 5 << 5;
    // Empty and blank number items set 0; the comma before the line end makes y2 an empty item.
    QTest::newRow("empty number items read 0") << QByteArray("Arial,,Arial,14, ,2,3,\r\n")
                                               << "Arial" << 0 << 14 << 0 << 0;
}

void TestSettings::labelLayout()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, font1);
    QFETCH(int, size1);
    QFETCH(int, size2);
    QFETCH(int, x1);
    QFETCH(int, y2);
    TestStation ts;
    ts.writeSetting(QStringLiteral("label.txt"), content);
    StationSettings &settings = ts.settings();
    LabelLayout &s = settings.labelLayout;
    // Presetting to 5 lets a field a row leaves unchanged be told apart from one that was read.
    s.labelsize1 = s.labelsize2 = s.labelx1 = s.labely2 = 5;
    readLabelLayout(settings);
    QCOMPARE(s.labelfont1, font1);
    QCOMPARE(int(s.labelsize1), size1);
    QCOMPARE(int(s.labelsize2), size2);
    QCOMPARE(int(s.labelx1), x1);
    QCOMPARE(int(s.labely2), y2);
}

void TestSettings::missingLabelFileClearsLayout()
{
    TestStation ts;
    // The station's label.txt sets size 1 to 28.
    readLabelLayout(ts.settings());
    QCOMPARE(ts.settings().labelLayout.labelsize1, qint16(28));
    ts.removeSetting(QStringLiteral("label.txt"));
    // A missing label file clears the whole layout to empty fonts and zeros instead of keeping
    // earlier values.
    readLabelLayout(ts.settings());
    QCOMPARE(ts.settings().labelLayout.labelfont1, QString());
    QCOMPARE(ts.settings().labelLayout.labelfont2, QString());
    QCOMPARE(ts.settings().labelLayout.labelsize1, qint16(0));
    QCOMPARE(ts.settings().labelLayout.labely2, qint16(0));
}

void TestSettings::printerFileRoundTripKeepsComma()
{
    TestStation ts;
    // An empty result means the file was written; the name's comma must come back within one item,
    // and a name alone does not mark PDF printing.
    QCOMPARE(writePrinterFile(ts.settings(), QStringLiteral("Zebra, bay 2")), QString());
    loadStationSettings(ts.settings());
    QCOMPARE(ts.settings().myprinter, QStringLiteral("Zebra, bay 2"));
    QVERIFY(!ts.settings().printsToPdf);
}

// The printer file's second item tells a station without a printer from one whose printer or
// print server is not there.
void TestSettings::printerFileMarksStationWithoutPrinter_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("printsToPdf");
    // The second item is compared ignoring case, surrounding blanks and quotes; only PDF sets
    // printsToPdf.
    QTest::newRow("name alone") << QByteArray("Zebra\r\n") << false;
    QTest::newRow("PDF") << QByteArray("\"Zebra\",\"PDF\"\r\n") << true;
    QTest::newRow("pdf, blanks") << QByteArray("Zebra, pdf \r\n") << true;
    QTest::newRow("other word") << QByteArray("Zebra,Laser\r\n") << false;
    QTest::newRow("empty second item") << QByteArray("Zebra,\r\n") << false;
}

void TestSettings::printerFileMarksStationWithoutPrinter()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, printsToPdf);
    TestStation ts;
    ts.writeSetting(QStringLiteral("myprinter.txt"), content);
    loadStationSettings(ts.settings());
    // The first item is the printer name in every row, whatever the second holds.
    QCOMPARE(ts.settings().myprinter, QStringLiteral("Zebra"));
    QCOMPARE(ts.settings().printsToPdf, printsToPdf);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
