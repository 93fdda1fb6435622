# The keywords of Python's built-ins read as R's, with the R parameter each
# names, read by the code generators to place a Python call's keyword
# arguments (see the file's own comment).
qm_embed(python_builtin_keywords ${CMAKE_CURRENT_SOURCE_DIR}/python_builtin_keywords.csv)
