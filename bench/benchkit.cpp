/*
 * Helpers that every timed benchmark step shares: finding controls and grid rows, stopping with a
 * Fault, and timing. A timed step calls startClock, which first delivers the paints that earlier
 * steps still owe. It then acts on the screen and calls paintedMs, which paints the window the
 * operator sees next through paintNow and reads the elapsed time. paintWhole forces a repaint of
 * every control and uses PaintCounter to confirm that the window was painted.
 */
#include "benchkit.h"

#include "platform/flexgrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QWindow>

namespace benchkit {

namespace {

// Counts the paint events a window gets while it lives.
class PaintCounter : public QObject
{
public:
    // The filter sits on the window object only. Non-native child controls get their own paint
    // events, so those events are not counted here.
    explicit PaintCounter(QWidget *window) : m_window(window) { window->installEventFilter(this); }
    ~PaintCounter() override { m_window->removeEventFilter(this); }
    int painted() const { return m_painted; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_painted;
        // Returning false lets the paint go ahead; the filter only counts.
        return false;
    }

private:
    QWidget *m_window;
    int m_painted = 0;
};

} // namespace

void fail(const QString &what)
{
    throw Fault(QStringLiteral("benchmark: ") + what);
}

Timing timing(const char *key, const QString &caption, double targetMs)
{
    Timing t;
    t.key = QString::fromLatin1(key);
    t.caption = caption;
    t.targetMs = targetMs;
    return t;
}

void press(QWidget *screen, const char *button)
{
    named<QAbstractButton>(screen, button)->click();
}

void touchRow(FlexGrid *grid, int r)
{
    int c = grid->fixedCols();
    // Hidden columns have zero width, so skipping them touches the first visible column. If every
    // data column is hidden, c ends at cols() and the touch is made there.
    while (c < grid->cols() && grid->colWidth(c) <= 0)
        ++c;
    if (!grid->touch(r, c))
        fail(QStringLiteral("row %1 of %2 cannot be touched").arg(r).arg(grid->objectName()));
}

void touchCell(FlexGrid *grid, int r, int c)
{
    if (!grid->touch(r, c))
        fail(QStringLiteral("cell %1,%2 of %3 cannot be touched")
                 .arg(r).arg(c).arg(grid->objectName()));
}

int rowReading(const FlexGrid *grid, int c, const QString &text)
{
    for (int r = grid->fixedRows(); r < grid->rows(); ++r) {
        if (grid->text(r, c) == text)
            return r;
    }
    // fail never returns, so no row number is needed after the loop.
    fail(QStringLiteral("%1 lists no \"%2\"").arg(grid->objectName(), text));
}

QWidget *shownScreen(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name && w->isVisible())
            return w;
    }
    fail(QStringLiteral("the screen %1 is not shown").arg(name));
}

void expectRows(const FlexGrid *grid, int rows)
{
    if (grid->rows() != rows)
        fail(QStringLiteral("%1 shows %2 rows, not %3").arg(grid->objectName())
                 .arg(grid->rows()).arg(rows));
}

void paintNow(QWidget *screen)
{
    QWidget *front = QApplication::activeModalWidget();
    QWidget *window = front ? front : screen->window();
    // A window shown just now is painted whole once the window system has exposed it, as
    // the program's event loop would have it.
    const QWindow *handle = window->windowHandle();
    // Events are processed once so that a freshly shown window can be exposed. A window still
    // unexposed after that makes the step fail, so no time is reported for a paint that never
    // happened.
    if (!handle || !handle->isExposed())
        QCoreApplication::processEvents();
    if (!window->windowHandle() || !window->windowHandle()->isExposed())
        fail(QStringLiteral("the window %1 is not on the screen").arg(window->objectName()));
    // The next frame: every part of the window that changed is painted.
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
}

void paintWhole(QWidget *screen)
{
    QWidget *window = screen->window();
    PaintCounter counter(window);
    // Every child is invalidated, not only the changed ones, so the paint covers the whole window.
    // A count of zero means no paint event reached the window itself.
    for (QWidget *w : window->findChildren<QWidget *>())
        w->update();
    window->update();
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
    if (counter.painted() == 0)
        fail(QStringLiteral("the window %1 was not painted").arg(window->objectName()));
}

void startClock(QElapsedTimer &timer)
{
    // A dialog shown just now is on the screen before the operator touches it.
    if (QWidget *front = QApplication::activeModalWidget()) {
        if (!front->windowHandle() || !front->windowHandle()->isExposed())
            QCoreApplication::processEvents();
    }
    // A null receiver delivers the pending update requests of every object. Paints owed by earlier
    // steps therefore happen before the timer starts and are not charged to the timed action.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    timer.start();
}

double elapsedMs(const QElapsedTimer &timer)
{
    // Nanoseconds keep sub-millisecond precision: 2,500,000 ns gives 2.5 ms.
    return double(timer.nsecsElapsed()) / 1e6;
}

double paintedMs(const QElapsedTimer &timer, QWidget *screen)
{
    paintNow(screen);
    return elapsedMs(timer);
}

} // namespace benchkit
