// The answer to a check: the syntax nodes, the checker's records by node,
// and the objects and types they reach, all by id.
package main

import (
	"encoding/json"
	"go/ast"
	"go/constant"
	"go/token"
	"go/types"
	"math"
	"reflect"
	"strconv"
	"unicode/utf8"
)

type answer struct {
	ParseError       string          `json:"parse_error,omitempty"`
	PositionFiles    []string        `json:"position_files,omitempty"`
	Files            []fileRec       `json:"files,omitempty"`
	Nodes            json.RawMessage `json:"nodes,omitempty"`
	BuildConstrained bool            `json:"build_constrained,omitempty"`
	Typechecked      bool            `json:"typechecked,omitempty"`
	BodiesSkipped    bool            `json:"bodies_skipped,omitempty"`
	TypeError        string          `json:"type_error,omitempty"`
	BoundaryError    bool            `json:"boundary_error,omitempty"`
	Info             *infoRec        `json:"info,omitempty"`
	Objects          []objectRec     `json:"objects,omitempty"`
	Types            []typeRec       `json:"types,omitempty"`
	Context          *contextRec     `json:"context,omitempty"`
}

type importRec struct {
	Spec  int    `json:"spec"`
	Path  string `json:"path,omitempty"`
	Error string `json:"error,omitempty"`
}

type fileRec struct {
	Name        string      `json:"name"`
	Root        int         `json:"root"`
	PackageName string      `json:"package_name"`
	PackageFile string      `json:"package_file"`
	Imports     []importRec `json:"imports,omitempty"`
}

type constRec struct {
	Kind  string `json:"kind"`
	Exact string `json:"exact"`
	// A float constant's nearest float64 in the shortest text that reads
	// back as it; absent when the value is beyond float64's range.
	Float64 string `json:"float64,omitempty"`
}

type typeAndValueRec struct {
	Node  int       `json:"n"`
	Type  int       `json:"t"`
	Flags int       `json:"m,omitempty"`
	Value *constRec `json:"c,omitempty"`
}

type selectionRec struct {
	Node     int    `json:"n"`
	Kind     string `json:"kind"`
	Recv     int    `json:"recv"`
	Obj      int    `json:"obj"`
	Type     int    `json:"type"`
	Index    []int  `json:"index"`
	Indirect bool   `json:"indirect,omitempty"`
}

type infoRec struct {
	Types      []typeAndValueRec `json:"types"`
	Defs       [][2]int          `json:"defs"`
	Uses       [][2]int          `json:"uses"`
	Selections []selectionRec    `json:"selections"`
	Implicits  [][2]int          `json:"implicits"`
}

type pkgRec struct {
	Path string `json:"path"`
	Name string `json:"name"`
}

type objectRec struct {
	Kind     string    `json:"kind"`
	Name     string    `json:"name"`
	Pkg      *pkgRec   `json:"pkg,omitempty"`
	Pos      int       `json:"pos,omitempty"`
	Position []int     `json:"position,omitempty"`
	Type     int       `json:"type"`
	Scope    string    `json:"scope"`
	Exported bool      `json:"exported,omitempty"`
	Field    bool      `json:"field,omitempty"`
	Embedded bool      `json:"embedded,omitempty"`
	Value    *constRec `json:"value,omitempty"`
	Imported *pkgRec   `json:"imported,omitempty"`
	Alias    bool      `json:"alias,omitempty"`
}

type termRec struct {
	Tilde bool `json:"tilde,omitempty"`
	Type  int  `json:"type"`
}

type typeRec struct {
	Class          string    `json:"class"`
	Text           string    `json:"text"`
	Basic          string    `json:"basic,omitempty"`
	Info           int       `json:"info,omitempty"`
	Name           string    `json:"name,omitempty"`
	Elem           *int      `json:"elem,omitempty"`
	Key            *int      `json:"key,omitempty"`
	Len            int64     `json:"len,omitempty"`
	Dir            string    `json:"dir,omitempty"`
	Fields         []int     `json:"fields,omitempty"`
	Tags           []string  `json:"tags,omitempty"`
	Vars           []int     `json:"vars,omitempty"`
	Recv           *int      `json:"recv,omitempty"`
	Params         []int     `json:"params,omitempty"`
	Results        []int     `json:"results,omitempty"`
	Variadic       bool      `json:"variadic,omitempty"`
	TypeParams     []int     `json:"type_params,omitempty"`
	RecvTypeParams []int     `json:"recv_type_params,omitempty"`
	Methods        []int     `json:"methods,omitempty"`
	Embedded       []int     `json:"embedded,omitempty"`
	Obj            *int      `json:"obj,omitempty"`
	Underlying     *int      `json:"underlying,omitempty"`
	Origin         *int      `json:"origin,omitempty"`
	TypeArgs       []int     `json:"type_args,omitempty"`
	Index          int       `json:"index,omitempty"`
	Constraint     *int      `json:"constraint,omitempty"`
	Terms          []termRec `json:"terms,omitempty"`
}

