/*
 * Checks that a lazily built record is built at most once, on first use, and that its outcome,
 * value or error, is kept for later calls. Counters in the builders show how often they ran.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/format.h"
#include "support/lazy_catalogue.h"

namespace qm {
namespace {

TEST(LazyCatalogue, LoadsOnceAndKeepsTheRecord) {
  int runs = 0;
  LazyCatalogue<std::string> c([&runs](std::string& out) {
    ++runs;
    out = "basis";
    return Error();
  });
  EXPECT_EQ(c.loads(), 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&c] { EXPECT_EQ(c.Get(), "basis"); });
  // Joining first makes it sound to read runs below, a plain int that one of these threads may
  // have written.
  for (auto& t : threads) t.join();
  EXPECT_FALSE(c.Load());
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(c.loads(), 1);
}

TEST(LazyCatalogue, KeepsTheFirstFailureAndAnEmptyRecord) {
  int runs = 0;
  LazyCatalogue<std::string> c([&runs](std::string& out) {
    ++runs;
    out = "half-built";
    return Error::New("catalogue: broken row 3");
  });
  EXPECT_EQ(c.Load().Text(), "catalogue: broken row 3");
  // The builder had already set "half-built" before failing, so the partial text must not show
  // through.
  EXPECT_EQ(c.Get(), "");
  EXPECT_EQ(c.Load().Text(), "catalogue: broken row 3");
  EXPECT_EQ(runs, 1);
}

// Builders that count their runs, for the loader over a result.
int g_builds = 0;
Result<std::string> BuildRecord() {
  ++g_builds;
  return std::string("record");
}
Result<std::string> BuildFailure() {
  ++g_builds;
  return Errorf("build: %s", "no rows");
}

TEST(LazyCatalogue, LoaderOfAResultKeepsTheValueOrTheError) {
  g_builds = 0;
  LazyCatalogue<std::string> good(loadResultOf(&BuildRecord));
  LazyCatalogue<std::string> bad(loadResultOf(&BuildFailure));
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(good.Load());
    EXPECT_EQ(good.Get(), "record");
    EXPECT_EQ(bad.Load().Text(), "build: no rows");
    EXPECT_EQ(bad.Get(), "");
  }
  // One run per builder, 1 + 1, although both rounds queried both catalogues.
  EXPECT_EQ(g_builds, 2);
}

}  // namespace
}  // namespace qm
