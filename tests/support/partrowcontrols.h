#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// The controls of the assembly cell's screens as their tests reach them: the boxes and
// buttons by name, the part rows' arrays by element.

QLineEdit *box(QWidget *screen, const QString &name);
// Element k of the text box array `array` (jigstatus, availableparts, selectedpart).
QLineEdit *rowBox(QWidget *screen, const char *array, int k);
QLabel *rowLabel(QWidget *screen, int k);
void press(QWidget *screen, const QString &name);
// Whether row k's controls stand at `twips` from the top of the panel they lie in.
bool rowAt(QWidget *screen, int k, int twips);
