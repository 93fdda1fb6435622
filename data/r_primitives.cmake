qm_embed(r_primitives ${CMAKE_CURRENT_SOURCE_DIR}/r_primitives.csv)
