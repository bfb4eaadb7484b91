/*
 * Checks which displacements the block search tries, in what order, and which vector and costs it
 * leaves behind, independently of pixel data. A scripted kernel returns costs from gScript and
 * logs the block and displacement of the call. Grid installs it after Init, supplies vector and
 * cost arrays and clears the logs; the test then sets the script and searches. Single-block tests
 * plant neighbour data and call the search or fill method directly, while the scan tests go
 * through Run. The last test uses real kernels, since its subject is the state they keep between
 * runs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "motion/MotionEstimator.h"

namespace {

struct Point {
  int32_t x, y;
  bool operator==(const Point&) const = default;
};

// Lets gtest print a failing Point as (3, 0) instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Point& p) {
  return out << "(" << p.x << ", " << p.y << ")";
}

// Costs scripted by the candidate's displacement from the block; every call is recorded.
std::function<uint32_t(int32_t dx, int32_t dy)> gScript;
std::vector<Point> gCandidates;  // displacements, in call order
// Pixel position of the block in the same call as the entry of gCandidates at that index.
std::vector<Point> gBlocks;

// The estimator passes absolute pixel positions, and the difference is what gets logged: block
// (32, 16) with candidate (35, 16) is recorded as (3, 0). The frames are not read.
uint32_t ScriptedKernel(const KernelContext&, int32_t blockX, int32_t blockY, int32_t candX,
                        int32_t candY) {
  gBlocks.push_back({blockX, blockY});
  gCandidates.push_back({candX - blockX, candY - blockY});
  return gScript(candX - blockX, candY - blockY);
}

// An estimator over a grid of macroblocks with the scripted kernel and its own outputs.
struct Grid {
  CMotionEstimator estimator;
  std::vector<uint8_t> frame;
  std::vector<MotionVector> vectors;
  std::vector<uint32_t> best, zero;
  int32_t columns;

  Grid(int32_t columns, int32_t rows, int32_t level, int32_t structure = 0)
      : columns(columns) {
    MotionSettings s;
    // Padded and visible size agree, so the picture has no border and macroblock (0, 0) starts at
    // pixel (0, 0).
    s.paddedWidth = s.width = 16 * columns;
    s.paddedHeight = s.height = 16 * rows;
    s.rangeMax = 127;
    s.rangeMin = -127;
    s.level = level;
    s.pictureStructure = structure;
    estimator.Init(s);
    // Has to follow Init, which installs the kernel that belongs to the level and would replace
    // this one.
    estimator.UseFrameKernel({ScriptedKernel, 0});
    frame.assign(256 * columns * rows, 0);
    vectors.assign(columns * rows, MotionVector{0, 0});
    best.assign(columns * rows, 0);
    zero.assign(columns * rows, 0);
    estimator.inputs.current = estimator.inputs.reference = frame.data();
    estimator.inputs.vectors = vectors.data();
    estimator.inputs.bestCost = best.data();
    estimator.inputs.zeroCost = zero.data();
    // Needed by tests that call a block method directly. Run picks up the inputs by itself, so
    // tests that use it may change them afterwards.
    estimator.BindInputs();
    // The logs are global, so building a Grid discards what an earlier one recorded.
    gCandidates.clear();
    gBlocks.clear();
  }
  int32_t Mb(int32_t column, int32_t row) const { return row * columns + column; }
  // Left, top and top-right neighbours of a raster-scanned block.
  void Neighbours(int32_t column, int32_t row, const uint32_t (&costs)[3],
                  const MotionVector (&v)[3]) {
    // The block needs a column to its left and right and a row above; otherwise an index lands on
    // a block of another row. For column 2, row 1 of a six-column grid the entries are 7, 2 and 3.
    const int32_t at[3] = {Mb(column - 1, row), Mb(column, row - 1), Mb(column + 1, row - 1)};
    for (int32_t i = 0; i < 3; ++i) {
      best[at[i]] = costs[i];
      vectors[at[i]] = v[i];
    }
  }
};

// A cost with a single minimum at the centre that rises by 100 per pixel of horizontal plus
// vertical distance, so a search can walk downhill. With centre (3, 0) and floor 600, the zero
// vector costs 900.
uint32_t Bowl(int32_t dx, int32_t dy, Point centre, uint32_t floor) {
  return floor + 100 * static_cast<uint32_t>(std::abs(dx - centre.x) + std::abs(dy - centre.y));
}

TEST(PredictiveDiamondSearch, ZeroVectorAcceptedUpToTheAdaptiveThreshold) {
  struct Case {
    const char* name;
    int32_t structure, column, row;
    uint32_t costs[3];
    MotionVector vectors[3];
    uint32_t threshold;  // cost0 at this value finishes, one more searches
  };
  // If a neighbour moves, the smallest neighbour cost counts, otherwise the largest, clamped to
  // 512..1024, or to 256..512 for structure 2. Costs 300, 700, 2000 thus give 512 when moving (300
  // raised) and 1024 when still (2000 capped). An empty vector list means still neighbours, and a
  // missing neighbour gives 512.
  const Case cases[] = {
      {"moving neighbours take the smallest cost, raised to 512", 0, 2, 1,
       {300, 700, 2000}, {{1, 0}, {0, 0}, {0, 0}}, 512},
      {"still neighbours take the largest cost", 0, 2, 1, {100, 150, 200}, {}, 512},
      {"the largest cost is capped at 1024", 0, 2, 1, {300, 700, 2000}, {}, 1024},
      {"field pictures clamp to 256..512", 2, 2, 1, {100, 150, 200}, {}, 256},
      {"field pictures cap at 512", 2, 2, 1, {900, 950, 990}, {}, 512},
      {"top-left block has no neighbours", 0, 0, 0, {}, {}, 512},
      {"first-row block has no top neighbours", 0, 2, 0, {}, {}, 512},
      {"last-column block has no top-right neighbour", 0, 5, 1, {9000, 9000, 9000}, {}, 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t cost0 : {c.threshold, c.threshold + 1}) {
      // A new Grid for each cost, because the search overwrites the arrays and the call log must
      // start empty.
      Grid g(6, 4, 4, c.structure);
      if (c.row > 0 && c.column > 0 && c.column < 5) g.Neighbours(c.column, c.row, c.costs, c.vectors);
      // Column 5 has no top-right block, so Neighbours cannot be used and left and top are set by
      // hand. At 9000 they would push the threshold to 1024 if they were used; the expected 512
      // shows that they are not.
      if (c.column == 5) g.best[g.Mb(4, 1)] = g.best[g.Mb(5, 0)] = 9000;
      // Other candidates are far dearer, so the zero vector wins even when a search takes place,
      // and the number of calls alone tells the two outcomes apart.
      gScript = [&](int32_t dx, int32_t dy) { return dx == 0 && dy == 0 ? cost0 : 99999u; };
      const MotionVector v = g.estimator.PredictiveDiamondSearch(16 * c.column, 16 * c.row);
      EXPECT_EQ(v.dx, 0);
      EXPECT_EQ(v.dy, 0);
      EXPECT_EQ(g.zero[g.Mb(c.column, c.row)], cost0);
      EXPECT_EQ(g.best[g.Mb(c.column, c.row)], cost0);
      EXPECT_EQ(gCandidates.size() == 1, cost0 == c.threshold) << "cost0 " << cost0;
    }
  }
}

// Fixes the exact order of kernel calls, repeats included. The reach of the neighbour vectors
// selects the pattern: up to 1 the small diamond, 2 the large diamond first, 3 the predictors and
// then small diamonds.
TEST(PredictiveDiamondSearch, CandidateSequences) {
  struct Case {
    const char* name;
    int32_t column, row;
    uint32_t costs[3];
    MotionVector vectors[3];
    std::function<uint32_t(int32_t, int32_t)> script;
    std::vector<Point> calls;
    MotionVector result;
    uint32_t best;
  };
  // In the first case the zero vector costs 900 and (1, 0) costs 800, so the centre moves right
  // until (3, 0) at 600. Points above the picture are left out, and so is the point just come
  // from. In the third, 1999 ends the search because it is within the largest neighbour cost of
  // 2000; a limit clamped to 1024 would have let it go on.
  const Case cases[] = {
      {"top-left block walks a small diamond, skipping what lies outside the picture", 0, 0,
       {}, {}, [](int32_t dx, int32_t dy) { return Bowl(dx, dy, {3, 0}, 600); },
       {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {4, 0}}, {3, 0}, 600},
      {"top-left block stops at the first candidate within 512", 0, 0, {}, {},
       [](int32_t dx, int32_t dy) { return dx == 1 ? 400u : 600u; },
       {{0, 0}, {0, 1}, {1, 0}}, {1, 0}, 400},
      {"the stopping limit is the largest neighbour cost, unclamped", 2, 1,
       {300, 700, 2000}, {{1, 0}, {0, 0}, {0, 0}},
       [](int32_t dx, int32_t dy) { return dx == 0 && dy == 0 ? 3000u : dy == 1 ? 2500u : dx == 1 ? 1999u : 9000u; },
       {{0, 0}, {0, 1}, {1, 0}}, {1, 0}, 1999},
      {"a reach of 3 tries the predictors, then small diamonds stop within 512", 2, 1,
       {5000, 5000, 5000}, {{3, 0}, {0, 0}, {0, 0}},
       [](int32_t dx, int32_t dy) {
         // All three neighbour vectors are evaluated, even the two that repeat the zero vector.
         // (3, 0) at 700 becomes the centre but is above 512, so the small diamond goes on: (3, 1)
         // fails and (4, 0) at 500 ends it.
         if (dx == 0 && dy == 0) return 6000u;
         if (dx == 3 && dy == 0) return 700u;
         return dx == 4 && dy == 0 ? 500u : 9000u;
       },
       {{0, 0}, {3, 0}, {0, 0}, {0, 0}, {3, 1}, {4, 0}}, {4, 0}, 500},
      {"a reach of 2 starts with the large diamond; axis moves try five new points", 2, 1,
       {50, 50, 50}, {{1, 1}, {0, 0}, {2, 0}},
       [](int32_t dx, int32_t dy) { return Bowl(dx, dy, {4, 0}, 1000); },
       {{0, 0}, {0, 2}, {1, 1}, {2, 0}, {1, -1}, {0, -2}, {-1, -1}, {-2, 0}, {-1, 1},
        {2, 2}, {3, 1}, {4, 0}, {3, -1}, {2, -2},
        {4, 2}, {5, 1}, {6, 0}, {5, -1}, {4, -2},
        {4, 1}, {5, 0}, {4, -1}, {3, 0}},
       {4, 0}, 1000},
      {"a diagonal large-diamond move tries three new points", 2, 1,
       {50, 50, 50}, {{2, 0}, {0, 0}, {0, 0}},
       [](int32_t dx, int32_t dy) {
         // (1, 1) at 1500 is the best of the first eight points. Moving there leaves three points
         // of the new large diamond untried; none is better, so the four small-diamond points
         // around (1, 1) finish the search.
         if (dx == 0 && dy == 0) return 2000u;
         return dx == 1 && dy == 1 ? 1500u : 3000u;
       },
       {{0, 0}, {0, 2}, {1, 1}, {2, 0}, {1, -1}, {0, -2}, {-1, -1}, {-2, 0}, {-1, 1},
        {1, 3}, {2, 2}, {3, 1},
        {1, 2}, {2, 1}, {1, 0}, {0, 1}},
       {1, 1}, 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Grid g(6, 4, 4);
    // The top-left cases have no neighbours to fill in.
    if (c.row > 0) g.Neighbours(c.column, c.row, c.costs, c.vectors);
    gScript = c.script;
    const MotionVector v = g.estimator.PredictiveDiamondSearch(16 * c.column, 16 * c.row);
    EXPECT_EQ(gCandidates, c.calls);
    EXPECT_EQ(v.dx, c.result.dx);
    EXPECT_EQ(v.dy, c.result.dy);
    EXPECT_EQ(g.best[g.Mb(c.column, c.row)], c.best);
  }
}

TEST(PredictiveDiamondSearch, FieldPicturesKeepCandidatesWithin63RowsVertically) {
  for (int32_t reach : {62, 63, 64}) {
    // With 16 rows the picture is 256 pixels high. A block at row 80 moved down by 64 still ends
    // at 160, so the vertical range, not the picture edge, is what rejects the candidate.
    Grid g(6, 16, 4, 2);
    g.Neighbours(2, 5, {9000, 9000, 9000}, {{0, reach}, {0, 0}, {0, 0}});
    // 1000 lies above the field-picture cap of 512, which forces a search; the reach is then tried
    // as a predictor if the range allows it.
    gScript = [](int32_t dx, int32_t dy) { return dx == 0 && dy == 0 ? 1000u : 2000u; };
    g.estimator.PredictiveDiamondSearch(32, 80);
    const bool tried = std::find(gCandidates.begin(), gCandidates.end(), Point{0, reach}) !=
                       gCandidates.end();
    EXPECT_EQ(tried, reach <= 63) << reach;
  }
}

TEST(PredictiveDiamondSearch, ARangeWithoutNegativeReachDoesNotSearch) {
  Grid g(6, 4, 4);
  MotionSettings s = g.estimator.Settings();
  s.rangeMax = 15;
  s.rangeMin = 0;
  g.estimator.Init(s);
  // The second Init has replaced the scripted kernel, so it is installed again and the inputs are
  // bound again.
  g.estimator.UseFrameKernel({ScriptedKernel, 0});
  g.estimator.BindInputs();
  // Another displacement would win at cost 0, so keeping 50000 proves that none was tried.
  gScript = [](int32_t dx, int32_t dy) { return dx == 0 && dy == 0 ? 50000u : 0u; };
  const MotionVector v = g.estimator.PredictiveDiamondSearch(32, 16);
  EXPECT_EQ(gCandidates.size(), 1u);
  EXPECT_EQ(v.dx, 0);
  EXPECT_EQ(g.best[g.Mb(2, 1)], 50000u);
}

TEST(PredictiveDiamondSearch, FieldSearchKeepsTheFieldParity) {
  Grid g(6, 4, 4, 1);
  g.estimator.UseFieldKernel({ScriptedKernel, 0});
  gScript = [](int32_t dx, int32_t dy) { return Bowl(dx, dy, {2, 0}, 700); };
  const MotionVector v = g.estimator.FieldPredictiveDiamondSearch(32, 17);
  for (const Point& b : gBlocks) EXPECT_EQ(b, (Point{32, 17}));
  for (const Point& d : gCandidates) EXPECT_EQ(d.y % 2, 0) << d;
  EXPECT_EQ(v.dx, 2);
  EXPECT_EQ(v.dy, 0);
  EXPECT_EQ(g.best[g.Mb(2, 1)], 700u);
  EXPECT_EQ(g.zero[g.Mb(2, 1)], 900u);
}

// After the zero vector, the neighbours' vectors are tried as candidates for this block, left and
// top first. One below the fill threshold is taken at once. Otherwise the cheaper of left and
// right meets the cheaper of top and bottom, and a tie goes to the horizontal one. In the third
// case, right at 700 and top at 700 give (2, 1). The winner is not compared with the zero vector.
TEST(NeighbourFill, Choices) {
  struct Case {
    const char* name;
    int32_t column;
    uint32_t cost0;
    uint32_t costs[4];  // left, top, right, bottom
    int32_t calls;
    MotionVector result;
    uint32_t best;
  };
  // Neighbour vectors: left (-1, 1), top (0, 2), right (2, 1), bottom (0, -2); in the
  // second column the left one points outside the frame.
  const Case cases[] = {
      {"a still block below the fill threshold", 2, 511, {9, 9, 9, 9}, 1, {0, 0}, 511},
      {"the first neighbour below the threshold wins at once", 2, 600, {900, 400, 1, 1}, 3,
       {0, 2}, 400},
      {"equal vertical and horizontal costs give the horizontal choice", 2, 600,
       {900, 700, 700, 800}, 5, {2, 1}, 700},
      {"a cheaper vertical choice wins", 2, 600, {900, 700, 750, 800}, 5, {0, 2}, 700},
      {"the chosen neighbour may cost more than the zero vector", 2, 600,
       {5000, 4000, 4000, 3000}, 5, {0, -2}, 3000},
      {"costs of 0xFF00 or more keep the zero vector", 2, 600,
       {0xFF00, 0xFF00, 0xFF01, 0xFFFF}, 5, {0, 0}, 600},
      {"the first column has no left neighbour", 0, 600, {1, 700, 900, 800}, 4, {0, 2}, 700},
      {"a candidate outside the frame is skipped", 1, 600, {1, 700, 900, 800}, 4, {0, 2}, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Grid g(6, 4, 3);  // small-picture level 3: checkerboard, fill threshold 512
    ASSERT_EQ(g.estimator.FillThreshold(), 512u);
    const int32_t row = 1;
    // From column 1, at pixel 16, a displacement of -20 begins at -4, outside the frame, so that
    // candidate costs no call.
    const MotionVector v[4] = {
        c.column == 1 ? MotionVector{-20, 0} : MotionVector{-1, 1}, {0, 2}, {2, 1}, {0, -2}};
    // Column 0 would index the last block of the row above.
    if (c.column > 0) g.vectors[g.Mb(c.column - 1, row)] = v[0];
    g.vectors[g.Mb(c.column, row - 1)] = v[1];
    g.vectors[g.Mb(c.column + 1, row)] = v[2];
    g.vectors[g.Mb(c.column, row + 1)] = v[3];
    gScript = [&](int32_t dx, int32_t dy) {
      if (dx == 0 && dy == 0) return c.cost0;
      for (int32_t i = 0; i < 4; ++i)
        if (dx == v[i].dx && dy == v[i].dy) return c.costs[i];
      // An unexpected displacement costs nothing and would win at once, so it shows up in the
      // result.
      return 0u;
    };
    // Takes macroblock coordinates, where PredictiveDiamondSearch takes pixels.
    const MotionVector result = g.estimator.NeighbourFill(c.column, row);
    EXPECT_EQ(static_cast<int32_t>(gCandidates.size()), c.calls);
    EXPECT_EQ(result.dx, c.result.dx);
    EXPECT_EQ(result.dy, c.result.dy);
    EXPECT_EQ(g.best[g.Mb(c.column, row)], c.best);
    EXPECT_EQ(g.zero[g.Mb(c.column, row)], c.cost0);
  }
}

// The blocks of every first call, in order, for identical frames.
std::vector<Point> FirstCalls() {
  // Only neighbouring repeats are merged; a block visited again later would be listed twice.
  std::vector<Point> firsts;
  for (const Point& b : gBlocks)
    if (firsts.empty() || !(firsts.back() == b)) firsts.push_back(b);
  return firsts;
}

TEST(ScanLoops, IdenticalFramesCostOneCallPerMacroblockInScanOrder) {
  struct Case {
    const char* name;
    int32_t level;
    std::vector<Point> order;  // macroblock column, row
  };
  // The checkerboard first searches blocks with even column and row, then those with both odd. The
  // filled passes come last, odd columns on even rows before even columns on odd rows, when their
  // direct neighbours are done.
  const Case cases[] = {
      {"raster", 4, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}},
      {"checkerboard: two searched passes, then two filled",
       3, {{0, 0}, {2, 0}, {0, 2}, {2, 2}, {1, 1}, {1, 0}, {1, 2}, {0, 1}, {2, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool yield : {false, true}) {
      Grid g(3, 3, c.level);
      MotionSettings s = g.estimator.Settings();
      s.yield = yield;
      g.estimator.Init(s);
      g.estimator.UseFrameKernel({ScriptedKernel, 0});
      // Values the run cannot produce here, so the zeros checked below prove that each entry was
      // written.
      std::fill(g.vectors.begin(), g.vectors.end(), MotionVector{7, 7});
      std::fill(g.best.begin(), g.best.end(), 55);
      std::fill(g.zero.begin(), g.zero.end(), 55);
      gScript = [](int32_t dx, int32_t dy) { return dx == 0 && dy == 0 ? 0u : 1000u; };
      g.estimator.Run();
      EXPECT_EQ(gCandidates.size(), 9u);
      std::vector<Point> expected;
      for (const Point& mb : c.order) expected.push_back({16 * mb.x, 16 * mb.y});
      EXPECT_EQ(FirstCalls(), expected);
      for (int32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(g.vectors[i].dx, 0);
        EXPECT_EQ(g.vectors[i].dy, 0);
        EXPECT_EQ(g.best[i], 0u);
        EXPECT_EQ(g.zero[i], 0u);
      }
    }
  }
}

// A skip needs both bestCost bound to cost array 2 and structure 0. It affects the two searched
// passes, 8 of 16 blocks, which then get 0x7FFFFFFF in both cost arrays without a kernel call.
TEST(ScanLoops, CheckerboardSkipsStillLatticeBlocksOnlyWhenAskedThroughCostArrayTwo) {
  for (int32_t structure : {0, 2}) {
    for (bool askSkip : {false, true}) {
      SCOPED_TRACE(testing::Message() << "structure " << structure << " skip " << askSkip);
      Grid g(4, 4, 3, structure);
      CMotionEstimator& e = g.estimator;
      // Cost array 0 is zero, below the skip threshold, for every block.
      e.inputs.bestCost = askSkip ? e.CostArray(2) : e.CostArray(0);
      e.inputs.zeroCost = e.CostArray(1);
      gScript = [](int32_t dx, int32_t dy) { return dx == 0 && dy == 0 ? 0u : 1000u; };
      e.Run();
      const bool skipped = askSkip && structure == 0;
      EXPECT_EQ(gCandidates.size(), skipped ? 8u : 16u);
      const uint32_t lattice = skipped ? 0x7FFFFFFFu : 0u;
      // (0, 0) belongs to the first searched pass and (1, 1), checked next, to the second.
      EXPECT_EQ(e.inputs.bestCost[g.Mb(0, 0)], lattice);
      EXPECT_EQ(e.inputs.zeroCost[g.Mb(1, 1)], lattice);
      EXPECT_EQ(e.inputs.bestCost[g.Mb(1, 0)], 0u);  // filled blocks are never skipped
    }
  }
}

TEST(ScanLoops, PartsOfThePictureOutsideTheMacroblockRangeAreNotWritten) {
  // 64 x 64 buffer around a 32 x 32 picture: offsets 16, macroblocks 1..2 only.
  CMotionEstimator e;
  MotionSettings s;
  s.paddedWidth = s.paddedHeight = 64;
  s.width = s.height = 32;
  s.level = 4;
  e.Init(s);
  e.UseFrameKernel({ScriptedKernel, 0});
  std::vector<uint8_t> frame(64 * 64);
  std::vector<MotionVector> vectors(16, MotionVector{7, 7});
  std::vector<uint32_t> best(16, 55), zero(16, 55);
  e.inputs = {frame.data(), frame.data(), vectors.data(), best.data(), zero.data(), {}};
  gScript = [](int32_t, int32_t) { return 0u; };
  gBlocks.clear();
  e.Run();
  for (int32_t row = 0; row < 4; ++row)
    for (int32_t column = 0; column < 4; ++column) {
      // The 12 border blocks must keep the 7 and 55 they were filled with.
      const bool inside = row >= 1 && row <= 2 && column >= 1 && column <= 2;
      EXPECT_EQ(vectors[row * 4 + column].dx, inside ? 0 : 7) << row << "," << column;
      EXPECT_EQ(best[row * 4 + column], inside ? 0u : 55u) << row << "," << column;
    }
}

// A single-macroblock picture keeps comparing against its own previous frame; a second
// estimator's work in between must not change that.
TEST(Estimators, TwoEstimatorsKeepTheirOwnKernelStates) {
  // The inputs point at the object's own members, so a Single must stay where it was built.
  struct Single {
    CMotionEstimator e;
    std::vector<uint8_t> current = std::vector<uint8_t>(256, 0);
    std::vector<uint8_t> reference = std::vector<uint8_t>(256, 0);
    MotionVector vector{};
    uint32_t best = 0, zero = 0;
    Single() {
      MotionSettings s;
      s.paddedWidth = s.paddedHeight = s.width = s.height = 16;
      s.level = 0;  // SadPde64
      e.Init(s);
      e.inputs = {current.data(), reference.data(), &vector, &best, &zero, {}};
    }
    // The current frame is all zero, so each of the 64 sampled pixels differs by value and the
    // zero vector costs 4 * 64 * value.
    uint32_t RunAgainst(uint8_t value) {
      std::fill(reference.begin(), reference.end(), value);
      e.Run();
      return zero;
    }
  };
  Single a, b;
  EXPECT_EQ(a.RunAgainst(50), 4u * 64 * 50);
  EXPECT_EQ(b.RunAgainst(1), 4u * 64 * 1);
  // Against a's profile (total 3200) this candidate completes; against b's it would stop.
  EXPECT_EQ(a.RunAgainst(10), 4u * 64 * 10);
}

}  // namespace
