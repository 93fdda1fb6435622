// The package context of a checked file: where it lies, the files checked
// with it, the build context, the go.mod above it and the importers.
package main

import (
	"bytes"
	"errors"
	"fmt"
	"go/ast"
	"go/build"
	"go/importer"
	"go/parser"
	"go/token"
	"go/types"
	"os"
	"path/filepath"
	"sort"
	"strconv"
	"strings"
	"sync"
)

// env is the caller's environment as the request carries it.
type env map[string]string

func (e env) get(name string) string { return e[name] }

// resolveSourcePath finds the file on disk for a name given relative to the
// caller's working directory dir: the name itself when absolute, else the
// first existing join with dir or one of its ancestors, else the join with dir.
func resolveSourcePath(name, dir string) string {
	if filepath.IsAbs(name) {
		return filepath.Clean(name)
	}
	if !filepath.IsAbs(dir) {
		abs, err := filepath.Abs(dir)
		if err != nil {
			return name
		}
		dir = abs
	}
	abs := filepath.Join(dir, name)
	if _, err := os.Stat(abs); err == nil {
		return abs
	}
	for d := filepath.Dir(dir); ; {
		candidate := filepath.Join(d, name)
		if _, err := os.Stat(candidate); err == nil {
			return candidate
		}
		parent := filepath.Dir(d)
		if parent == d {
			break
		}
		d = parent
	}
	return abs
}

// moduleRoot finds the nearest go.mod with a "module <path>" line (exactly two
// fields) from the resolved source file's directory (the working directory dir
// itself when no file is named) upward, never above dir: a go.mod planted in
// a shared ancestor (the system's temporary directory, a home directory)
// must not steer the check. A file outside dir has only its own directory
// searched.
func moduleRoot(name, dir string) (root, modulePath string, found bool) {
	limit := dir
	if abs, err := filepath.Abs(dir); err == nil {
		limit = abs
	}
	limit = filepath.Clean(limit)
	start := limit
	if name != "" {
		start = filepath.Dir(resolveSourcePath(name, dir))
	}
	inside := within(start, limit)
	for d := start; ; {
		if data, err := os.ReadFile(filepath.Join(d, "go.mod")); err == nil {
			for _, line := range strings.Split(string(data), "\n") {
				fields := strings.Fields(line)
				if len(fields) == 2 && fields[0] == "module" {
					return d, fields[1], true
				}
			}
		}
		parent := filepath.Dir(d)
		if !inside || d == limit || parent == d {
			return "", "", false
		}
		d = parent
	}
}

// within reports whether path is dir or lies below it (both clean and absolute).
func within(path, dir string) bool {
	rel, err := filepath.Rel(dir, path)
	return err == nil && rel != ".." && !strings.HasPrefix(rel, ".."+string(filepath.Separator)) && !filepath.IsAbs(rel)
}

// releaseTags are the release tags of a Go 1.23 toolchain.
var releaseTags = func() []string {
	tags := make([]string, 0, 23)
	for i := 1; i <= 23; i++ {
		tags = append(tags, "go1."+strconv.Itoa(i))
	}
	return tags
}()

// buildContext matches files for windows/amd64 with the tags of GO_BUILD_TAGS.
func buildContext(e env) *build.Context {
	ctx := build.Default
	ctx.GOOS = "windows"
	ctx.GOARCH = "amd64"
	ctx.BuildTags = strings.Fields(strings.TrimSpace(e.get("GO_BUILD_TAGS")))
	if len(ctx.BuildTags) == 0 {
		ctx.BuildTags = nil
	}
	ctx.ReleaseTags = append([]string(nil), releaseTags...)
	return &ctx
}

// buildConstrained reports a text carrying a build-constraint line anywhere.
func buildConstrained(text []byte) bool {
	return bytes.Contains(text, []byte("//go:build")) || bytes.Contains(text, []byte("// +build"))
}