type contextRec struct {
	Package        string   `json:"package"`
	SourcePath     string   `json:"source_path"`
	ModuleRoot     string   `json:"module_root"`
	ModulePath     string   `json:"module_path"`
	ModuleResolved bool     `json:"module_resolved"`
	Files          []string `json:"files"`
	GOOS           string   `json:"goos"`
	GOARCH         string   `json:"goarch"`
	BuildTags      []string `json:"build_tags"`
}

// ------------------------------------------------------------------ nodes

var (
	nodeIface        = reflect.TypeOf((*ast.Node)(nil)).Elem()
	commentGroupType = reflect.TypeOf((*ast.CommentGroup)(nil))
	posType          = reflect.TypeOf(token.NoPos)
	tokenType        = reflect.TypeOf(token.ILLEGAL)
	chanDirType      = reflect.TypeOf(ast.SEND)
	fileType         = reflect.TypeOf(ast.File{})
)

// skippedField: comments, and the File members that repeat or index nodes
// listed elsewhere.
func skippedField(owner reflect.Type, f reflect.StructField) bool {
	if f.Type == commentGroupType || (f.Type.Kind() == reflect.Slice && f.Type.Elem() == commentGroupType) {
		return true
	}
	if owner == fileType {
		switch f.Name {
		case "Imports", "Unresolved", "Comments", "Scope":
			return true
		}
	}
	return false
}

// childNode gives the node a field value holds, or nil.
func childNode(v reflect.Value) ast.Node {
	switch v.Kind() {
	case reflect.Interface, reflect.Pointer:
		if v.IsNil() {
			return nil
		}
	default:
		return nil
	}
	if v.Kind() == reflect.Interface {
		inner := v.Elem()
		if inner.Kind() == reflect.Pointer && inner.IsNil() {
			return nil
		}
	}
	n, _ := v.Interface().(ast.Node)
	return n
}

// children lists a node's children in field order.
func children(n ast.Node, out []ast.Node) []ast.Node {
	v := reflect.ValueOf(n).Elem()
	t := v.Type()
	for i := 0; i < t.NumField(); i++ {
		f := t.Field(i)
		if skippedField(t, f) {
			continue
		}
		fv := v.Field(i)
		switch {
		case f.Type.Implements(nodeIface):
			if c := childNode(fv); c != nil {
				out = append(out, c)
			}
		case f.Type.Kind() == reflect.Slice && f.Type.Elem().Implements(nodeIface):
			for k := 0; k < fv.Len(); k++ {
				if c := childNode(fv.Index(k)); c != nil {
					out = append(out, c)
				}
			}
		}
	}
	return out
}

// appendString writes s as a JSON string; invalid UTF-8 becomes U+FFFD.
func appendString(b []byte, s string) []byte {
	b = append(b, '"')
	for i := 0; i < len(s); {
		c := s[i]
		if c < utf8.RuneSelf {
			switch {
			case c == '"' || c == '\\':
				b = append(b, '\\', c)
			case c < 0x20:
				b = append(b, `\u00`...)
				b = append(b, "0123456789abcdef"[c>>4], "0123456789abcdef"[c&15])
			default:
				b = append(b, c)
			}
			i++
			continue
		}
		r, size := utf8.DecodeRuneInString(s[i:])
		if r == utf8.RuneError && size == 1 {
			b = append(b, `\ufffd`...)
		} else {
			b = append(b, s[i:i+size]...)
		}
		i += size
	}
	return append(b, '"')
}

type encoder struct {
	fset    *token.FileSet
	pkg     *types.Package
	fileIDs map[string]int
	files   []string

	nodeIDs map[ast.Node]int
	nodes   []ast.Node

	objIDs  map[types.Object]int
	objs    []types.Object
	typeIDs map[types.Type]int
	typs    []types.Type

	// Scratch buffers of encodeNode.
	fields, lists, tokens, texts, flags, positions []byte
}

