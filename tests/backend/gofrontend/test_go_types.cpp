// Go types as semantic type records: checker types, type syntax, the
// fixed-width test, synthetic signatures and the bounds on a mapping.
#include <gtest/gtest.h>

#include <string>

#include "backend/gofrontend/go_types.h"
#include "go_lowering_builder.h"
#include "support/json.h"

namespace qm {
namespace {

using gofront::GoBasicKind;
using gotest::AnswerBuilder;

// The text is compared as a whole, so the order of keys and the omission of unset fields are part
// of what is tested. Angle brackets appear in escaped form.
std::string Json(const SemanticType& t) { return *json::Marshal(t); }

TEST(GoTypes, BasicAndCompositeCheckerTypes) {
  AnswerBuilder b;
  const auto i = b.Basic(GoBasicKind::Int);
  const auto u8 = b.Basic(GoBasicKind::Uint8);
  const auto untyped = b.Basic(GoBasicKind::UntypedInt);
  const auto f32 = b.Basic(GoBasicKind::Float32);
  const auto uf = b.Basic(GoBasicKind::UntypedFloat);
  const auto str = b.Basic(GoBasicKind::String);
  const auto sendOnly = b.Chan(i, gofront::GoChanDir::Send);
  const auto recvOnly = b.Chan(i, gofront::GoChanDir::Recv);
  const auto bytes = b.Slice(u8);
  const auto m = b.Map(str, i);
  const auto p = b.Pointer(i);
  // Taken after the last type has been added, so the answer contains each type used in the table.
  const auto& a = b.Answer();
  struct Case {
    gofront::TypeId type;
    const char* want;
  };
  // The checker's int carries no width, while uint8 has 8 bits. An untyped int is an arbitrary
  // integer, and an untyped float has no width either. Channel direction is kept both in the name
  // and as a constraint, 1 for send only and 2 for receive only. An absent type gives an unknown
  // record instead of an error.
  const Case cases[] = {
      {i, R"({"kind":"integer","name":"int","signed":true,"type_origin":"inferred"})"},
      {u8, R"({"kind":"integer","name":"uint8","bits":8,"signed":false,"type_origin":"inferred"})"},
      {untyped, R"({"kind":"arbitrary_integer","name":"untyped int","signed":true,"type_origin":"inferred"})"},
      {f32, R"({"kind":"floating","name":"float32","bits":32,"ieee754":true,"type_origin":"inferred"})"},
      {uf, R"({"kind":"floating","name":"untyped float","type_origin":"inferred"})"},
      {sendOnly, R"({"kind":"channel","name":"chan\u003c- int","element":{"kind":"integer","name":"int","signed":true,"type_origin":"inferred"},"constraints":["direction:1"],"type_origin":"inferred"})"},
      {recvOnly, R"({"kind":"channel","name":"\u003c-chan int","element":{"kind":"integer","name":"int","signed":true,"type_origin":"inferred"},"constraints":["direction:2"],"type_origin":"inferred"})"},
      {bytes, R"({"kind":"slice","name":"[]uint8","element":{"kind":"integer","name":"uint8","bits":8,"signed":false,"type_origin":"inferred"},"type_origin":"inferred"})"},
      {m, R"({"kind":"map","name":"map[string]int","key":{"kind":"string","name":"string","type_origin":"inferred"},"value":{"kind":"integer","name":"int","signed":true,"type_origin":"inferred"},"type_origin":"inferred"})"},
      {p, R"({"kind":"pointer","name":"*int","element":{"kind":"integer","name":"int","signed":true,"type_origin":"inferred"},"type_origin":"inferred"})"},
      {gofront::kNoId, R"({"kind":"unknown","type_origin":"unknown"})"},
  };
  for (const Case& c : cases) {
    // Each row gets a budget of its own, so no row depends on what an earlier one has mapped or
    // used up.
    GoTypeBudget budget;
    EXPECT_EQ(Json(nativeGoType(a, c.type, budget)), c.want);
  }
}

TEST(GoTypes, SignatureOfAVariadicFunction) {
  AnswerBuilder b;
  const auto i = b.Basic(GoBasicKind::Int);
  const auto s = b.Basic(GoBasicKind::String);
  const auto err = b.Named("error", b.Struct({}));
  // The variadic parameter is given as a slice of its element type, as Go's checker does, and the
  // final flag is what tells it from an ordinary slice parameter.
  const auto sig = b.Signature({{"a", i}, {"b", b.Slice(s)}}, {{"", err}}, true);
  GoTypeBudget budget;
  SemanticType t = nativeGoType(b.Answer(), sig, budget);
  EXPECT_EQ(t.Kind, "function");
  ASSERT_EQ(t.Parameters.size(), 2u);
  EXPECT_EQ(t.Parameters[1].Kind, "slice");
  ASSERT_TRUE(t.Result);
  // A single result is still wrapped in a tuple, so code that reads the result finds one shape for
  // any number of results.
  EXPECT_EQ(t.Result->Kind, "tuple");
  EXPECT_EQ(t.Result->Parameters.size(), 1u);
  EXPECT_EQ(t.Constraints, std::vector<std::string>{"variadic"});

  // A function without results has an empty tuple named "()" and not a null result, so the pointer
  // can be followed here too.
  const auto none = b.Signature({}, {});
  GoTypeBudget again;
  SemanticType empty = nativeGoType(b.Answer(), none, again);
  ASSERT_TRUE(empty.Result);
  EXPECT_EQ(empty.Result->Kind, "tuple");
  EXPECT_EQ(empty.Result->Name, "()");
}

TEST(GoTypes, NamedTypesCarryTheirIdentityAndRecursionEndsInAPlaceholder) {
  AnswerBuilder b;
  const auto i = b.Basic(GoBasicKind::Int);
  const auto point = b.Named("Point", b.Struct({{"X", i}, {"Y", i}}));
  // Declared without an underlying type first, because the struct that defines it has to point
  // back to its id. The next line closes the cycle.
  const auto tree = b.Named("Tree");
  b.SetUnderlying(tree, b.Struct({{"Left", b.Pointer(tree)}, {"Right", b.Pointer(tree)}}));
  // Uses Point twice side by side, which is repetition and not recursion.
  const auto pair = b.Struct({{"A", point}, {"B", point}});
  const auto& a = b.Answer();

  GoTypeBudget budget;
  SemanticType p = nativeGoType(a, point, budget);
  EXPECT_EQ(p.Kind, "named");
  // The parts after the go prefix are the package path, the position of the declaration, the
  // object's name and the text of the type.
  EXPECT_EQ(p.Identity, "go:main:101:Point:main.Point");
  ASSERT_TRUE(p.Element);
  EXPECT_EQ(p.Element->Kind, "struct");

  SemanticType t = nativeGoType(a, tree, budget);
  ASSERT_TRUE(t.Element);
  ASSERT_EQ(t.Element->Fields.size(), 2u);
  // Following Left goes from Tree to its struct, to the pointer and back to Tree. At that second
  // meeting the mapping writes a reference with the same identity and no element, which is what
  // ends the recursion.
  for (const SemanticField& f : t.Element->Fields) {
    ASSERT_TRUE(f.Type.Element) << f.Name;
    EXPECT_EQ(Json(*f.Type.Element),
              R"({"identity":"go:main:101:Tree:main.Tree","reference":true,"kind":"named","name":"main.Tree","type_origin":"inferred"})")
        << f.Name;
  }

  SemanticType both = nativeGoType(a, pair, budget);
  ASSERT_EQ(both.Fields.size(), 2u);
  // Both fields hold the full struct. A mapping that marked Point as seen for good after field A
  // would turn field B into a bare reference; the placeholder belongs only to a type that is still
  // being expanded.
  for (const SemanticField& f : both.Fields) {
    EXPECT_FALSE(f.Type.Reference) << f.Name;
    ASSERT_TRUE(f.Type.Element) << f.Name;
    EXPECT_EQ(f.Type.Element->Fields.size(), 2u) << f.Name;
  }
  EXPECT_FALSE(budget.error());
}

TEST(GoTypes, ImportedDeclarationsHavePositionZero) {
  AnswerBuilder b;
  const auto t = b.Named("Server", b.Struct({}));
  // A copy, since the object and the type text are edited below and the builder's own answer
  // should stay as it is.
  gofront::GoAnswer a = b.Answer();
  gofront::GoObject& o = a.objects[static_cast<size_t>(a.types[static_cast<size_t>(t)].object)];
  // The resolved position is cleared while the raw pos gets a nonzero value. The identity must
  // show 0, which proves that it is taken from the former.
  o.position = gofront::GoPosition{};
  o.pos = 4242;
  o.package_path = "net/http";
  a.types[static_cast<size_t>(t)].text = "net/http.Server";
  GoTypeBudget budget;
  EXPECT_EQ(nativeGoType(a, t, budget).Identity, "go:net/http:0:Server:net/http.Server");
}

TEST(GoTypes, DoublingTypeChainsStopAtTheRecordBound) {
  AnswerBuilder b;
  gofront::TypeId last = b.Basic(GoBasicKind::Int);
  // Each type holds the previous one in two fields, so the expanded tree doubles at every step.
  // Twenty steps would come to more than a million records, far beyond the bound of 100000,
  // although just twenty named types are declared.
  for (int i = 0; i < 20; ++i) last = b.Named("T" + std::to_string(i), b.Struct({{"a", last}, {"b", last}}));
  const auto& a = b.Answer();
  GoTypeBudget budget;
  nativeGoType(a, last, budget);
  EXPECT_EQ(budget.error().Text(), "Go type mapping exceeds 100000 records");

  // The file bound is set low on purpose. The small struct costs two records, itself and its int
  // field, so 100 mappings that each counted anew would need 200 and pass the bound of 50 on the
  // way.
  GoTypeBudget perFile(100000, 50);
  const auto small = b.Struct({{"a", b.Basic(GoBasicKind::Int)}});
  const auto& again = b.Answer();
  for (int i = 0; i < 100 && !perFile.error(); ++i) nativeGoType(again, small, perFile);
  EXPECT_FALSE(perFile.error()) << "a type mapped once is remembered for the file";
  // The count stays at the two records of the first mapping, so the later rounds were answered
  // from memory.
  EXPECT_EQ(perFile.fileRecords(), 2);
}

TEST(GoTypes, DeepTypeChainsStopAtTheDepthBound) {
  AnswerBuilder b;
  gofront::TypeId last = b.Basic(GoBasicKind::Int);
  // Each step adds a named type and a pointer, so the chain goes several hundred levels down
  // without branching. The number of records stays far below the mapping bound, and it is the
  // depth that stops it.
  for (int i = 0; i < 300; ++i) last = b.Named("N" + std::to_string(i), b.Pointer(last));
  GoTypeBudget budget;
  nativeGoType(b.Answer(), last, budget);
  EXPECT_EQ(budget.error().Text(), "Go type mapping nested deeper than 200 levels");
}

// A defined type holds the values of the type it is defined over: `type
// Meters int` is a 64-bit signed integer and wraps as one, `type Small
// uint8` an 8-bit one; a defined type over anything else is not an integer.
TEST(GoTypes, FixedWidthIntegersAreBasicTypesAndTypesDefinedOverThem) {
  AnswerBuilder b;
  const auto uptr = b.Basic(GoBasicKind::Uintptr);
  const auto f64 = b.Basic(GoBasicKind::Float64);
  const auto meters = b.Named("Meters", b.Basic(GoBasicKind::Int));
  const auto small = b.Named("Small", b.Basic(GoBasicKind::Uint8));
  const auto celsius = b.Named("Celsius", f64);
  const auto point = b.Named("Point", b.Struct({{"X", b.Basic(GoBasicKind::Int)}}));
  const auto cycle = b.Named("Loop");
  // Makes the type its own underlying type. The search for a basic type must give up here instead
  // of going round for ever.
  b.SetUnderlying(cycle, cycle);
  // Kinds that are not integers answer false with width 0; a type that is
  // not basic underneath leaves the record empty.
  struct Row {
    const char* name;
    gofront::TypeId type;
    // The expected return value. Where it is false, isSigned is not compared.
    bool fixed;
    int64_t bits;
    bool isSigned;
    bool empty;
  };
  // Meters and Small take width and sign from the basic type below them, 64 signed and 8 unsigned.
  // Celsius shows that the step to the underlying type alone does not make an integer.
  const Row rows[] = {
      {"uintptr", uptr, true, 64, false, false},
      {"Meters", meters, true, 64, true, false},
      {"Small", small, true, 8, false, false},
      {"float64", f64, false, 0, false, false},
      {"Celsius", celsius, false, 0, false, false},
      {"Point", point, false, 0, false, true},
      {"a named type defined over itself", cycle, false, 0, false, true},
      {"no type", gofront::kNoId, false, 0, false, true},
  };
  const auto& a = b.Answer();
  for (const Row& row : rows) {
    SemanticType t;
    // A leftover value from before the call. The rows marked empty prove that the record is
    // cleared even when the answer is false.
    t.Kind = "stale";
    EXPECT_EQ(nativeFixedInteger(a, row.type, t), row.fixed) << row.name;
    EXPECT_EQ(t.Bits, row.bits) << row.name;
    if (row.fixed) {
      EXPECT_EQ(t.Kind, "integer") << row.name;
      // Compared as an optional, so an unset sign fails the check instead of being read as
      // unsigned.
      EXPECT_EQ(t.Signed, std::optional<bool>(row.isSigned)) << row.name;
    }
    if (row.empty) EXPECT_TRUE(t.Kind.empty()) << row.name;
  }
}

TEST(GoTypes, TypesFromSyntax) {
  AnswerBuilder b;
  const auto rune = b.Ident("rune");
  const auto byteT = b.Ident("byte");
  const auto f32 = b.Ident("float32");
  const auto err = b.Ident("error");
  const auto u = b.Ident("uint");
  // An ArrayType node without Len is a slice; the one below has a length and is an array.
  const auto slice = b.Node(gofront::GoAst::ArrayType, {{"Elt", b.Ident("int")}});
  const auto array = b.Node(gofront::GoAst::ArrayType, {{"Len", b.Lit("INT", "3")}, {"Elt", b.Ident("bool")}});
  const auto ptr = b.Node(gofront::GoAst::StarExpr, {{"X", b.Ident("T")}});
  const auto& a = b.Answer();
  struct Case {
    gofront::NodeId node;
    const char* want;
  };
  // Records from syntax differ from those of the checker: int and uint have a width of 64 and no
  // name, the float kind is called float, and the origin is explicit. The array's length 3 does
  // not appear in its record. The name T cannot be resolved from syntax alone, so the pointer is
  // kept with an unknown element.
  const Case cases[] = {
      {rune, R"({"kind":"unknown","type_origin":"unknown"})"},
      {byteT, R"({"kind":"unknown","type_origin":"unknown"})"},
      {f32, R"({"kind":"float","bits":32,"ieee754":true,"type_origin":"explicit"})"},
      {err, R"({"kind":"interface","name":"error","type_origin":"explicit"})"},
      {u, R"({"kind":"integer","bits":64,"signed":false,"type_origin":"explicit"})"},
      {slice, R"({"kind":"slice","element":{"kind":"integer","bits":64,"signed":true,"type_origin":"explicit"},"type_origin":"explicit"})"},
      {array, R"({"kind":"array","element":{"kind":"boolean","type_origin":"explicit"},"type_origin":"explicit"})"},
      {ptr, R"({"reference":true,"kind":"pointer","element":{"kind":"unknown","type_origin":"unknown"},"type_origin":"explicit"})"},
      {gofront::kNoId, R"({"kind":"unknown","type_origin":"unknown"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(Json(nativeGoASTSemanticType(a, c.node)), c.want);
}

TEST(GoTypes, SyntheticSignatureFromDeclarationSyntax) {
  // func f(a, b int, c ...int) (n int)
  AnswerBuilder b;
  // One field with two names stands for two parameters, which is why the two fields of this list
  // give three parameters below.
  const auto ab = b.Node(gofront::GoAst::Field, {{"Names", gotest::Ids{b.Ident("a"), b.Ident("b")}}, {"Type", b.Ident("int")}});
  const auto c = b.Node(gofront::GoAst::Field,
                        {{"Names", gotest::Ids{b.Ident("c")}}, {"Type", b.Node(gofront::GoAst::Ellipsis, {{"Elt", b.Ident("int")}})}});
  const auto params = b.Node(gofront::GoAst::FieldList, {{"List", gotest::Ids{ab, c}}});
  const auto n = b.Node(gofront::GoAst::Field, {{"Names", gotest::Ids{b.Ident("n")}}, {"Type", b.Ident("int")}});
  const auto results = b.Node(gofront::GoAst::FieldList, {{"List", gotest::Ids{n}}});
  const auto type = b.Node(gofront::GoAst::FuncType, {{"Params", params}, {"Results", results}});
  const auto decl = b.Node(gofront::GoAst::FuncDecl, {{"Name", b.Ident("f")}, {"Type", type}});
  const auto& a = b.Answer();
  GoSignature sig;
  // Reads the declaration's syntax alone; no checker type was recorded for f or for its
  // parameters.
  ASSERT_TRUE(syntheticGoSignature(a, decl, sig));
  EXPECT_TRUE(sig.Variadic);
  ASSERT_EQ(sig.Params.size(), 3u);
  // Only the parameter written with an ellipsis is a slice, and the first two are plain.
  EXPECT_FALSE(sig.Params[1].SliceOfInvalid);
  EXPECT_TRUE(sig.Params[2].SliceOfInvalid);
  GoTypeBudget budget;
  SemanticType t = goSignatureType(a, sig, budget);
  // The names come from the syntax, but the written int is not looked up, so each type prints as
  // invalid type. The ellipsis still shows in the text, and the parameter still becomes a slice.
  EXPECT_EQ(t.Name, "func(a invalid type, b invalid type, c ...invalid type) (n invalid type)");
  EXPECT_EQ(t.Parameters[0].Name, "invalid type");
  EXPECT_EQ(t.Parameters[2].Kind, "slice");
  EXPECT_EQ(t.Constraints, std::vector<std::string>{"variadic"});
  // A parameter list is not a function, so there is no signature to build and the call answers
  // false.
  EXPECT_FALSE(syntheticGoSignature(a, params, sig));
}

}  // namespace
}  // namespace qm
