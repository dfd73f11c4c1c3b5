#include "platform/screenunits.h"

#include <QWidget>
#include <QtMath>

namespace {

double g_twipsPerPixel = 15.0;

struct FontSubstitute
{
    const char *windowsName;
    const char *installedName;
};

// Debian's fonts-liberation are metric-compatible with Arial, so the screens' texts keep
// the widths they were laid out for. URW Gothic (fonts-urw-base35) follows ITC Avant Garde
// Gothic, whose widths Century Gothic was drawn to match; where it is missing, the sans-serif
// hint picks a face.
constexpr FontSubstitute fontSubstitutes[] = {
    {"MS Sans Serif", "Liberation Sans"},
    {"Arial", "Liberation Sans"},
    {"Arial Narrow", "Liberation Sans Narrow"},
    {"Century Gothic", "URW Gothic"},
};

} // namespace

int twipsToPixels(int twips)
{
    return qRound(twips / g_twipsPerPixel);
}

int pixelsToTwips(int pixels)
{
    return qRound(pixels * g_twipsPerPixel);
}

void setTwipsPerPixel(double twips)
{
    if (twips > 0 && qIsFinite(twips))
        g_twipsPerPixel = twips;
}

double twipsPerPixel()
{
    return g_twipsPerPixel;
}

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                 twipsToPixels(height));
}

QFont stationFont(const QString &name, double pointSize, bool bold)
{
    QFont font;
    font.setFamily(name);
    const QString wanted = name.trimmed();
    for (const FontSubstitute &substitute : fontSubstitutes) {
        if (wanted.compare(QLatin1String(substitute.windowsName), Qt::CaseInsensitive) != 0)
            continue;
        font.setFamily(QString::fromLatin1(substitute.installedName));
        font.setStyleHint(QFont::SansSerif);
        break;
    }
    if (pointSize > 0)
        font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

void placeControl(QWidget *w, int left, int top, int width, int height)
{
    if (w)
        w->setGeometry(twipsRect(left, top, width, height));
}
