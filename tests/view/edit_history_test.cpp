// The steps of many elements at once: any set of elements removed or flipped
// in one step, undone and done again exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "view/edit_history.h"

namespace {

// Elements that tell their place by their first corner; triangles and
// quadrilaterals mixed, with the spare corner of the triangles set too, so
// that a copy that loses any byte of an element shows.
class Numbered {
 public:
  explicit Numbered(int32_t count) {
    AllocateMesh(model, 1, count);
    model.nodeCount = 1;
    model.elementCount = count;
    for (int32_t e = 0; e < count; ++e) model.elements[e] = {{e, 100 + e, 200 + e, 300 + e}, e % 3 == 0 ? 4 : 3};
    original.assign(model.elements, model.elements + count);
  }
  ~Numbered() { FreeMesh(model); }

  std::vector<int32_t> Places() const {
    std::vector<int32_t> places;
    for (int32_t e = 0; e < model.elementCount; ++e) places.push_back(model.elements[e].indices[0]);
    return places;
  }
  bool AsAtFirst() const {
    return model.elementCount == int32_t(original.size()) &&
           std::memcmp(model.elements, original.data(), original.size() * sizeof(MeshElement)) == 0;
  }

  MeshModel model;
  std::vector<MeshElement> original;
};

const std::vector<std::vector<int32_t>> kSets = {
    {0}, {9}, {0, 1, 2}, {7, 8, 9}, {2, 5, 6, 8}, {0, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
};

}  // namespace

TEST(EditHistoryTest, ElementsRemovedInOneStepComeBackAtTheirPlaces) {
  for (const std::vector<int32_t>& set : kSets) {
    Numbered mesh(10);
    std::vector<int32_t> kept;
    for (int32_t e = 0; e < 10; ++e) {
      if (std::find(set.begin(), set.end(), e) == set.end()) kept.push_back(e);
    }
    EditHistory::Step step = EditHistory::Step::One(EditHistory::Step::DeleteMany, 0, {});
    step.indices = set;
    RemoveElements(mesh.model, set, &step.elements);
    EXPECT_EQ(mesh.Places(), kept);
    ASSERT_EQ(step.elements.size(), set.size());
    for (size_t i = 0; i < set.size(); ++i) {
      EXPECT_EQ(std::memcmp(&step.elements[i], &mesh.original[size_t(set[i])], sizeof(MeshElement)), 0) << i;
    }

    EditHistory history;
    history.Record(std::move(step));
    ASSERT_TRUE(history.Undo(mesh.model));
    EXPECT_TRUE(mesh.AsAtFirst()) << "first removed " << set.front() << ", " << set.size() << " in all";
    ASSERT_TRUE(history.Redo(mesh.model));
    EXPECT_EQ(mesh.Places(), kept);
    ASSERT_TRUE(history.Undo(mesh.model));
    EXPECT_TRUE(mesh.AsAtFirst());
    EXPECT_FALSE(history.Undo(mesh.model));
  }
}

TEST(EditHistoryTest, ElementsFlippedInOneStepTurnBackTogether) {
  for (const std::vector<int32_t>& set : kSets) {
    Numbered mesh(10);
    ASSERT_TRUE(FlipElements(mesh.model, set));
    for (int32_t e = 0; e < 10; ++e) {
      const bool flipped = std::find(set.begin(), set.end(), e) != set.end();
      EXPECT_EQ(mesh.model.elements[e].indices[0] != e || mesh.model.elements[e].indices[1] != 100 + e, flipped) << e;
    }
    EditHistory::Step step = EditHistory::Step::One(EditHistory::Step::FlipMany, 0, {});
    step.indices = set;
    EditHistory history;
    history.Record(std::move(step));
    ASSERT_TRUE(history.Undo(mesh.model));
    EXPECT_TRUE(mesh.AsAtFirst());
    ASSERT_TRUE(history.Redo(mesh.model));
    EXPECT_FALSE(mesh.AsAtFirst());
    ASSERT_TRUE(history.Undo(mesh.model));
    EXPECT_TRUE(mesh.AsAtFirst());
  }
}

TEST(EditHistoryTest, AStepThatNoLongerFitsTheMeshChangesNothing) {
  // The mesh shrank under the steps (as it cannot in the view, whose history
  // goes with its mesh): neither step applies, and the mesh stays as it is.
  Numbered mesh(10);
  EditHistory history;
  EditHistory::Step removal = EditHistory::Step::One(EditHistory::Step::DeleteMany, 0, {});
  removal.indices = {3, 12};
  removal.elements.resize(2);
  history.Record(std::move(removal));
  EXPECT_FALSE(history.Undo(mesh.model));
  EditHistory::Step flips = EditHistory::Step::One(EditHistory::Step::FlipMany, 0, {});
  flips.indices = {2, 10};
  history.Record(std::move(flips));
  EXPECT_FALSE(history.Undo(mesh.model));
  EXPECT_TRUE(mesh.AsAtFirst());
}
