#include "backend/model/program_copy.h"

#include <map>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "backend/model/statement.h"

namespace qm {

namespace {

template <class T>
struct isSharedPtr : std::false_type {};
template <class T>
struct isSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct isVector : std::false_type {};
template <class T, class A>
struct isVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct isOptional : std::false_type {};
template <class T>
struct isOptional<std::optional<T>> : std::true_type {};
template <class T>
struct isMap : std::false_type {};
template <class K, class V, class C, class A>
struct isMap<std::map<K, V, C, A>> : std::true_type {};

// Gives every record that a value reaches through a shared pointer a copy of
// its own, walking the members each record's JSON table names (the members
// a stage of the pipeline reads and writes). Other values are copied with
// their holder already. Records nested deeper than `kMaxDepth` (types of
// types, expressions of expressions) stop the walk: the copy is then not
// made.
class Unsharer {
 public:
  static constexpr int kMaxDepth = 512;

  bool ok() const { return ok_; }

  template <class T>
  void operator()(T& value) {
    if (!ok_) return;
    if constexpr (isSharedPtr<T>::value) {
      if (!value) return;
      using Element = typename T::element_type;
      static_assert(!std::is_polymorphic_v<Element>, "a polymorphic record would be sliced");
      value = std::make_shared<Element>(*value);
      (*this)(*value);
    } else if constexpr (isVector<T>::value) {
      if constexpr (!std::is_arithmetic_v<typename T::value_type>) {
        for (auto& element : value) (*this)(element);
      }
    } else if constexpr (isOptional<T>::value) {
      if (value) (*this)(*value);
    } else if constexpr (isMap<T>::value) {
      for (auto& entry : value) (*this)(entry.second);
    } else if constexpr (json::IsRecord<T>::value) {
      if (depth_ >= kMaxDepth) {
        ok_ = false;
        return;
      }
      ++depth_;
      std::apply([this, &value](const auto&... members) { ((*this)(value.*(members.ptr)), ...); },
                 json::RecordTraits<T>::members());
      --depth_;
    }
  }

 private:
  int depth_ = 0;
  bool ok_ = true;
};

}  // namespace

std::shared_ptr<SemanticProgram> CopySemanticProgram(const SemanticProgram& program) {
  if (program.Body && !program.Body->List.empty()) return nullptr;
  auto copy = std::make_shared<SemanticProgram>(program);
  if (copy->Body) copy->Body = std::make_shared<BlockStmt>();
  Unsharer unshare;
  unshare(*copy);
  unshare(copy->nodeSources);
  return unshare.ok() ? copy : nullptr;
}

}  // namespace qm
