# The Go run time of exact fixed-width integers, appended to the Go target prelude.
qm_embed(integer_go_prelude ${CMAKE_CURRENT_SOURCE_DIR}/integer_go_prelude.go)
