#pragma once

#include <QColor>
#include <QFont>

// What the screens of the assembly cells share of their look: the size of the full-screen
// forms, the fonts their layouts name and the colours of the location line at their foot.
namespace AssemblyForm {

// The place of the assembly and final-inspection screens in twips: the logo at the foot
// reaches lowest, so each is a little taller than its window was drawn.
constexpr int screenWidth = 18690;
constexpr int screenHeight = 9015;

inline const QColor locationBlue{0, 0, 255};
inline const QColor cellRed{192, 0, 0};

QFont layoutFont();     // the form's own: MS Sans Serif 18
QFont narrowFont();     // headings and the user: Arial Narrow 18
QFont buttonFont();     // the large buttons: Arial 18 bold
QFont locationFont();   // the location line: Arial 26.25 bold

} // namespace AssemblyForm
