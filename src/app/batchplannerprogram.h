#pragma once

// Starts the batch planner: its screen on the plan database of the line that the planner
// machine's files name. It stands alone; no station screen leads to it.
int runBatchPlannerProgram(int argc, char **argv);
