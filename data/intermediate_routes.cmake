qm_embed(intermediate_routes ${CMAKE_CURRENT_SOURCE_DIR}/intermediate_routes.csv)
