// The one place where a program's errors are caught: runs the body with the
// text layer of the program's dialect and turns every error into its report
// and a failure status, after writing out and closing all open units.
#pragma once

#include <functional>
#include <string_view>

#include "text/text_layer.hpp"

namespace text_layer {

// `name` heads the messages of ProgramError refusals ("trackcopy: ...").
// The body ends with its own close_unit calls; run_program then calls
// stop_program and returns its status.
int run_program(std::string_view name, Dialect dialect, const std::function<void(TextLayer&)>& body);

// A notice of the program's own on standard error ("<name>: <message>"),
// for what the run could not use but did not stop for; standard output is
// written out first so that the two streams keep their order on a console.
void print_note(TextLayer& io, std::string_view name, std::string_view message);

}  // namespace text_layer