// goSourceName applies the name rules shared by the sibling search and the
// full load: not hidden, a .go file, not a test, not a transpiled output.
func goSourceName(name string) bool {
	return !strings.HasPrefix(name, ".") && filepath.Ext(name) == ".go" &&
		!strings.HasSuffix(name, "_test.go") && !strings.Contains(name, ".transpiled.")
}

func importsC(f *ast.File) bool {
	for _, imp := range f.Imports {
		if imp.Path != nil && imp.Path.Value == `"C"` {
			return true
		}
	}
	return false
}

// typecheckFiles lists the current file and, when the text is exactly the
// file on disk and carries no build constraint, the siblings of its package
// that the build context matches, in name order.
func typecheckFiles(name, dir string, text []byte, current *ast.File, fset *token.FileSet, ctx *build.Context) []*ast.File {
	files := []*ast.File{current}
	if buildConstrained(text) {
		return files
	}
	path := resolveSourcePath(name, dir)
	disk, err := os.ReadFile(path)
	if err != nil || !bytes.Equal(disk, text) {
		return files
	}
	d := filepath.Dir(path)
	if d == "." || d == "" {
		return files
	}
	entries, err := os.ReadDir(d)
	if err != nil {
		return files
	}
	self, err := filepath.Abs(path)
	if err != nil {
		self = path
	}
	for _, entry := range entries {
		if entry.IsDir() || !goSourceName(entry.Name()) {
			continue
		}
		if ok, err := ctx.MatchFile(d, entry.Name()); err != nil || !ok {
			continue
		}
		candidate := filepath.Join(d, entry.Name())
		if candidate == self {
			continue
		}
		data, err := os.ReadFile(candidate)
		if err != nil {
			continue
		}
		f, err := parser.ParseFile(fset, candidate, data, 0)
		if err != nil || f.Name == nil || f.Name.Name != current.Name.Name || importsC(f) {
			continue
		}
		files = append(files, f)
	}
	return files
}

// packageFileNames lists the checked files by the file name of their package
// keyword; when that gives none, the module root's Go files.
func packageFileNames(files []*ast.File, fset *token.FileSet, root string, found bool) []string {
	names := []string{}
	for _, f := range files {
		if f.Name == nil {
			continue
		}
		if n := fset.Position(f.Package).Filename; n != "" {
			names = append(names, n)
		}
	}
	if len(names) == 0 && found {
		if entries, err := os.ReadDir(root); err == nil {
			for _, entry := range entries {
				if !entry.IsDir() && goSourceName(entry.Name()) {
					names = append(names, filepath.Join(root, entry.Name()))
				}
			}
		}
	}
	sort.Strings(names)
	return names
}

// ------------------------------------------------------------------ importers

// fallbackMu is held around every call of a module importer's compiled-package
// importer, which is not safe for concurrent use.
var fallbackMu sync.Mutex

// moduleImporters holds one importer per module (root NUL module path) for
// the whole run.
var moduleImporters sync.Map

// importerFor gives the importer of a check of file name: "fmt" built in
// memory, the file's own module from its directories, the rest compiled.
func importerFor(name, dir string, e env) types.Importer {
	root, modulePath, found := moduleRoot(name, dir)
	if !found {
		return &fmtImporter{delegate: importer.ForCompiler(token.NewFileSet(), "gc", nil)}
	}
	key := root + "\x00" + modulePath
	mi, ok := moduleImporters.Load(key)
	if !ok {
		mi, _ = moduleImporters.LoadOrStore(key, newModuleImporter(root, modulePath))
	}
	return &fmtImporter{delegate: &chainImporter{mi: mi.(*moduleImporter), env: e}}
}

type fmtImporter struct {
	delegate types.Importer
}

func (f *fmtImporter) Import(path string) (*types.Package, error) {
	delegate := f.delegate
	if delegate == nil {
		delegate = importer.ForCompiler(token.NewFileSet(), "gc", nil)
	}
	if path != "fmt" {
		return delegate.Import(path)
	}
	io, err := delegate.Import("io")
	if err != nil {
		return nil, fmt.Errorf("resolve fmt writer contract: %w", err)
	}
	scope := types.Universe
	if io != nil {
		scope = io.Scope()
	}
	writer := scope.Lookup("Writer")
	if writer == nil {
		return nil, errors.New("resolve fmt writer contract: io.Writer is missing")
	}
	return fmtPackage(writer.Type()), nil
}

