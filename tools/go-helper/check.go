// Parsing and type-checking one requested file.
package main

import (
	"go/ast"
	"go/parser"
	"go/token"
	"go/types"
	"regexp"
	"strings"
)

// maxCheckedBodiesBytes: longer texts are checked without function bodies.
const maxCheckedBodiesBytes = 999999

var notDeclaredByPackage = regexp.MustCompile(`^(\S+) not declared by package (\S+)$`)

// newerBuiltins are predeclared in later Go versions than this checker's.
var newerBuiltins = map[string]bool{"min": true, "max": true, "clear": true}

// boundaryTexts mark type errors caused by missing or empty imported packages.
var boundaryTexts = []string{"could not import", "can't find import", "undefined:", "undefined ", "undeclared name"}

func isBoundary(text string) bool {
	if text == "" {
		return false
	}
	for _, t := range boundaryTexts {
		if strings.Contains(text, t) {
			return true
		}
	}
	return false
}

// typeErrorText gives the checker's first error in the wording of later Go
// versions where it matters: a missing package member reads
// "undefined: pkg.Name", and a use of a builtin this checker does not know
// yet is not mistaken for a missing package's name.
func typeErrorText(err error) string {
	te, ok := err.(types.Error)
	if !ok {
		return err.Error()
	}
	if m := notDeclaredByPackage.FindStringSubmatch(te.Msg); m != nil {
		te.Msg = "undefined: " + m[2] + "." + m[1]
	} else if strings.HasPrefix(te.Msg, "undeclared name: ") && newerBuiltins[strings.TrimPrefix(te.Msg, "undeclared name: ")] {
		te.Msg = "builtin " + strings.TrimPrefix(te.Msg, "undeclared name: ") + " of a newer Go version is not supported by this checker"
	}
	return te.Error()
}

func check(req *request) *answer {
	e := env(req.Env)
	if e == nil {
		e = env{}
	}
	fset := token.NewFileSet()
	file, err := parser.ParseFile(fset, req.File, req.Text, parser.SkipObjectResolution)
	if err != nil {
		return &answer{ParseError: err.Error()}
	}
	ctx := buildContext(e)
	files := typecheckFiles(req.File, req.Dir, req.Text, file, fset, ctx)
	constrained := buildConstrained(req.Text)
	info := &types.Info{
		Types:      map[ast.Expr]types.TypeAndValue{},
		Defs:       map[*ast.Ident]types.Object{},
		Uses:       map[*ast.Ident]types.Object{},
		Selections: map[*ast.SelectorExpr]*types.Selection{},
		Implicits:  map[ast.Node]types.Object{},
	}
	a := &answer{BuildConstrained: constrained}
	var pkg *types.Package
	if !constrained && e.get("UAST_GO_SKIP_TYPECHECK") != "1" {
		a.Typechecked = true
		a.BodiesSkipped = len(req.Text) > maxCheckedBodiesBytes || e.get("UAST_GO_IGNORE_FUNC_BODIES") == "1"
		conf := types.Config{
			Importer:         importerFor(req.File, req.Dir, e),
			Sizes:            types.SizesFor("gc", "amd64"),
			GoVersion:        "go1.23",
			IgnoreFuncBodies: a.BodiesSkipped,
		}
		var checkErr error
		pkg, checkErr = conf.Check(file.Name.Name, fset, files, info)
		if checkErr != nil {
			a.TypeError = typeErrorText(checkErr)
			a.BoundaryError = isBoundary(a.TypeError)
		}
	}
	root, modulePath, found := moduleRoot(req.File, req.Dir)
	a.Context = &contextRec{
		Package:        file.Name.Name,
		SourcePath:     resolveSourcePath(req.File, req.Dir),
		ModuleRoot:     root,
		ModulePath:     modulePath,
		ModuleResolved: found,
		Files:          packageFileNames(files, fset, root, found),
		GOOS:           ctx.GOOS,
		GOARCH:         ctx.GOARCH,
		BuildTags:      ctx.BuildTags,
	}
	encodeAnswer(a, fset, files, info, pkg)
	return a
}
