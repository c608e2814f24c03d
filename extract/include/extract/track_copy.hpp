// trackcopy's run: the console dialogue, then the chosen object's records of
// the orbit history copied, with (k, h) and (q, p), into its own file.
#pragma once

#include "text/text_layer.hpp"

namespace extract {

// Asks for the object number on the console, opens orbitas.sal and the
// object's file and copies every record of the object from the first epoch
// to the first epoch without one. Raises the text layer's errors and a
// ProgramError for an answer that names no object from 0 to 9999.
void copy_track(text_layer::TextLayer& io);

}  // namespace extract
