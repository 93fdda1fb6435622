// The one list of target descriptors.
#include <array>

#include "backend/codegen/targets/targets.h"
#include "support/fault.h"

namespace qm::targets {

// Gathers the descriptors of the target functions into one table indexed by language id, from
// which the lookups by id and by name answer. The table is built and checked at its first use.
// Apart from it, `fillForm` puts arguments into the `$1` to `$9` patterns, and the float text
// functions use it to write a helper's source in a chosen style.
const TargetDescriptor& CTarget();
const TargetDescriptor& CppTarget();
const TargetDescriptor& CSharpTarget();
const TargetDescriptor& GoTarget();
const TargetDescriptor& JavaTarget();
const TargetDescriptor& JuliaTarget();
const TargetDescriptor& KotlinTarget();
const TargetDescriptor& NimTarget();
const TargetDescriptor& PythonTarget();
const TargetDescriptor& RTarget();
const TargetDescriptor& RustTarget();
const TargetDescriptor& SwiftTarget();
const TargetDescriptor& ZigTarget();

namespace {

// Every descriptor, at its language's index; a language without one, or
// with two, is a broken build.
const std::array<const TargetDescriptor*, kLanguageCount>& descriptorsById() {
  // Built once, at the first call. The entries follow the ids' numeric order, whatever order the
  // list below has.
  static const std::array<const TargetDescriptor*, kLanguageCount> byId = [] {
    std::array<const TargetDescriptor*, kLanguageCount> out{};
    for (const TargetDescriptor* d :
         {&CTarget(), &CppTarget(), &CSharpTarget(), &GoTarget(), &JavaTarget(), &JuliaTarget(), &KotlinTarget(),
          &NimTarget(), &PythonTarget(), &RTarget(), &RustTarget(), &SwiftTarget(), &ZigTarget()}) {
      const auto at = static_cast<std::size_t>(d->id);
      if (out[at] != nullptr) Fault("target descriptors: two for " + std::string(Info(d->id).name));
      out[at] = d;
    }
    // The lookup by id dereferences its entry untested, so a gap has to be found here.
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i] == nullptr) Fault("target descriptors: none for " + std::string(Info(LanguageId(i)).name));
    }
    return out;
  }();
  return byId;
}

}  // namespace

std::span<const TargetDescriptor* const> RegisteredTargets() { return descriptorsById(); }

const TargetDescriptor& targetDescriptor(LanguageId id) { return *descriptorsById()[static_cast<std::size_t>(id)]; }

// Null for a name `LanguageNamed` does not know.
const TargetDescriptor* targetDescriptor(std::string_view id) {
  const std::optional<LanguageId> language = LanguageNamed(id);
  return language ? &targetDescriptor(*language) : nullptr;
}

// One pass over `form`: inserted text is not scanned again, so a `$1` inside an argument stays as
// written. `$1[int($2) - 1]` with `v` and `i` gives `v[int(i) - 1]`. An index is one digit: `$10`
// is `$1` followed by a 0.
std::string fillForm(std::string_view form, std::initializer_list<std::string_view> args) {
  std::string out;
  for (std::size_t i = 0; i < form.size(); ++i) {
    const char c = form[i];
    if (c == '$' && i + 1 < form.size() && form[i + 1] >= '1' && form[i + 1] <= '9') {
      const auto at = static_cast<std::size_t>(form[i + 1] - '1');
      // A placeholder beyond the arguments stays in the text, as `$3` does with two.
      if (at < args.size()) {
        out += *(args.begin() + at);
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

std::string_view floatTextName(const FloatTextHelper& helper, const FloatTextStyle& style) {
  return helper.pascalNames ? style.pascalName : style.snakeName;
}

std::string floatTextHelperText(const FloatTextHelper& helper, const FloatTextStyle& style) {
  // Held in a local because `fillForm` takes views.
  const std::string from = std::to_string(style.exponentFrom);
  return fillForm(helper.form, {floatTextName(helper, style), style.nan, style.positiveInfinity,
                                style.negativeInfinity, style.negativeZero, style.zero, from,
                                style.pointOnWholeNumbers ? helper.pointTail : helper.plainTail});
}

}  // namespace qm::targets
