// Milestones of the start-up on standard error, for finding where the time to the first frame goes:
// set TARVOLIN_TRACE_STARTUP=1 and each milestone prints its time since the process began (the
// kernel's start time of the process, so loading the shared libraries counts too). Costs nothing
// when the variable is not set.
#pragma once

namespace tarvolin::platform {

/// Prints "tarvolin: start-up +N ms (cpu M ms) <milestone>" (M: the process's processor time) when tracing is on. Any thread.
void TraceStartup(const char* milestone);

}  // namespace tarvolin::platform
