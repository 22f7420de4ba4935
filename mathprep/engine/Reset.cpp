/*
 * Returns the engine to its start state: the Reset calls and a fresh g_run come first, then the
 * Init calls define everything anew.
 */
#include "mathprep/engine/Engine.h"
#include "mathprep/mathml/Formulas.h"
#include "mathprep/nodes/Nodes.h"

namespace mathprep {

void ResetEngineTables();

void ResetEngine()
{
    ResetNodes();
    ResetAlignments();
    ResetMainControl();
    ResetEngineTables();
    ResetFormulas();
    g_run = RunFiles();
    InitCodeTables();
    InitPrimitives();
    InitKeywords();
    InitExpandablePrimitives();
    InitConditionals();
}

}  // namespace mathprep
