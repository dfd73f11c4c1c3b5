#pragma once

class QWidget;

// Shows the add-jigs screen modally over the loading screen. When the cell has no settings
// row the loading screen is closed behind it (the station then returns to sign-in).
void runAddJigs(QWidget *loadScreen);
