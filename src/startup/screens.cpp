#include "router.h"
#include "signin.h"

#include "loading/addjigs.h"
#include "loading/empties.h"
#include "loading/loadscreen.h"
#include "unloading/unloadscreen.h"

namespace {

// The loading screen with what it opens: the add-jigs screen and the empties review laid
// over its plan grid.
QWidget *createLoadScreen()
{
    auto *screen = new LoadScreen;
    auto *empties = new EmptiesFrame(screen, screen->db(), [screen] { return screen->interval(); });
    QObject::connect(screen, &LoadScreen::addJigsRequested, screen, [screen] { runAddJigs(screen); });
    QObject::connect(screen, &LoadScreen::reviewEmptiesRequested, empties,
                     &EmptiesFrame::showReview);
    return screen;
}

} // namespace

// The work screens of the station, by the names the sign-in screen opens them with.
void registerScreens()
{
    ScreenRouter::registerScreen(QStringLiteral("passscreen"), createSignInScreen);
    ScreenRouter::registerScreen(QStringLiteral("load1"), createLoadScreen);
    ScreenRouter::registerScreen(QStringLiteral("unload1"), createUnloadScreen);
}
