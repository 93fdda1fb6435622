module quillmorph/gohelper

go 1.19