func (e *encoder) fileID(name string) int {
	if id, ok := e.fileIDs[name]; ok {
		return id
	}
	id := len(e.files)
	e.fileIDs[name] = id
	e.files = append(e.files, name)
	return id
}

// position gives [file, offset, line, column] after line directives.
func (e *encoder) position(p token.Pos) []int {
	if !p.IsValid() {
		return nil
	}
	pos := e.fset.Position(p)
	return []int{e.fileID(pos.Filename), pos.Offset, pos.Line, pos.Column}
}

func appendInts(b []byte, xs []int) []byte {
	b = append(b, '[')
	for i, x := range xs {
		if i > 0 {
			b = append(b, ',')
		}
		b = strconv.AppendInt(b, int64(x), 10)
	}
	return append(b, ']')
}

// collect numbers the nodes of the files in pre-order, file by file.
func (e *encoder) collect(files []*ast.File) []int {
	roots := make([]int, len(files))
	var kids []ast.Node
	for i, f := range files {
		roots[i] = len(e.nodes)
		stack := []ast.Node{f}
		for len(stack) > 0 {
			n := stack[len(stack)-1]
			stack = stack[:len(stack)-1]
			if _, seen := e.nodeIDs[n]; seen {
				continue
			}
			e.nodeIDs[n] = len(e.nodes)
			e.nodes = append(e.nodes, n)
			kids = children(n, kids[:0])
			for k := len(kids) - 1; k >= 0; k-- {
				stack = append(stack, kids[k])
			}
		}
	}
	return roots
}

// encodeNode writes one node object.
func (e *encoder) encodeNode(b []byte, n ast.Node) []byte {
	v := reflect.ValueOf(n).Elem()
	t := v.Type()
	b = append(b, `{"t":`...)
	b = appendString(b, reflect.TypeOf(n).String())
	if p := n.Pos(); p.IsValid() {
		b = append(b, `,"pos":`...)
		b = strconv.AppendInt(b, int64(p), 10)
		b = append(b, `,"s":`...)
		b = appendInts(b, e.position(p))
	}
	if p := n.End(); p.IsValid() {
		b = append(b, `,"end":`...)
		b = strconv.AppendInt(b, int64(p), 10)
		b = append(b, `,"e":`...)
		b = appendInts(b, e.position(p))
	}
	type section struct {
		key   string
		parts []byte
	}
	fields, lists, tokens, texts, flags, positions := e.fields[:0], e.lists[:0], e.tokens[:0], e.texts[:0], e.flags[:0], e.positions[:0]
	defer func() {
		e.fields, e.lists, e.tokens, e.texts, e.flags, e.positions = fields, lists, tokens, texts, flags, positions
	}()
	add := func(dst []byte, key string) []byte {
		if len(dst) > 0 {
			dst = append(dst, ',')
		}
		return appendString(dst, key)
	}
	for i := 0; i < t.NumField(); i++ {
		f := t.Field(i)
		if skippedField(t, f) {
			continue
		}
		fv := v.Field(i)
		switch {
		case f.Type == posType:
			if p := token.Pos(fv.Int()); p.IsValid() && f.Name != "" {
				positions = add(positions, f.Name)
				positions = append(positions, ':')
				positions = strconv.AppendInt(positions, int64(p), 10)
			}
		case f.Type == tokenType:
			if tok := token.Token(fv.Int()); tok != token.ILLEGAL {
				tokens = add(tokens, f.Name)
				tokens = append(tokens, ':')
				tokens = appendString(tokens, tok.String())
			}
		case f.Type == chanDirType:
			dir := "both"
			switch ast.ChanDir(fv.Int()) {
			case ast.SEND:
				dir = "send"
			case ast.RECV:
				dir = "recv"
			}
			tokens = add(tokens, f.Name)
			tokens = append(tokens, ':')
			tokens = appendString(tokens, dir)
		case f.Type.Kind() == reflect.String:
			texts = add(texts, f.Name)
			texts = append(texts, ':')
			texts = appendString(texts, fv.String())
		case f.Type.Kind() == reflect.Bool:
			if fv.Bool() {
				if len(flags) > 0 {
					flags = append(flags, ',')
				}
				flags = appendString(flags, f.Name)
			}
		case f.Type.Implements(nodeIface):
			if c := childNode(fv); c != nil {
				fields = add(fields, f.Name)
				fields = append(fields, ':')
				fields = strconv.AppendInt(fields, int64(e.nodeIDs[c]), 10)
			}
		case f.Type.Kind() == reflect.Slice && f.Type.Elem().Implements(nodeIface):
			if fv.Len() == 0 {
				continue
			}
			lists = add(lists, f.Name)
			lists = append(lists, ':', '[')
			first := true
			for k := 0; k < fv.Len(); k++ {
				c := childNode(fv.Index(k))
				if c == nil {
					continue
				}
				if !first {
					lists = append(lists, ',')
				}
				first = false
				lists = strconv.AppendInt(lists, int64(e.nodeIDs[c]), 10)
			}
			lists = append(lists, ']')
		}
	}
	for _, s := range []section{{"f", fields}, {"l", lists}, {"k", tokens}, {"x", texts}, {"p", positions}} {
		if len(s.parts) == 0 {
			continue
		}
		b = append(b, ',', '"')
		b = append(b, s.key...)
		b = append(b, `":{`...)
		b = append(b, s.parts...)
		b = append(b, '}')
	}
	if len(flags) > 0 {
		b = append(b, `,"b":[`...)
		b = append(b, flags...)
		b = append(b, ']')
	}
	return append(b, '}')
}

