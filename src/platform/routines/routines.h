// Timed routines: coroutines that a component starts, that wait for game time, the end of the frame,
// a condition or another routine, and that end with their component's object or when stopped.
#pragma once

// Routine, WaitSeconds, WaitEndOfFrame, WaitUntil, WaitWhile, RoutineId.
#include "platform/routines/routine.h"
// RoutineScheduler: start, stop, stopAll, running, count.
#include "platform/routines/routine_scheduler.h"
