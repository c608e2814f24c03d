// The two dialects of the text layer. Each program is built with exactly one:
// `compact` for driftcurve, pullslope, levelgrid and trackcopy, `wide` for
// eccpeaks and incpeaks. The dialect is fixed at the top of each main and
// passed down as a value; the dialects share one reader and one writer and
// differ only in small policy decisions.
#pragma once

namespace text_layer {

enum class Dialect { compact, wide };

}  // namespace text_layer
