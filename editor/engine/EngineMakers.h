// The engine classes the engine wrapper makes by kind: 1 the Maple engine,
// 4 the MuPAD engine.
#pragma once

void InstallEngines();
