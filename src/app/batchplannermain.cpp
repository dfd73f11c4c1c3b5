/*
 * Entry point of the batch planner; runBatchPlannerProgram does all its start-up.
 */
#include "app/batchplannerprogram.h"

int main(int argc, char **argv)
{
    return runBatchPlannerProgram(argc, argv);
}
