#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QWidget;

// The station screens are laid out in twips (1/1440 inch) and name Windows fonts. These helpers
// turn both into what this desktop offers. One scale serves the whole process; by default a
// pixel is 15 twips, as on the 96-dpi station screens the layouts were drawn for.

int twipsToPixels(int twips);
int pixelsToTwips(int pixels);

// Ignores a scale that is not above 0.
void setTwipsPerPixel(double twips);
double twipsPerPixel();

QRect twipsRect(int left, int top, int width, int height);

// Maps "MS Sans Serif", "Arial", "Arial Narrow" and "Century Gothic" (case-insensitive) to the
// installed look-alikes; any other name is kept. Sizes are points and may be fractional (26.25).
QFont stationFont(const QString &name, double pointSize, bool bold = false);

// Sets the widget's geometry from a place and size in twips; does nothing for a null widget.
void placeControl(QWidget *w, int left, int top, int width, int height);
