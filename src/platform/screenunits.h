#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

// The station screens are laid out in twips (1/1440 inch) and name Windows fonts. These helpers
// turn both into what this desktop offers.
//
// The layouts were drawn at 15 twips to the pixel, on 96-dpi screens about 1366 pixels wide.
// Each form takes a scale of its own from the screen it opens on (sizeForm): the largest
// layouts, and the form itself, fit that screen's free area with room for the window's frame,
// width and height at one scale, so that the layout keeps its proportions. The form's controls
// are placed and their fonts sized at the scale of the form they lie on; a widget on no sized
// form uses the process scale.

constexpr double designTwipsPerPixel = 15.0;

// What the largest layouts take, in twips: the loading screen with its frames laid over it.
constexpr QSize stationLayoutTwips(20295, 11055);

// The process scale; 15 twips per pixel unless set. setTwipsPerPixel ignores a scale that is
// not above 0.
int twipsToPixels(int twips);
int pixelsToTwips(int pixels);
void setTwipsPerPixel(double twips);
double twipsPerPixel();
QRect twipsRect(int left, int top, int width, int height);

// Whether a form takes its scale from its screen (the default) or the process scale (tests
// that measure pixels against the design scale).
enum class FormScaling { FitScreen, ProcessScale };
void setFormScaling(FormScaling scaling);
FormScaling formScaling();

// The twips per pixel at which a layout of `layoutTwips` and the largest station layouts fit
// a free screen area of `available` pixels, the window's frame included.
double fittingTwipsPerPixel(const QSize &available, const QSize &layoutTwips);

// The largest client area a form may take on the screen it opens on, in pixels: the screen's
// free area less the room for the window's frame.
QSize formRoom(const QWidget *form);

enum class FormSize { Sizable, Fixed };

// Gives the form its scale, sizes its client area to the twips given and sets its font (the
// one it has, or inherits) at the scale. Call it once, before the form places its controls.
void sizeForm(QWidget *form, int widthTwips, int heightTwips, FormSize size = FormSize::Sizable);

// The scale of the form the widget lies on; the process scale for a widget on no sized form.
double twipsPerPixel(const QWidget *w);
int twipsToPixels(const QWidget *w, int twips);
int pixelsToTwips(const QWidget *w, int pixels);
QRect twipsRect(const QWidget *w, int left, int top, int width, int height);
// A size in the layout's own pixels (15 twips each, as a picture's) on the widget's form.
QSize formPixels(const QWidget *w, const QSize &layoutPixels);

// Maps "MS Sans Serif", "Arial", "Arial Narrow" and "Century Gothic" (case-insensitive) to the
// installed look-alikes; any other name is kept. Sizes are points and may be fractional (26.25).
// This is the font as the layouts give it (also for printing); formFont sizes it for a screen.
QFont stationFont(const QString &name, double pointSize, bool bold = false);

// A layout's font at the scale of the widget's form, sized so that it keeps its proportion to
// the twips whatever the screen's font resolution.
QFont formFont(const QWidget *w, const QFont &layoutFont);
double formFontScale(const QWidget *w);
QFont stationFont(const QWidget *w, const QString &name, double pointSize, bool bold = false);

// Whether the caption of a label or a button shows whole in it at its font: every line within
// the width (a label that wraps breaks at words) and the letters of the lines within the height.
// Other widgets, and empty captions, always fit.
bool captionFits(const QWidget *w);
// Sets a smaller font on a label or button whose caption does not fit, until it does.
void fitCaption(QWidget *w);

// Sets the widget's geometry from a place and size in twips, at the scale of the form it lies
// on, and fits the caption it has (fitCaption); does nothing for a null widget.
void placeControl(QWidget *w, int left, int top, int width, int height);
