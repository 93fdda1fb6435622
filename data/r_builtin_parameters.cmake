# The parameters of R's built-in functions in R's order, read by the code
# generators to place a call's named arguments (see the file's own comment).
qm_embed(r_builtin_parameters ${CMAKE_CURRENT_SOURCE_DIR}/r_builtin_parameters.csv)
