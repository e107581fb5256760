// descent: finds a minimum of Jn, or of a function the user types, by steepest
// descent, in a console dialogue.
#include <cstdio>

#include "fault_report.h"
#include "main_module.h"
#include "min_lib2.h"
#include "run.h"
#include "standard_output.h"
#include "usage.h"

int main(int argc, char** argv)
{
    // The parameters come from the dialogue; the command line only chooses
    // the function, or asks for help, the version or the classics.
    Command command = ReadCommand(argc, argv);
    if (!command.run)
        return command.status;
    ProgramRun().objective = command.objective.get();
    for (int i = 0; i < 2; ++i)
        Null[i] = 0;
    InputPar();
    PrintInp();
    if (RefusePar() > 0)
        return 1;
    EnableFaultReport();
    Gradient(u0, um);
    DisableFaultTraps();
    const RunContext& run = ProgramRun();
    if (run.end == Ending::stopped) {
        ReportStop(run, "descent");
        return 2;
    }
    PrintRes(um);
    if (!StandardOutputWritten("descent"))
        return 1;
    if (run.end == Ending::cycle)
        ReportCycle(run, "descent");
    return 0;
}
