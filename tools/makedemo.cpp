// Prepares the demo station that the run command starts a cell in: the whole station the first
// time, a settings folder of their own in each cell for each user who runs it, and what an
// earlier version did not make; then says what the chosen cell can take up at once.
#include "demostation.h"

#include <QGuiApplication>
#include <QTextStream>

namespace {

// The words of the run command: the cells, and the batch planner.
const QString plannerWord = QStringLiteral("planner");

QStringList words()
{
    QStringList all;
    for (const seed::DemoCell &cell : seed::demoCells())
        all.append(cell.word);
    all.append(plannerWord);
    return all;
}

} // namespace

int main(int argc, char **argv)
{
    // The part pictures are drawn, which needs a GUI application even without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() < 2 || args.size() > 3) {
        err << "usage: floortracker-demo <station folder> [" << words().join(QLatin1Char('|'))
            << "]\n";
        return 2;
    }
    const QString root = args.at(1);
    const QString word = args.size() == 3 ? args.at(2) : seed::demoCells().first().word;
    const seed::DemoCell *cell = seed::demoCellNamed(word);
    if (!cell && word != plannerWord) {
        err << "There is no demo cell \"" << word << "\". The cells: "
            << words().join(QStringLiteral(", ")) << ".\n";
        return 2;
    }

    QStringList made;
    const QString error = seed::prepareDemoStation(root, &made);
    if (!error.isEmpty()) {
        err << "The demo station could not be made: " << error << "\n";
        return 1;
    }
    QTextStream out(stdout);
    if (!made.isEmpty()) {
        out << "Demo station ready in " << root << ", made:\n";
        for (const QString &line : made)
            out << "  " << line << "\n";
    }
    if (cell) {
        for (const QString &hint : seed::demoCellHints(root, *cell))
            out << hint << "\n";
    }
    return 0;
}
