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

// The same in three steps, for results that come batch by batch: the files
// opened with their header lines, the results of each batch in turn, the
// files closed.
void open_properfreq_tables(text_layer::TextLayer& io, const FundamentalTable& table);
void write_properfreq_rows(text_layer::TextLayer& io, const std::vector<ProperElements>& results,
                           const FundamentalTable& table);
void close_properfreq_tables(text_layer::TextLayer& io);

}  // namespace proper
