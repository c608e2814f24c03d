// The two tables of a properfreq run: properfreq.sal (one line per object)
// and properfreq.det (one line per term), each after its two header lines.
#pragma once

#include <vector>

#include "proper/proper_elements.hpp"
#include "text/text_layer.hpp"

namespace proper {

// Opens both files for appending, writes the results in their order and
// closes them. `table` sets the width of the name column.
void write_properfreq_tables(text_layer::TextLayer& io, const std::vector<ProperElements>& results,
                             const FundamentalTable& table);

}  // namespace proper