// fmtPackage builds the ten printing functions of "fmt".
func fmtPackage(writer types.Type) *types.Package {
	pkg := types.NewPackage("fmt", "fmt")
	anyType := types.Universe.Lookup("any").Type()
	errorType := types.Universe.Lookup("error").Type()
	v := func(name string, t types.Type) *types.Var { return types.NewVar(token.NoPos, pkg, name, t) }
	args := func() *types.Var { return v("a", types.NewSlice(anyType)) }
	printed := func() *types.Tuple { return types.NewTuple(v("n", types.Typ[types.Int]), v("err", errorType)) }
	str := func() *types.Tuple { return types.NewTuple(v("s", types.Typ[types.String])) }
	fn := func(name string, results *types.Tuple, params ...*types.Var) {
		sig := types.NewSignatureType(nil, nil, nil, types.NewTuple(params...), results, true)
		pkg.Scope().Insert(types.NewFunc(token.NoPos, pkg, name, sig))
	}
	fn("Println", printed(), args())
	fn("Print", printed(), args())
	fn("Fprintln", printed(), v("w", writer), args())
	fn("Fprint", printed(), v("w", writer), args())
	fn("Printf", printed(), v("format", types.Typ[types.String]), args())
	fn("Fprintf", printed(), v("w", writer), v("format", types.Typ[types.String]), args())
	fn("Sprint", str(), args())
	fn("Sprintln", str(), args())
	fn("Sprintf", str(), v("format", types.Typ[types.String]), args())
	fn("Errorf", types.NewTuple(v("err", errorType)), v("format", types.Typ[types.String]), args())
	pkg.MarkComplete()
	return pkg
}

// loadChain is the stack of module paths one top-level import is loading,
// nested loads included; a path requested again on it is a cycle.
type loadChain struct {
	paths []string
}

type loadState struct {
	owner *loadChain
	done  chan struct{}
}

type moduleImporter struct {
	root       string
	modulePath string
	fallback   types.Importer

	mu      sync.Mutex
	loaded  map[string]*types.Package
	loading map[string]*loadState
	// waits records, for each chain blocked on another chain's load, the
	// chain it waits for; a wait that would close a circle is a cycle.
	waits map[*loadChain]*loadChain
}

func newModuleImporter(root, modulePath string) *moduleImporter {
	return &moduleImporter{
		root:       root,
		modulePath: modulePath,
		fallback:   importer.ForCompiler(token.NewFileSet(), "gc", nil),
		loaded:     map[string]*types.Package{},
		loading:    map[string]*loadState{},
		waits:      map[*loadChain]*loadChain{},
	}
}

// chainImporter is the importer of one check or one nested load: it knows
// the chain of loads it belongs to.
type chainImporter struct {
	mi    *moduleImporter
	env   env
	chain *loadChain
}

func (c *chainImporter) Import(path string) (*types.Package, error) {
	if c.chain == nil {
		c.chain = &loadChain{}
	}
	return c.mi.importOn(c.chain, path, c.env)
}

func (mi *moduleImporter) inModule(path string) bool {
	return path == mi.modulePath || strings.HasPrefix(path, mi.modulePath+"/")
}

// packageDir maps an own-module import path to its directory; a path with an
// empty, "." or ".." element would leave the module root and is refused.
func (mi *moduleImporter) packageDir(path string) (string, error) {
	rest := strings.TrimPrefix(path, mi.modulePath)
	rest = strings.TrimPrefix(rest, "/")
	if rest == "" {
		return mi.root, nil
	}
	for _, element := range strings.Split(rest, "/") {
		if element == "" || element == "." || element == ".." {
			return "", fmt.Errorf("native Go module import %q has an empty, \".\" or \"..\" path element", path)
		}
	}
	return filepath.Join(mi.root, filepath.FromSlash(rest)), nil
}

