#pragma once

#include "report.h"

#include "platform/fault.h"

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

class FlexGrid;

// What every timed action of the benchmark uses: the controls of a screen found by their
// names, touches on them, and the clock that stops once the screen the operator sees next has
// been painted.
namespace benchkit {

// The operator the benchmark signs on as, as the history rows name him.
inline const QString user = QStringLiteral("Ann Lee - 1042");

// The most an operator action may take, from the touch to the next screen painted.
constexpr double actionMs = 5;

[[noreturn]] void fail(const QString &what);

Timing timing(const char *key, const QString &caption, double targetMs = 0);

// The control `name` of a screen, as the operator finds it.
template<class T>
T *named(QWidget *screen, const char *name)
{
    T *found = screen->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        fail(QStringLiteral("%1 has no %2").arg(screen->objectName(), QLatin1String(name)));
    return found;
}

void press(QWidget *screen, const char *button);
// A touch on row `r` of a grid, in its first column that is shown.
void touchRow(FlexGrid *grid, int r);
void touchCell(FlexGrid *grid, int r, int c);
// The first data row of a grid whose cell in column `c` reads `text`.
int rowReading(const FlexGrid *grid, int c, const QString &text);
// The top-level screen `name` that is shown.
QWidget *shownScreen(const QString &name);
void expectRows(const FlexGrid *grid, int rows);

// Paints the window the operator sees next at once, as the program's next frame would: the
// modal dialog in front when one is up, else the window of `screen`; a window shown just now
// whole, else every part of it that changed. Fails when the window is not on the screen.
void paintNow(QWidget *screen);
// Paints the whole window of `screen`, every control of it, whether it changed or not.
void paintWhole(QWidget *screen);

// Starts (or starts again) `timer` once what the screens have yet to paint of the steps
// before is painted: a timed action's paint is its own.
void startClock(QElapsedTimer &timer);

// The milliseconds since `timer` started.
double elapsedMs(const QElapsedTimer &timer);
// The same once the window the operator sees next (see paintNow) is painted.
double paintedMs(const QElapsedTimer &timer, QWidget *screen);

} // namespace benchkit
