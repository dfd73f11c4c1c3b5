/*
 * Entry point of the station program; runStationProgram does all its start-up.
 */
#include "app/stationprogram.h"

int main(int argc, char **argv)
{
    return runStationProgram(argc, argv);
}
