#pragma once

#include "startup/badges.h"
#include "platform/station.h"

// What one run of the station program holds between its screens: the station's settings, the
// operator signed on and the badge codes. The program owns it and hands it to the screens it
// opens; nothing reaches it otherwise.
struct Session
{
    StationSettings settings;   // the sign-in load reads them
    Operator signedOn;          // Log in sets him; a badge scan on a work screen replaces him
    BadgeCodes badges;          // tied on the sign-in screen
};

// What a work screen is opened with: the settings to read, the operator signed on at this
// moment (read when a row is written, so a badge scan on the screen counts from then on) and
// the badge codes a scan looks up.
struct WorkContext
{
    const StationSettings &settings;
    Operator &signedOn;
    const BadgeCodes &badges;

    static WorkContext of(Session &session)
    {
        return {session.settings, session.signedOn, session.badges};
    }
};