// ------------------------------------------------------------------ checker records

func constant_(v constant.Value) *constRec {
	if v == nil {
		return nil
	}
	kind := "unknown"
	switch v.Kind() {
	case constant.Bool:
		kind = "bool"
	case constant.String:
		kind = "string"
	case constant.Int:
		kind = "int"
	case constant.Float:
		kind = "float"
	case constant.Complex:
		kind = "complex"
	}
	rec := &constRec{Kind: kind, Exact: v.ExactString()}
	if v.Kind() == constant.Float {
		if f, _ := constant.Float64Val(v); !math.IsInf(f, 0) {
			rec.Float64 = strconv.FormatFloat(f, 'g', -1, 64)
		}
	}
	return rec
}

func (e *encoder) obj(o types.Object) int {
	if o == nil {
		return -1
	}
	if id, ok := e.objIDs[o]; ok {
		return id
	}
	id := len(e.objs)
	e.objIDs[o] = id
	e.objs = append(e.objs, o)
	return id
}

func (e *encoder) typ(t types.Type) int {
	if t == nil {
		return -1
	}
	if id, ok := e.typeIDs[t]; ok {
		return id
	}
	id := len(e.typs)
	e.typeIDs[t] = id
	e.typs = append(e.typs, t)
	return id
}

func (e *encoder) typPtr(t types.Type) *int {
	if t == nil {
		return nil
	}
	id := e.typ(t)
	return &id
}

func (e *encoder) objPtr(o types.Object) *int {
	if o == nil {
		return nil
	}
	id := e.obj(o)
	return &id
}

func (e *encoder) tupleVars(t *types.Tuple) []int {
	if t == nil {
		return nil
	}
	ids := make([]int, t.Len())
	for i := range ids {
		ids[i] = e.obj(t.At(i))
	}
	return ids
}

func (e *encoder) typeParams(l *types.TypeParamList) []int {
	if l == nil {
		return nil
	}
	ids := make([]int, l.Len())
	for i := range ids {
		ids[i] = e.typ(l.At(i))
	}
	return ids
}

func (e *encoder) typeList(l *types.TypeList) []int {
	if l == nil {
		return nil
	}
	ids := make([]int, l.Len())
	for i := range ids {
		ids[i] = e.typ(l.At(i))
	}
	return ids
}

var basicKindNames = [...]string{
	types.Invalid: "Invalid", types.Bool: "Bool", types.Int: "Int", types.Int8: "Int8", types.Int16: "Int16",
	types.Int32: "Int32", types.Int64: "Int64", types.Uint: "Uint", types.Uint8: "Uint8", types.Uint16: "Uint16",
	types.Uint32: "Uint32", types.Uint64: "Uint64", types.Uintptr: "Uintptr", types.Float32: "Float32",
	types.Float64: "Float64", types.Complex64: "Complex64", types.Complex128: "Complex128", types.String: "String",
	types.UnsafePointer: "UnsafePointer", types.UntypedBool: "UntypedBool", types.UntypedInt: "UntypedInt",
	types.UntypedRune: "UntypedRune", types.UntypedFloat: "UntypedFloat", types.UntypedComplex: "UntypedComplex",
	types.UntypedString: "UntypedString", types.UntypedNil: "UntypedNil",
}

