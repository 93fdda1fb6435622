# The primitive specification table of the lowering vocabulary: the six
# derived primitives with their arity, class, rewrite formula and guards
# (CSV, kept byte for byte: 457 bytes, no comment line).
qm_embed(primitive_specs ${CMAKE_CURRENT_SOURCE_DIR}/primitive_specs.csv)
