/*
 * Verifies a recorded call choice by computing it again from its matrices. Shapes and names are
 * checked first, because the scoring loop reads the matrix data through raw pointers without
 * bounds tests. Each candidate is then reduced to missing obligations, total conversion cost and
 * priority; the smallest triple must be unique and belong to the recorded candidate. The visitor
 * runs this on the expressions that carry a resolution and remembers that it met one.
 */
#include "backend/semantic/call_resolution.h"

#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "support/format.h"

namespace qm {

namespace {

// Rows and columns not negative, their product within a signed 64-bit
// integer, and exactly that many entries.
bool wellFormed(const matrixir::Matrix& m) {
  // Signs are tested first because -2 by -3 multiplies to 6 and would match six entries.
  if (m.Rows < 0 || m.Cols < 0) return false;
  int64_t cells = 0;
  if (__builtin_mul_overflow(m.Rows, m.Cols, &cells)) return false;
  return static_cast<uint64_t>(cells) == m.Data.size();
}

bool hasShape(const matrixir::Matrix& m, int64_t rows, int64_t cols) { return m.Rows == rows && m.Cols == cols; }

bool finiteNonNegative(double v) { return std::isfinite(v) && v >= 0; }

}  // namespace

Error validateCallResolution(const SemanticCallResolution& resolution, int64_t arguments) {
  const auto C = static_cast<int64_t>(resolution.Candidates.size());
  const auto O = static_cast<int64_t>(resolution.Obligations.size());
  const int64_t A = arguments;
  if (C == 0 || !resolution.Selected || *resolution.Selected < 0 || *resolution.Selected >= C) {
    return Error::New("call resolution has no valid selected candidate");
  }
  // Zero obligations or zero arguments are valid: the matrix then has C rows, no columns and no
  // data, and the matching sums stay 0.
  if (!wellFormed(resolution.Required) || !wellFormed(resolution.Satisfied) || !wellFormed(resolution.ConversionCost) ||
      !hasShape(resolution.Required, C, O) || !hasShape(resolution.Satisfied, C, O) ||
      !hasShape(resolution.ConversionCost, C, A) || static_cast<int64_t>(resolution.Priority.size()) != C) {
    return Error::New("call resolution matrix dimensions do not match candidates, obligations, and arguments");
  }
  {
    std::set<std::string_view> seen;
    for (const std::string& name : resolution.Obligations) {
      if (name.empty() || !seen.insert(name).second) {
        return Error::New("call resolution obligation names must be unique and nonempty");
      }
    }
  }
  {
    std::set<std::string> seen;
    for (const SemanticCallCandidate& candidate : resolution.Candidates) {
      std::string identity = candidate.Name;
      // The zero byte keeps name "ab" with declaration "c" apart from "a" with "bc". Candidates
      // may share a name as long as their declarations differ.
      identity.push_back('\0');
      identity += candidate.Declaration;
      if (candidate.Name.empty() || !seen.insert(std::move(identity)).second) {
        return Error::New("call resolution candidates must be unique and named");
      }
    }
  }

  const double* required = resolution.Required.Data.data();
  const double* satisfied = resolution.Satisfied.Data.data();
  const double* cost = resolution.ConversionCost.Data.data();
  std::vector<double> missing(static_cast<std::size_t>(C), 0);
  std::vector<double> costs(static_cast<std::size_t>(C), 0);
  for (int64_t c = 0; c < C; ++c) {
    if (!finiteNonNegative(resolution.Priority[static_cast<std::size_t>(c)])) {
      return Error::New("call resolution priority must be finite and nonnegative");
    }
    for (int64_t o = 0; o < O; ++o) {
      // Entries lie row by row: with O = 3, obligation 2 of candidate 1 is entry 1 * 3 + 2 = 5.
      const double req = required[c * O + o];
      const double sat = satisfied[c * O + o];
      // NaN is refused too, since it differs from both 0 and 1. After this test the product below
      // is 1 only for a required, unsatisfied obligation.
      if ((req != 0 && req != 1) || (sat != 0 && sat != 1) || sat > req) {
        return Error::New("call resolution obligation planes must be binary and satisfied implies required");
      }
      // The missing plane, summed over the obligations.
      missing[static_cast<std::size_t>(c)] += req * (1 - sat);
    }
    for (int64_t a = 0; a < A; ++a) {
      const double v = cost[c * A + a];
      if (!finiteNonNegative(v)) return Error::New("call resolution conversion costs must be finite and nonnegative");
      costs[static_cast<std::size_t>(c)] += v;
    }
  }

  int64_t best = 0;
  int64_t ties = 1;
  auto key = [&](int64_t k) {
    const auto i = static_cast<std::size_t>(k);
    // Tuples compare left to right, and lower is better in each place, priority included. Of (0,
    // 2, 1), (0, 1, 5) and (1, 0, 0) the second wins: it ties with the first on missing
    // obligations but costs less, while the third lacks an obligation, which its zero cost cannot
    // offset.
    return std::make_tuple(missing[i], costs[i], resolution.Priority[i]);
  };
  for (int64_t i = 1; i < C; ++i) {
    if (key(i) < key(best)) {
      best = i;
      // Earlier ties were at a worse score, so the count starts again with the new best.
      ties = 1;
    } else if (key(i) == key(best)) {
      ++ties;
    }
  }
  // A tie at the best score fails even if the recorded candidate is one of those tied.
  if (ties != 1) return Error::New("call resolution is ambiguous at the minimum matrix score");
  if (*resolution.Selected != best) {
    return Errorf("selected call candidate %d does not match matrix result %d", *resolution.Selected, best);
  }
  return {};
}

Error callResolutionVisitor::EnterExpression(SemanticExpression& expression) {
  if (!expression.CallResolution) return {};
  if (expression.Kind != "call") return Error::New("call resolution attached to non-call expression");
  exact = true;
  return validateCallResolution(*expression.CallResolution, static_cast<int64_t>(expression.Arguments.size()));
}

Result<bool> validateCallResolutions(SemanticDocumentWire& document) {
  callResolutionVisitor visitor;
  // An error from the walk returns here, so the flag is reported only after a walk that succeeded.
  QM_TRY(WalkSemanticDocument(&document, &visitor));
  return visitor.exact;
}

}  // namespace qm
