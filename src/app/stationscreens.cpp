#include "stationscreens.h"

#include "loading/loadingscreens.h"
#include "startup/router.h"
#include "startup/signin.h"

void registerStationScreens()
{
    ScreenRouter::registerScreen(QStringLiteral("passscreen"), createSignInScreen);
    ScreenRouter::registerScreen(QStringLiteral("load1"), createLoadScreen);
}
