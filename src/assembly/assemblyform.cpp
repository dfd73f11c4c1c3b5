/*
 * Builds the assembly screens' four fonts through stationFont. Each call returns a new QFont with
 * a fixed face and size; the button and location fonts are bold.
 */
#include "assemblyform.h"

#include "platform/screenunits.h"

namespace AssemblyForm {

QFont layoutFont()
{
    return stationFont(QStringLiteral("MS Sans Serif"), 18);
}

QFont narrowFont()
{
    return stationFont(QStringLiteral("Arial Narrow"), 18);
}

QFont buttonFont()
{
    return stationFont(QStringLiteral("Arial"), 18, true);
}

QFont locationFont()
{
    return stationFont(QStringLiteral("Arial"), 26.25, true);
}

} // namespace AssemblyForm
