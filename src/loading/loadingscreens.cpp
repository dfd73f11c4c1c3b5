#include "loadingscreens.h"

#include "addjigs.h"
#include "empties.h"
#include "loadscreen.h"

QWidget *createLoadScreen()
{
    auto *screen = new LoadScreen;
    auto *empties = new EmptiesFrame(screen, screen->db(), [screen] { return screen->interval(); });
    QObject::connect(screen, &LoadScreen::addJigsRequested, screen,
                     [screen] { runAddJigs(screen); });
    QObject::connect(screen, &LoadScreen::reviewEmptiesRequested, empties,
                     &EmptiesFrame::showReview);
    return screen;
}
