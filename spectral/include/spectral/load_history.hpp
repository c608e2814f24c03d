// The two passes over orbitas.sal: the first learns the objects of the first
// epoch, the second fills every row's series with one component per record.
#pragma once

#include "spectral/series_history.hpp"
#include "spectral/series_value.hpp"
#include "text/text_layer.hpp"

namespace spectral {

void load_history(text_layer::TextLayer& io, SeriesValue value, SeriesHistory& history);

}  // namespace spectral
