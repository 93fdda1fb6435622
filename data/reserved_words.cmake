# Reserved and predeclared names of each target, which a program name is
# renamed away from.
qm_embed(reserved_words ${CMAKE_CURRENT_SOURCE_DIR}/reserved_words.csv)
