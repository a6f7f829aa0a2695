// The standard streams of a console program.
#pragma once

namespace pexlo::platform {

// Makes the standard streams safe to print to: a stream that is not attached at all (a program started
// without a console) is pointed at a sink that discards everything, and an attached console is switched
// to UTF-8 output. Call once, before anything prints.
void prepare_console_streams();

}  // namespace pexlo::platform
