#pragma once

// The screens of the station program: the sign-in screen and the work screens the subsystems
// give, registered with the router under the names it opens them by. A work screen not
// registered here shows as a placeholder.
void registerStationScreens();
