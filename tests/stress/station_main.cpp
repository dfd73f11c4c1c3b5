#include "stationdriver.h"

// floortracker-station: one headless loading station of the many-stations runs.
int main(int argc, char **argv)
{
    return stress::stationMain(argc, argv);
}
