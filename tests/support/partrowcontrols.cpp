/*
 * Finds the assembly screens' controls by object name through control<>(), building row array
 * names as "<array>_<k>". It also checks that a part row's label and three boxes share one
 * vertical position.
 */
#include "partrowcontrols.h"

#include "teststation.h"

#include "platform/screenunits.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QLineEdit *box(QWidget *screen, const QString &name)
{
    return control<QLineEdit>(screen, name);
}

QLineEdit *rowBox(QWidget *screen, const char *array, int k)
{
    return box(screen, QStringLiteral("%1_%2").arg(QLatin1String(array)).arg(k));
}

QLabel *rowLabel(QWidget *screen, int k)
{
    return control<QLabel>(screen, QStringLiteral("Label5_%1").arg(k));
}

void press(QWidget *screen, const QString &name)
{
    control<QPushButton>(screen, name)->click();
}

bool rowAt(QWidget *screen, int k, int twips)
{
    // All four controls must stand at exactly this converted pixel y; one control off makes the
    // whole row fail.
    const int y = twipsToPixels(screen, twips);
    return rowLabel(screen, k)->y() == y && rowBox(screen, "jigstatus", k)->y() == y
        && rowBox(screen, "availableparts", k)->y() == y
        && rowBox(screen, "selectedpart", k)->y() == y;
}
