#include "platform/screenunits.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <QWidget>
#include <QtMath>

#include <optional>

namespace {

double g_twipsPerPixel = designTwipsPerPixel;
FormScaling g_scaling = FormScaling::FitScreen;

// The form keeps its scale in this property.
constexpr char scaleProperty[] = "twipsPerPixel";

// Room left on the screen for a window's frame and title bar, in pixels.
constexpr QSize frameAllowance(16, 48);

// The font resolution the layouts' point sizes were drawn at.
constexpr double designDpi = 96.0;

// A caption that does not fit is set smaller in these steps, down to the smallest size.
constexpr double fitStep = 0.95;
constexpr double smallestFitPoints = 4.0;

// Where a caption is drawn: the box, its alignment and whether it breaks at words.
struct CaptionBox
{
    QString text;
    QRect box;
    Qt::Alignment alignment;
    bool wraps = false;
};

std::optional<CaptionBox> captionBox(const QWidget *w)
{
    if (const auto *label = qobject_cast<const QLabel *>(w)) {
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText)
            return std::nullopt;
        const int margin = label->margin();
        return CaptionBox{label->text(),
                          label->contentsRect().adjusted(margin, margin, -margin, -margin),
                          label->alignment(), label->wordWrap()};
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
        if (button->text().isEmpty())
            return std::nullopt;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect face =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        return CaptionBox{button->text(), face, Qt::AlignCenter, false};
    }
    return std::nullopt;
}

// Lays the caption out in lines as the control draws it and checks their widths, and the
// letters of the first and last lines against the top and bottom of the box.
bool fitsBox(const CaptionBox &caption, const QFont &font)
{
    QString text = caption.text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(caption.wraps ? QTextOption::WordWrap : QTextOption::ManualWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(caption.box.width());
        if (line.naturalTextWidth() > caption.box.width())
            return false;
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    if (lines.isEmpty())
        return true;

    const QFontMetrics fm(font);
    const int textHeight = fm.height() + int(lines.size() - 1) * fm.lineSpacing();
    int top = 0;
    if (caption.alignment & Qt::AlignBottom)
        top = caption.box.height() - textHeight;
    else if (!(caption.alignment & Qt::AlignTop))
        top = (caption.box.height() - textHeight) / 2;
    const int firstBaseline = top + fm.ascent();
    const int lastBaseline = firstBaseline + int(lines.size() - 1) * fm.lineSpacing();
    const int inkTop = firstBaseline + fm.tightBoundingRect(lines.first().trimmed()).top();
    const int inkBottom = lastBaseline + fm.tightBoundingRect(lines.last().trimmed()).bottom();
    return inkTop >= 0 && inkBottom <= caption.box.height();
}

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
    return twipsRect(nullptr, left, top, width, height);
}

void setFormScaling(FormScaling scaling)
{
    g_scaling = scaling;
}

FormScaling formScaling()
{
    return g_scaling;
}

namespace {

QSize roomWithin(const QSize &available)
{
    return QSize(qMax(1, available.width() - frameAllowance.width()),
                 qMax(1, available.height() - frameAllowance.height()));
}

} // namespace

double fittingTwipsPerPixel(const QSize &available, const QSize &layoutTwips)
{
    const QSize room = roomWithin(available);
    const double width = room.width();
    const double height = room.height();
    const double layoutWidth = qMax(stationLayoutTwips.width(), layoutTwips.width());
    const double layoutHeight = qMax(stationLayoutTwips.height(), layoutTwips.height());
    return qMax(layoutWidth / width, layoutHeight / height);
}

QSize formRoom(const QWidget *form)
{
    const QScreen *screen = form ? form->screen() : nullptr;
    if (!screen) {
        return QSize(twipsToPixels(stationLayoutTwips.width()),
                     twipsToPixels(stationLayoutTwips.height()));
    }
    return roomWithin(screen->availableGeometry().size());
}

void sizeForm(QWidget *form, int widthTwips, int heightTwips, FormSize size)
{
    if (!form)
        return;
    double scale = g_twipsPerPixel;
    if (g_scaling == FormScaling::FitScreen) {
        if (const QScreen *screen = form->screen())
            scale = fittingTwipsPerPixel(screen->availableGeometry().size(),
                                         QSize(widthTwips, heightTwips));
    }
    form->setProperty(scaleProperty, scale);
    form->setFont(formFont(form, form->font()));
    const QSize pixels(twipsToPixels(form, widthTwips), twipsToPixels(form, heightTwips));
    if (size == FormSize::Fixed)
        form->setFixedSize(pixels);
    else
        form->resize(pixels);
}

double twipsPerPixel(const QWidget *w)
{
    if (!w)
        return g_twipsPerPixel;
    const QVariant scale = w->window()->property(scaleProperty);
    return scale.isValid() ? scale.toDouble() : g_twipsPerPixel;
}

int twipsToPixels(const QWidget *w, int twips)
{
    return qRound(twips / twipsPerPixel(w));
}

int pixelsToTwips(const QWidget *w, int pixels)
{
    return qRound(pixels * twipsPerPixel(w));
}

QRect twipsRect(const QWidget *w, int left, int top, int width, int height)
{
    // The edges are rounded, not the sizes, so that controls that meet in twips meet on the
    // screen and a control that ends at its container's edge stays inside it.
    const int x = twipsToPixels(w, left);
    const int y = twipsToPixels(w, top);
    return QRect(x, y, twipsToPixels(w, left + width) - x, twipsToPixels(w, top + height) - y);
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

QSize formPixels(const QWidget *w, const QSize &layoutPixels)
{
    return QSize(twipsToPixels(w, qRound(layoutPixels.width() * designTwipsPerPixel)),
                 twipsToPixels(w, qRound(layoutPixels.height() * designTwipsPerPixel)));
}

double formFontScale(const QWidget *w)
{
    const double dpi = w ? w->logicalDpiY() : designDpi;
    return designTwipsPerPixel / twipsPerPixel(w) * (dpi > 0 ? designDpi / dpi : 1.0);
}

QFont formFont(const QWidget *w, const QFont &layoutFont)
{
    QFont font = layoutFont;
    if (layoutFont.pointSizeF() > 0)
        font.setPointSizeF(layoutFont.pointSizeF() * formFontScale(w));
    else if (layoutFont.pixelSize() > 0)
        font.setPixelSize(qMax(1, qRound(layoutFont.pixelSize() * designTwipsPerPixel
                                         / twipsPerPixel(w))));
    return font;
}

QFont stationFont(const QWidget *w, const QString &name, double pointSize, bool bold)
{
    return formFont(w, stationFont(name, pointSize, bold));
}

bool captionFits(const QWidget *w)
{
    const std::optional<CaptionBox> caption = captionBox(w);
    return !caption || fitsBox(*caption, w->font());
}

void fitCaption(QWidget *w)
{
    const std::optional<CaptionBox> caption = captionBox(w);
    if (!caption || caption->box.isEmpty())
        return;
    QFont font = w->font();
    if (fitsBox(*caption, font) || font.pointSizeF() <= 0)
        return;
    for (double points = font.pointSizeF() * fitStep; points >= smallestFitPoints;
         points *= fitStep) {
        font.setPointSizeF(points);
        if (fitsBox(*caption, font))
            break;
    }
    w->setFont(font);
}

void placeControl(QWidget *w, int left, int top, int width, int height)
{
    if (!w)
        return;
    w->setGeometry(twipsRect(w, left, top, width, height));
    fitCaption(w);
}
