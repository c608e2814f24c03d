# Flags every target of the suite carries. The order of floating-point
# operations is part of the output (docs/EXACTNESS.md): no contraction into
# fused multiply-add, no fast-math, no reassociation.
function(suite_target target)
  target_compile_options(${target} PRIVATE -ffp-contract=off -Wall -Wextra)
endfunction()