func (e *encoder) typeRecord(t types.Type) typeRec {
	r := typeRec{Text: types.TypeString(t, nil)}
	switch t := t.(type) {
	case *types.Basic:
		r.Class = "basic"
		r.Basic = "Invalid"
		if k := int(t.Kind()); k >= 0 && k < len(basicKindNames) {
			r.Basic = basicKindNames[k]
		}
		r.Info = int(t.Info())
		r.Name = t.Name()
	case *types.Pointer:
		r.Class = "pointer"
		r.Elem = e.typPtr(t.Elem())
	case *types.Slice:
		r.Class = "slice"
		r.Elem = e.typPtr(t.Elem())
	case *types.Array:
		r.Class = "array"
		r.Elem = e.typPtr(t.Elem())
		r.Len = t.Len()
	case *types.Map:
		r.Class = "map"
		r.Key = e.typPtr(t.Key())
		r.Elem = e.typPtr(t.Elem())
	case *types.Chan:
		r.Class = "chan"
		r.Elem = e.typPtr(t.Elem())
		switch t.Dir() {
		case types.SendOnly:
			r.Dir = "send"
		case types.RecvOnly:
			r.Dir = "recv"
		default:
			r.Dir = "both"
		}
	case *types.Struct:
		r.Class = "struct"
		tagged := false
		for i := 0; i < t.NumFields(); i++ {
			r.Fields = append(r.Fields, e.obj(t.Field(i)))
			tagged = tagged || t.Tag(i) != ""
		}
		if tagged {
			for i := 0; i < t.NumFields(); i++ {
				r.Tags = append(r.Tags, t.Tag(i))
			}
		}
	case *types.Tuple:
		r.Class = "tuple"
		r.Vars = e.tupleVars(t)
	case *types.Signature:
		r.Class = "signature"
		if t.Recv() != nil {
			r.Recv = e.objPtr(t.Recv())
		}
		r.Params = e.tupleVars(t.Params())
		r.Results = e.tupleVars(t.Results())
		r.Variadic = t.Variadic()
		r.TypeParams = e.typeParams(t.TypeParams())
		r.RecvTypeParams = e.typeParams(t.RecvTypeParams())
	case *types.Interface:
		r.Class = "interface"
		for i := 0; i < t.NumExplicitMethods(); i++ {
			r.Methods = append(r.Methods, e.obj(t.ExplicitMethod(i)))
		}
		for i := 0; i < t.NumEmbeddeds(); i++ {
			r.Embedded = append(r.Embedded, e.typ(t.EmbeddedType(i)))
		}
	case *types.Named:
		r.Class = "named"
		r.Obj = e.objPtr(t.Obj())
		r.Underlying = e.typPtr(t.Underlying())
		r.Origin = e.typPtr(t.Origin())
		r.TypeParams = e.typeParams(t.TypeParams())
		r.TypeArgs = e.typeList(t.TypeArgs())
		if t.Obj() != nil && e.pkg != nil && t.Obj().Pkg() == e.pkg {
			for i := 0; i < t.NumMethods(); i++ {
				r.Methods = append(r.Methods, e.obj(t.Method(i)))
			}
		}
	case *types.TypeParam:
		r.Class = "typeparam"
		r.Obj = e.objPtr(t.Obj())
		r.Index = t.Index()
		r.Constraint = e.typPtr(t.Constraint())
	case *types.Union:
		r.Class = "union"
		for i := 0; i < t.Len(); i++ {
			r.Terms = append(r.Terms, termRec{Tilde: t.Term(i).Tilde(), Type: e.typ(t.Term(i).Type())})
		}
	default:
		// No other type classes exist in this checker; keep the text.
		r.Class = "basic"
		r.Basic = "Invalid"
		r.Name = "invalid type"
	}
	return r
}

func (e *encoder) objectRecord(o types.Object) objectRec {
	r := objectRec{Name: o.Name(), Pos: int(o.Pos()), Type: e.typ(o.Type()), Exported: o.Exported()}
	if p := o.Pkg(); p != nil {
		r.Pkg = &pkgRec{Path: p.Path(), Name: p.Name()}
		if p == e.pkg {
			r.Position = e.position(o.Pos())
		}
	}
	switch parent := o.Parent(); {
	case parent == nil:
		r.Scope = "none"
	case parent == types.Universe:
		r.Scope = "universe"
	case o.Pkg() != nil && parent == o.Pkg().Scope():
		r.Scope = "package"
	case o.Pkg() != nil && parent.Parent() == o.Pkg().Scope():
		r.Scope = "file"
	default:
		r.Scope = "local"
	}
	switch o := o.(type) {
	case *types.Var:
		r.Kind = "var"
		r.Field = o.IsField()
		r.Embedded = o.Embedded()
	case *types.Func:
		r.Kind = "func"
	case *types.Const:
		r.Kind = "const"
		r.Value = constant_(o.Val())
	case *types.TypeName:
		r.Kind = "typename"
		r.Alias = o.IsAlias()
	case *types.PkgName:
		r.Kind = "pkgname"
		if p := o.Imported(); p != nil {
			r.Imported = &pkgRec{Path: p.Path(), Name: p.Name()}
		}
	case *types.Label:
		r.Kind = "label"
	case *types.Builtin:
		r.Kind = "builtin"
	case *types.Nil:
		r.Kind = "nil"
	default:
		r.Kind = "var"
	}
	return r
}

