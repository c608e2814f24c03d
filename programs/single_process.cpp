// The ordinary build: every run is one process.
#include "processes.hpp"

namespace programs {

Processes::Processes(int&, char**&) {}
Processes::~Processes() = default;

}  // namespace programs
