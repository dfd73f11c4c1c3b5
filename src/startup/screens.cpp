#include "router.h"

// The work screens of the station, by the names the sign-in screen opens them with.
void registerScreens()
{
}
