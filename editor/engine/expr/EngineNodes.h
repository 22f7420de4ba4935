// Every node class of the engine expression tree.
#pragma once

#include "EngineBigOpNode.h"
#include "EngineCharNode.h"
#include "EngineDisplayNode.h"
#include "EngineExpr.h"
#include "EngineFenceNode.h"
#include "EngineFractionNode.h"
#include "EngineFunctionNode.h"
#include "EngineMatrixNode.h"
#include "EngineMemberNode.h"
#include "EngineNumberNode.h"
#include "EngineRootNode.h"
#include "EngineScriptNode.h"
#include "EngineScriptOpNode.h"
#include "EngineVectorNode.h"