func valueFlags(tv types.TypeAndValue) int {
	flags := 0
	for i, set := range []bool{tv.IsVoid(), tv.IsType(), tv.IsBuiltin(), tv.IsValue(), tv.IsNil(),
		tv.Addressable(), tv.Assignable(), tv.HasOk()} {
		if set {
			flags |= 1 << i
		}
	}
	return flags
}

// encodeAnswer fills the answer's nodes, files, records, objects and types.
func encodeAnswer(a *answer, fset *token.FileSet, files []*ast.File, info *types.Info, pkg *types.Package) {
	e := &encoder{
		fset:    fset,
		pkg:     pkg,
		fileIDs: map[string]int{},
		nodeIDs: map[ast.Node]int{},
		objIDs:  map[types.Object]int{},
		typeIDs: map[types.Type]int{},
	}
	roots := e.collect(files)

	buf := make([]byte, 0, 64*len(e.nodes)+2)
	buf = append(buf, '[')
	for i, n := range e.nodes {
		if i > 0 {
			buf = append(buf, ',')
		}
		buf = e.encodeNode(buf, n)
	}
	buf = append(buf, ']')
	a.Nodes = buf

	for i, f := range files {
		rec := fileRec{Name: fset.File(f.Pos()).Name(), Root: roots[i]}
		if f.Name != nil {
			rec.PackageName = f.Name.Name
			rec.PackageFile = fset.Position(f.Package).Filename
		}
		for _, spec := range f.Imports {
			imp := importRec{Spec: e.nodeIDs[spec]}
			if path, err := strconv.Unquote(spec.Path.Value); err != nil {
				imp.Error = err.Error()
			} else {
				imp.Path = path
			}
			rec.Imports = append(rec.Imports, imp)
		}
		a.Files = append(a.Files, rec)
	}

	in := &infoRec{Types: []typeAndValueRec{}, Defs: [][2]int{}, Uses: [][2]int{},
		Selections: []selectionRec{}, Implicits: [][2]int{}}
	for id, n := range e.nodes {
		if x, ok := n.(ast.Expr); ok {
			if tv, ok := info.Types[x]; ok {
				in.Types = append(in.Types, typeAndValueRec{Node: id, Type: e.typ(tv.Type), Flags: valueFlags(tv), Value: constant_(tv.Value)})
			}
		}
		switch n := n.(type) {
		case *ast.Ident:
			if o, ok := info.Defs[n]; ok {
				in.Defs = append(in.Defs, [2]int{id, e.obj(o)})
			}
			if o, ok := info.Uses[n]; ok {
				in.Uses = append(in.Uses, [2]int{id, e.obj(o)})
			}
		case *ast.SelectorExpr:
			if s, ok := info.Selections[n]; ok {
				kind := "field"
				switch s.Kind() {
				case types.MethodVal:
					kind = "method"
				case types.MethodExpr:
					kind = "method_expr"
				}
				in.Selections = append(in.Selections, selectionRec{Node: id, Kind: kind, Recv: e.typ(s.Recv()),
					Obj: e.obj(s.Obj()), Type: e.typ(s.Type()), Index: append([]int{}, s.Index()...), Indirect: s.Indirect()})
			}
		}
		if o, ok := info.Implicits[n]; ok {
			in.Implicits = append(in.Implicits, [2]int{id, e.obj(o)})
		}
	}
	a.Info = in

	// Objects and types reach further objects and types: resolve until both
	// lists stop growing, in first-reached order.
	for oi, ti := 0, 0; oi < len(e.objs) || ti < len(e.typs); {
		for ; oi < len(e.objs); oi++ {
			a.Objects = append(a.Objects, e.objectRecord(e.objs[oi]))
		}
		for ; ti < len(e.typs); ti++ {
			a.Types = append(a.Types, e.typeRecord(e.typs[ti]))
		}
	}
	a.PositionFiles = e.files
}
