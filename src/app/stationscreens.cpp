/*
 * Maps each screen name the router opens to the function that builds that screen. The sign-in
 * screen is built straight from the session. Each work screen is built from the WorkContext taken
 * from that session, and only once the router asks for its name. Every name must match what the
 * router is asked to open.
 */
#include "stationscreens.h"

#include "assembly/assemblyscreens.h"
#include "expedite/expeditescreens.h"
#include "loading/loadingscreens.h"
#include "startup/router.h"
#include "startup/session.h"
#include "startup/signin.h"
#include "status/statusscreens.h"
#include "unloading/unloadingscreens.h"

void registerStationScreens()
{
    ScreenRouter::registerScreen(QStringLiteral("passscreen"), createSignInScreen);
    // Each lambda adapts a subsystem factory that takes a WorkContext to the router's signature,
    // which passes the Session.
    ScreenRouter::registerScreen(QStringLiteral("load1"), [](Session &session) {
        return createLoadScreen(WorkContext::of(session));
    });
    ScreenRouter::registerScreen(QStringLiteral("unload1"), [](Session &session) {
        return createUnloadScreen(WorkContext::of(session));
    });
    ScreenRouter::registerScreen(QStringLiteral("statuschange"), [](Session &session) {
        return createStatusChangeScreen(WorkContext::of(session));
    });
    ScreenRouter::registerScreen(QStringLiteral("assy"), [](Session &session) {
        return createAssyScreen(WorkContext::of(session));
    });
    ScreenRouter::registerScreen(QStringLiteral("greenspot"), [](Session &session) {
        return createGreenspotScreen(WorkContext::of(session));
    });
    ScreenRouter::registerScreen(QStringLiteral("expedite"), [](Session &session) {
        return createExpediteScreen(WorkContext::of(session));
    });
}
