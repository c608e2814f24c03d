// The name of trackcopy's output file for one object.
#pragma once

#include <cstdint>
#include <string>

namespace extract {

// "trk" + the four decimal digits of the object number (thousands first,
// zero-padded) + ".dat"; numbers outside 0 to 9999 have no such name and are
// refused with a ProgramError.
std::string track_file_name(std::int32_t object);

}  // namespace extract
