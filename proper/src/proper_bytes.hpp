// properfreq's results as bytes and back, the same values bit for bit: what
// the processes of a shared run hand to the first one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "proper/proper_elements.hpp"

namespace proper {

void append_elements(std::string& out, const ProperElements& p);
std::vector<ProperElements> elements_from(std::string_view bytes);

}  // namespace proper