func (mi *moduleImporter) importOn(chain *loadChain, path string, e env) (*types.Package, error) {
	if !mi.inModule(path) {
		fallbackMu.Lock()
		defer fallbackMu.Unlock()
		return mi.fallback.Import(path)
	}
	dir, err := mi.packageDir(path)
	if err != nil {
		return nil, err
	}
	if e.get("QUILLMORPH_FULL_GO_TYPECHECK") != "1" {
		return loadShallow(path, dir)
	}
	for _, p := range chain.paths {
		if p == path {
			return nil, fmt.Errorf("native Go module import cycle at %q", path)
		}
	}
	mi.mu.Lock()
	for {
		if pkg, ok := mi.loaded[path]; ok {
			mi.mu.Unlock()
			return pkg, nil
		}
		state, busy := mi.loading[path]
		if !busy {
			break
		}
		// Another chain is loading the path: wait for it, unless it is (through
		// the chains it waits for) waiting for this one.
		for owner := state.owner; owner != nil; owner = mi.waits[owner] {
			if owner == chain {
				mi.mu.Unlock()
				return nil, fmt.Errorf("native Go module import cycle at %q", path)
			}
		}
		mi.waits[chain] = state.owner
		mi.mu.Unlock()
		<-state.done
		mi.mu.Lock()
		delete(mi.waits, chain)
	}
	state := &loadState{owner: chain, done: make(chan struct{})}
	mi.loading[path] = state
	mi.mu.Unlock()

	chain.paths = append(chain.paths, path)
	pkg, err := func() (pkg *types.Package, err error) {
		defer func() {
			chain.paths = chain.paths[:len(chain.paths)-1]
			mi.mu.Lock()
			delete(mi.loading, path)
			if err == nil && pkg != nil {
				mi.loaded[path] = pkg
			}
			mi.mu.Unlock()
			close(state.done)
		}()
		return mi.load(chain, path, dir, e)
	}()
	return pkg, err
}

// loadShallow gives an empty package named by the first file of the
// directory that parses, or after the directory.
func loadShallow(path, dir string) (*types.Package, error) {
	entries, err := os.ReadDir(dir)
	if err != nil {
		return nil, err
	}
	name := ""
	for _, entry := range entries {
		n := entry.Name()
		if entry.IsDir() || strings.HasPrefix(n, ".") || filepath.Ext(n) != ".go" || strings.HasSuffix(n, "_test.go") {
			continue
		}
		f, err := parser.ParseFile(token.NewFileSet(), filepath.Join(dir, n), nil, 0)
		if err == nil && f.Name != nil {
			name = f.Name.Name
			break
		}
	}
	if name == "" {
		name = filepath.Base(dir)
	}
	pkg := types.NewPackage(path, name)
	pkg.MarkComplete()
	return pkg, nil
}

// load type-checks the package directory of path with its bodies.
func (mi *moduleImporter) load(chain *loadChain, path, dir string, e env) (*types.Package, error) {
	entries, err := os.ReadDir(dir)
	if err != nil {
		return nil, err
	}
	fset := token.NewFileSet()
	var files []*ast.File
	for _, entry := range entries {
		if entry.IsDir() || !goSourceName(entry.Name()) {
			continue
		}
		f, err := parser.ParseFile(fset, filepath.Join(dir, entry.Name()), nil, 0)
		if err != nil {
			return nil, err
		}
		if importsC(f) {
			continue
		}
		files = append(files, f)
	}
	if len(files) == 0 {
		return nil, fmt.Errorf("native Go module import %q has no source files", path)
	}
	conf := types.Config{
		Importer: &chainImporter{mi: mi, env: e, chain: chain},
		Sizes:    types.SizesFor("gc", "amd64"),
	}
	return conf.Check(path, fset, files, nil)
}
